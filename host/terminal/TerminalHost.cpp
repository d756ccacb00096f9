#include "host/terminal/TerminalHost.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

#include "host/terminal/ColourDepth.h"
#include "host/terminal/ConsolePalette.h"
#include "host/terminal/FrameRenderer.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/Locale.h"
#include "host/terminal/TerminalSession.h"
#include "pc/Pacer.h"

namespace terminal {

namespace {

using namespace std::chrono_literals;

// A wait with nothing to wake for but input or a signal.
constexpr std::chrono::nanoseconds kForever = 24h;

// ESCDELAY in milliseconds, as curses programs take it; longer over SSH,
// where a sequence may come in pieces. A value that is no such number is an
// error, as a bad SMIAPP_COLOR is, rather than quietly ignored.
constexpr unsigned long long kLongestEscapeWindow = 2000;

std::chrono::milliseconds EscapeWindowFromEnvironment() {
    if (const char* delay = std::getenv("ESCDELAY"); delay && *delay) {
        unsigned long long ms = 0;
        const char* end = delay + std::strlen(delay);
        const auto [at, error] = std::from_chars(delay, end, ms);
        if (at == end && error == std::errc::result_out_of_range) ms = kLongestEscapeWindow;
        if (at == end && error != std::errc::invalid_argument)
            return std::chrono::milliseconds(std::clamp(ms, 1ull, kLongestEscapeWindow));
        throw std::invalid_argument("ESCDELAY must be a number of milliseconds, not \"" + std::string(delay) +
                                    "\"");
    }
    if (std::getenv("SSH_CONNECTION") || std::getenv("SSH_TTY")) return KeyDecoder::kRemoteEscapeWindow;
    return KeyDecoder::kEscapeWindow;
}

// The program draws with colour and moves the cursor: a terminal that says it
// can do neither (TERM=dumb), or says nothing, would get a screen of escape codes.
void CheckTerminalType(const char* term) {
    const std::string_view name = term ? term : "";
    if (name.empty() || name == "dumb")
        throw std::runtime_error(std::string(name.empty() ? "TERM is not set" : "TERM is dumb") +
                                 ": needs a terminal with colour and cursor movement");
}

class LiveTerminalHost final : public TerminalHost {
public:
    // The session asks for bracketed paste: the decoder takes the marks.
    LiveTerminalHost(ColourDepth depth, std::chrono::milliseconds escapeWindow, bool utf8Input)
        : session_(ColourRestoreFor(depth)),
          decoder_(escapeWindow, {.bracketedPaste = true, .utf8 = utf8Input}),
          renderer_(depth) {
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
    }

    void Present(const pc::Frame& frame) override {
        lastFrame_ = frame;
        haveFrame_ = true;
        Send(renderer_.Render(frame));
    }

    // The terminal bell is all a terminal has of a speaker: once per tone,
    // and a beep while a tone sounds is that same bell.
    void SetTone(int hz, pc::Ticks) override {
        toneSounds_ = hz > 0;
        if (toneSounds_) Send("\a");
    }

    void Bell() override {
        if (!toneSounds_) Send("\a");
    }

    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;

    void Restore() override { session_.Restore(); }

private:
    void Send(std::string_view bytes) {
        if (!bytes.empty() && !gone_ && !session_.Write(bytes)) gone_ = true;
    }

    // A key with the virtual time it came at: it is delivered when the PC gets there.
    struct HeldKey {
        pc::Ticks at;
        pc::KeyEvent event;
    };

    bool ReadInput(const TerminalSession::Wait& wait);
    void HoldDecodedKeys(pc::Ticks wallNow);
    void DeliverDueKeys(pc::KeyboardLine& keyboard, pc::Ticks now);
    void HandleEvents(pc::KeyboardLine& keyboard);

