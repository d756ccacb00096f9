#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/loop/WallClock.h"
#include "host/terminal/SequenceFraming.h"
#include "pc/BiosKeys.h"
#include "pc/KeyboardLine.h"

namespace terminal {

using Clock = loop::WallClock;
using Instant = loop::WallTime;

// How the terminal was set up to send its input.
struct InputModes {
    // Pastes come between the marks CSI 200~ and CSI 201~ (bracketed paste).
    // Only then are the marks honoured; otherwise they are swallowed like any
    // sequence without a key, and what follows is typed as usual.
    bool bracketedPaste = false;
    // Characters come in UTF-8. Where they may not (the locale says another
    // code set), a byte that starts no UTF-8 character may be xterm's 8-bit
    // Meta: the key's character with bit 7 set.
    bool utf8 = true;
    // The terminal reports keys as the progressive keyboard protocol has them
    // (host/terminal/KeyReports.h), its disambiguate flag pushed. Otherwise
    // only the few reports every terminal of the protocol sends anyway
    // (Escape, Enter, Tab and Backspace without modifiers) are keys.
    bool keyReports = false;
    // A BBS terminal's: characters come as code page 437 bytes, one a key
    // (é as 0x82), and the keys that differ as ANSI-BBS sends them (End as
    // CSI K, Insert as CSI @, Delete as DEL). In doorway mode an extended key
    // comes as NUL and the PC's own scan code.
    bool cp437 = false;
    bool doorway = false;
};

// Turns what a terminal sends into BIOS key values (Ctrl-C into Ctrl-Break). Pure: bytes and the time
// they arrived go in, keys come out; no I/O, no sleeping.
//
// A sequence cut short by the end of the input waits for the rest until the
// Escape window has passed with nothing more; only then is it resolved (a lone
// ESC becomes Escape). Sequences the PC has no key for are swallowed whole. The
// keys depend on the bytes and on the quiet spells between them, never on how
// reads cut them: a sequence longer than the length limit is no key, whether
// it came whole or was followed to its end after its start was let go. A
// paste whose end mark has not come when the input goes quiet for the window
// ends there, so that a stray start mark cannot turn every later key to text.
class KeyDecoder {
public:
    static constexpr std::chrono::milliseconds kEscapeWindow{25};
    static constexpr std::chrono::milliseconds kRemoteEscapeWindow{100};  // over SSH
    static constexpr std::chrono::milliseconds kSequenceTimeLimit{250};
    static constexpr std::size_t kSequenceLengthLimit = 64;

    explicit KeyDecoder(std::chrono::milliseconds escapeWindow = kEscapeWindow, InputModes modes = {})
        : escapeWindow_(escapeWindow), modes_(modes) {}

    // Decodes everything that can be decoded now. Bytes that come after the
    // window has passed find what was open resolved first, as Expire would have.
    void Feed(std::string_view bytes, Instant now);

    // Resolves a sequence left open once its window has passed.
    void Expire(Instant now);

    // When Expire has something to do, if ever: a sequence is open, or a paste.
    std::optional<Instant> Deadline() const { return deadline_; }

    std::vector<pc::KeyEvent> TakeKeys();

    // Whether a Ctrl-Z came as a key report since the last call: the host is
    // to stop the program, as the terminal's Ctrl-Z would have.
    bool TakeSuspend();

private:
    void Decode(Instant now, bool windowPassed);
    void StartSkipping();

    std::chrono::milliseconds escapeWindow_;
    InputModes modes_;
    std::string pending_;  // the start of a sequence that is not complete yet
    Instant pendingSince_{};
    std::optional<Instant> deadline_;
    std::optional<SequencePhase> skipping_;  // a sequence too long to keep, followed to its end
    bool inPaste_ = false;
    bool suspend_ = false;
    std::vector<pc::KeyEvent> keys_;
};

}  // namespace terminal
