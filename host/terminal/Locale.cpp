/*
 * Works out from three locale settings whether text is UTF-8, in another code set, or left unsaid.
 * The first setting that is neither null nor empty decides alone, and its code set is compared
 * without regard to ASCII case, hyphens or underscores.
 */
#include "host/terminal/Locale.h"

#include <string>

namespace terminal {

bool NamesUtf8(std::string_view codeset) {
    std::string key;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        key += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return key == "utf8";
}

std::string_view LocaleName(const char* lcAll, const char* lcCtype, const char* lang) {
    for (const char* variable : {lcAll, lcCtype, lang})
        if (variable && *variable) return variable;
    return {};
}

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    const std::string_view name = LocaleName(lcAll, lcCtype, lang);
    // A name that is only a code set is macOS's way (LC_CTYPE=UTF-8), which
    // ssh carries to other systems.
    const std::size_t dot = name.find('.');
    // In "de_DE.UTF-8@euro" the dot is at 5, so the code set starts at 6 and stops before '@'.
    // Without an '@' the count is huge, and substr clamps it to the end of the name.
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    const std::string_view codeset = name.substr(start, name.find('@', start) - start);
    return NamesUtf8(codeset);
}

LocaleCharset LocaleCharsetOf(const char* lcAll, const char* lcCtype, const char* lang) {
    if (LocaleIsUtf8(lcAll, lcCtype, lang)) return LocaleCharset::Utf8;
    const std::string_view name = LocaleName(lcAll, lcCtype, lang);
    return name.empty() || name == "C" || name == "POSIX" ? LocaleCharset::Unsaid : LocaleCharset::Other;
}

}  // namespace terminal