    TerminalSession session_;
    KeyDecoder decoder_;
    FrameRenderer renderer_;
    pc::Pacer pacer_;
    std::deque<HeldKey> held_;
    pc::Frame lastFrame_;
    bool haveFrame_ = false;
    bool inputEnded_ = false;
    bool gone_ = false;  // writes fail: the terminal is no more
    bool toneSounds_ = false;
};

// Sleeps as the pacing rules say, with an eye on the terminal all the while;
// returns to the program when it is to go on.
pc::Ticks LiveTerminalHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    bool keysCame = false;
    for (;;) {
        const pc::WallTime wall = Clock::now();
        pc::PacingState state;
        state.now = now;
        state.wall = pacer_.WallNow(now, wall, keyboard.ProgramWaitsForKey());
        HoldDecodedKeys(std::max(now, state.wall));
        HandleEvents(keyboard);
        if ((inputEnded_ || gone_) && !keyboard.BreakPending()) keyboard.Deliver(pc::BreakEvent);
        DeliverDueKeys(keyboard, now);

        state.blocked = keyboard.ProgramWaitsForKey();
        if (state.blocked) state.nextChange = keyboard.NextVisibleChange();
        if (auto deadline = decoder_.Deadline()) state.deadline = pacer_.ToVirtual(*deadline);
        if (!held_.empty()) state.keyDue = held_.front().at;
        state.keysCame = keysCame;
        const pc::PacingStep step = pc::PlanPacing(state);
        if (step.restart) pacer_.Restart(now, wall);
        if (!step.Sleeps(state.wall)) return step.callBackAt;

        const auto timeout = step.sleepUntil == pc::kNever ? kForever : pacer_.ToWall(step.sleepUntil) - Clock::now();
        keysCame = ReadInput(session_.WaitForInput(timeout)) || keysCame;
    }
}

bool LiveTerminalHost::ReadInput(const TerminalSession::Wait& wait) {
    if (wait.inputEnded) inputEnded_ = true;
    if (!wait.input) return false;
    const std::string bytes = session_.Read();
    if (bytes.empty())
        inputEnded_ = true;
    else
        decoder_.Feed(bytes, Clock::now());
    return !bytes.empty();
}

// Each key is held for the moment it came, on the wall clock: virtual time
// may lag it (the program waited) or be ahead of it (then it lands at once).
// No key is due later than the wall clock's now, whatever the pacer restarted.
void LiveTerminalHost::HoldDecodedKeys(pc::Ticks wallNow) {
    for (HeldKey& key : held_) key.at = std::min(key.at, wallNow);
    decoder_.Expire(Clock::now());
    for (const pc::KeyEvent& event : decoder_.TakeKeys()) held_.push_back({wallNow, event});
}

void LiveTerminalHost::DeliverDueKeys(pc::KeyboardLine& keyboard, pc::Ticks now) {
    while (!held_.empty() && held_.front().at <= now) {
        keyboard.Deliver(held_.front().event);
        held_.pop_front();
    }
}

void LiveTerminalHost::HandleEvents(pc::KeyboardLine& keyboard) {
    const TerminalSession::Events events = session_.TakeEvents();
    // Each one: a second Ctrl-C while the first waits ends the program at once.
    for (int i = 0; i < events.interrupts; ++i) keyboard.Deliver(pc::BreakEvent);
    if (events.hangUp) inputEnded_ = true;
    if (events.resumed) session_.Reenter();
    if (events.resumed || events.redraw) renderer_.Invalidate();
    if (events.resized || events.resumed || events.redraw) {
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
        if (haveFrame_) Send(renderer_.Render(lastFrame_));
    }
}

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open() {
    CheckTerminalType(std::getenv("TERM"));
    const ColourDepth depth =
        ChooseColourDepth(std::getenv("SMIAPP_COLOR"), std::getenv("COLORTERM"), std::getenv("TERM"));
    const bool utf8Input = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return std::make_unique<LiveTerminalHost>(depth, EscapeWindowFromEnvironment(), utf8Input);
}

}  // namespace terminal
