#pragma once

namespace terminal {

// Whether the user's locale says its characters are UTF-8: LC_ALL, else
// LC_CTYPE, else LANG, the first one set and not empty, as setlocale takes
// them. Its code set follows the '.', up to a '@', or is the whole name, as
// macOS has it (LC_CTYPE=UTF-8). None set is the C locale, which is ASCII.
// Any may be null. Read from the environment rather than asked of the C
// library, which knows only the locales installed on this machine.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

}  // namespace terminal
