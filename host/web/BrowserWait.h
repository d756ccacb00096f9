#pragma once

#include <chrono>
#include <optional>

// When the program, which never returns to the browser by itself, gives the tab
// a turn: a pure function of the pacer's figures, tested without a browser.
namespace web {

using Milliseconds = std::chrono::duration<double, std::milli>;

// Browsers hold a timer that is set from a timer's callback for at least 4 ms,
// so a shorter wait would oversleep: the program runs on until it is this far ahead.
inline constexpr Milliseconds kShortestWait{4};
// However far behind the clock the program is, the tab gets a turn this often,
// to draw, take keys and stay responsive.
inline constexpr Milliseconds kLongestRun{16};

// How long to wait in the browser, given how far virtual time is ahead of the
// clock (negative when behind) and how long the program has run since its last
// turn; none to run on.
std::optional<Milliseconds> BrowserWait(Milliseconds ahead, Milliseconds running);

}  // namespace web
