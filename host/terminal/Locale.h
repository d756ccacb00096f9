#pragma once

#include <string_view>

namespace terminal {

// Whether the user's locale says its characters are UTF-8: LC_ALL, else
// LC_CTYPE, else LANG, the first one set and not empty, as setlocale takes
// them. Its code set follows the '.', up to a '@', or is the whole name, as
// macOS has it (LC_CTYPE=UTF-8). None set is the C locale, which is ASCII.
// Any may be null. Read from the environment rather than asked of the C
// library, which knows only the locales installed on this machine.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// Whether a code set's name is UTF-8's: "UTF-8", "utf8" and "Utf_8" alike.
bool NamesUtf8(std::string_view codeset);

// The locale's name as the first of them that is set gives it; empty for none.
std::string_view LocaleName(const char* lcAll, const char* lcCtype, const char* lang);

// What the locale says of the characters the terminal decodes, for when the
// terminal cannot be asked: UTF-8, another code set, or nothing at all. The C
// locale (or none set) says nothing: containers and ssh sessions often have
// it, whatever their terminal decodes.
enum class LocaleCharset { Utf8, Other, Unsaid };
LocaleCharset LocaleCharsetOf(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace terminal
