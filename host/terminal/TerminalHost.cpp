#include "host/terminal/TerminalHost.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "host/terminal/ColourDepth.h"
#include "host/terminal/ConsolePalette.h"
#include "host/terminal/FrameRenderer.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalSession.h"
#include "pc/Pacer.h"

namespace terminal {

namespace {

using namespace std::chrono_literals;

// The program may run this far ahead of the wall clock before it is made to
// sleep; it then sleeps until the wall clock has caught up.
constexpr auto kSleepThreshold = 1ms;
// How often the terminal is looked at: often while the program computes or
// busy-waits, less while it is blocked in a key read (a key wakes the sleep).
constexpr pc::Ticks kBusyInterval = pc::Milliseconds(2);
constexpr pc::Ticks kIdleInterval = pc::Milliseconds(20);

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
    LiveTerminalHost(ColourDepth depth, std::chrono::milliseconds escapeWindow)
        : session_(ColourRestoreFor(depth)), decoder_(escapeWindow), renderer_(depth) {
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
    }

    void Present(const pc::Frame& frame) override {
        lastFrame_ = frame;
        haveFrame_ = true;
        Send(renderer_.Render(frame));
    }

    // The terminal bell is all a terminal has of a speaker: once per tone.
    void SetTone(int hz, pc::Ticks) override {
        if (hz > 0) Send("\a");
    }

    void Bell() override { Send("\a"); }

    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;

    void Restore() override { session_.Restore(); }

private:
    void Send(std::string_view bytes) {
        if (!bytes.empty() && !gone_ && !session_.Write(bytes)) gone_ = true;
    }

    void ReadInput(const TerminalSession::Wait& wait);
    void HandleEvents(pc::KeyboardLine& keyboard);

    TerminalSession session_;
    KeyDecoder decoder_;
    FrameRenderer renderer_;
    pc::Pacer pacer_;
    pc::Frame lastFrame_;
    bool haveFrame_ = false;
    bool inputEnded_ = false;
    bool gone_ = false;  // writes fail: the terminal is no more
};

pc::Ticks LiveTerminalHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    std::chrono::nanoseconds sleep = pacer_.Ahead(now, Clock::now());
    if (sleep <= kSleepThreshold) sleep = 0ns;
    if (auto deadline = decoder_.Deadline()) sleep = std::min<std::chrono::nanoseconds>(sleep, *deadline - Clock::now());
    ReadInput(session_.WaitForInput(sleep));

    for (const pc::KeyEvent& event : decoder_.TakeKeys()) keyboard.Deliver(event);
    HandleEvents(keyboard);
    if ((inputEnded_ || gone_) && !keyboard.BreakPending()) keyboard.Deliver(pc::BreakEvent);

    if (decoder_.Deadline()) return now + kBusyInterval;
    return now + (keyboard.ProgramWaitsForKey() ? kIdleInterval : kBusyInterval);
}

void LiveTerminalHost::ReadInput(const TerminalSession::Wait& wait) {
    if (wait.inputEnded) inputEnded_ = true;
    if (wait.input) {
        const std::string bytes = session_.Read();
        if (bytes.empty())
            inputEnded_ = true;
        else
            decoder_.Feed(bytes, Clock::now());
    }
    decoder_.Expire(Clock::now());
}

void LiveTerminalHost::HandleEvents(pc::KeyboardLine& keyboard) {
    const TerminalSession::Events events = session_.TakeEvents();
    // Each one: a second Ctrl-C while the first waits ends the program at once.
    for (int i = 0; i < events.interrupts; ++i) keyboard.Deliver(pc::BreakEvent);
    if (events.hangUp) inputEnded_ = true;
    if (events.resumed) {
        session_.Reenter();
        renderer_.Invalidate();
    }
    if (events.resized || events.resumed) {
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
    return std::make_unique<LiveTerminalHost>(depth, EscapeWindowFromEnvironment());
}

}  // namespace terminal
