#include "host/terminal/Locale.h"

#include <string>
#include <string_view>

namespace terminal {

namespace {

// "UTF-8", "utf8" and "Utf_8" alike.
std::string CodesetKey(std::string_view codeset) {
    std::string key;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        key += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    return key;
}

}  // namespace

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang) {
    std::string_view name;
    for (const char* variable : {lcAll, lcCtype, lang})
        if (variable && *variable) {
            name = variable;
            break;
        }
    // A name that is only a code set is macOS's way (LC_CTYPE=UTF-8), which
    // ssh carries to other systems.
    const std::size_t dot = name.find('.');
    const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
    const std::string_view codeset = name.substr(start, name.find('@', start) - start);
    return CodesetKey(codeset) == "utf8";
}

}  // namespace terminal
