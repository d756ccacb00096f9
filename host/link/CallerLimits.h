#pragma once

#include <chrono>

namespace bbs {

// How long a caller's session may last: so long without a key, so long in all.
struct CallerLimits {
    std::chrono::seconds idle{600};
    std::chrono::seconds session{3600};
};

// SMIAPP_CALLER_LIMITS=IDLE,SESSION in seconds (for tests and for boards with
// rules of their own); the defaults where unset. Throws std::invalid_argument
// for anything else.
CallerLimits ReadCallerLimits(const char* setting);

}  // namespace bbs
