#pragma once

#include <optional>
#include <string_view>

#include "pc/KeyboardLine.h"

// The key reports of the progressive keyboard protocol, once its
// disambiguate flag is pushed: CSI code ; modifiers u, the code a key's
// unshifted character or one of the protocol's numbers for keys without one
// (the keypad's), the modifiers 1 + Shift 1, Alt 2, Ctrl 4, Super 8, Hyper
// 16, Meta 32, Caps Lock 64, Num Lock 128. The other keys still come as the
// terminal sends them anyway (CSI 1 ; modifiers A, CSI 15 ~, ...; Enter, Tab
// and Backspace alone as their bytes), and are decoded as such.
//
// Each report gives the PC key that the same key gives where the terminal
// encodes it the old way, so that the program meets the same keys either way:
// Ctrl with a key is its control code, Alt with a key its Alt code. Where the
// old way sends one key as two (an Escape before Ctrl with a key, or before
// Escape), the report gives one, as the window does: Alt wins over Ctrl.
namespace terminal {

// The disambiguate flag pushed onto the terminal's stack of keyboard modes,
// and popped again, which leaves the terminal's own as they were.
inline constexpr std::string_view kPushDisambiguate = "\x1b[>1u";
inline constexpr std::string_view kPopKeyboardMode = "\x1b[<u";

struct ReportedKey {
    std::optional<pc::KeyEvent> key;
    // Ctrl-Z, which the protocol reports rather than stopping the program:
    // the program is to stop as the terminal's Ctrl-Z would stop it.
    bool suspend = false;
};

// The report of `code` with `modifiers` as the report gives them (0 or 1: none).
ReportedKey KeyOfReport(int code, int modifiers);

}  // namespace terminal
