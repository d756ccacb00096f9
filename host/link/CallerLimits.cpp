/*
 * Parses the two caller time limits from one setting, all or nothing: a null or empty setting
 * gives the defaults, and a bad half throws.
 */
#include "host/link/CallerLimits.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bbs {

namespace {

bool ReadSeconds(std::string_view text, std::chrono::seconds& out) {
    long long value = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number from 1 to 86400, a day, so "60s", " 60" and "0" are refused.
    if (text.empty() || error != std::errc() || at != text.data() + text.size() || value <= 0 || value > 86400)
        return false;
    out = std::chrono::seconds(value);
    return true;
}

}  // namespace

CallerLimits ReadCallerLimits(const char* setting) {
    CallerLimits limits;
    if (!setting || !*setting) return limits;
    const std::string_view text = setting;
    // Split at the first comma: "600,3600,5" leaves "3600,5" as the second part, which ReadSeconds
    // refuses for its leftover characters.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos || !ReadSeconds(text.substr(0, comma), limits.idle) ||
        !ReadSeconds(text.substr(comma + 1), limits.session))
        throw std::invalid_argument("SMIAPP_CALLER_LIMITS must be two numbers of seconds, IDLE,SESSION, not \"" +
                                    std::string(text) + "\"");
    return limits;
}

}  // namespace bbs
