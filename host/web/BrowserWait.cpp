/*
 * Chooses between waiting out the lead, yielding for zero milliseconds and running on.
 */
#include "host/web/BrowserWait.h"

namespace web {

std::optional<Milliseconds> BrowserWait(Milliseconds ahead, Milliseconds running) {
    if (ahead >= kShortestWait) return ahead;
    if (running >= kLongestRun) return Milliseconds(0);
    return std::nullopt;
}

}  // namespace web
