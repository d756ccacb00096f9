#include "host/terminal/TerminalHost.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "host/terminal/ColourDepth.h"
#include "host/terminal/ConsolePalette.h"
#include "host/terminal/FrameRenderer.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/Locale.h"
#include "host/terminal/TerminalSession.h"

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

// The terminal as the live loop's platform: its clock, its input decoded into
// keys, its signals, frames drawn as colour cells, and its bell.
class TerminalPort final : public common::LivePort {
public:
    // The session asks for bracketed paste: the decoder takes the marks.
    TerminalPort(ColourDepth depth, std::chrono::milliseconds escapeWindow, bool utf8Input)
        : session_(ColourRestoreFor(depth)),
          decoder_(escapeWindow, {.bracketedPaste = true, .utf8 = utf8Input}),
          renderer_(depth) {
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
    }

    common::WallTime Now() override { return Clock::now(); }

    void Wait(std::optional<common::WallTime> until) override {
        session_.WaitForInput(until ? *until - Clock::now() : kForever);
    }

    Input TakeInput() override;

    void Draw(const pc::Frame& frame) override {
        lastFrame_ = frame;
        haveFrame_ = true;
        Send(renderer_.Render(frame));
    }

    // The terminal bell is all a terminal has of a speaker: once per tone.
    void SetSpeaker(int hz, common::WallTime) override {
        if (hz > 0) Send("\a");
    }

    void RingBell(common::WallTime) override { Send("\a"); }

    void Restore() { session_.Restore(); }

private:
    void Send(std::string_view bytes) {
        if (!bytes.empty() && !gone_ && !session_.Write(bytes)) gone_ = true;
    }

    void HandleEvents(Input& input);
    void ReadWaitingInput();

    TerminalSession session_;
    KeyDecoder decoder_;
    FrameRenderer renderer_;
    pc::Frame lastFrame_;
    bool haveFrame_ = false;
    bool inputEnded_ = false;
    bool gone_ = false;  // writes fail: the terminal is no more
};

common::LivePort::Input TerminalPort::TakeInput() {
    Input input;
    HandleEvents(input);
    ReadWaitingInput();
    decoder_.Expire(Clock::now());
    for (const pc::KeyEvent& event : decoder_.TakeKeys()) input.keys.push_back(event);
    input.deadline = decoder_.Deadline();
    input.ended = inputEnded_ || gone_;
    return input;
}

void TerminalPort::ReadWaitingInput() {
    const TerminalSession::Wait wait = session_.WaitForInput({});
    if (wait.inputEnded) inputEnded_ = true;
    if (!wait.input) return;
    const std::string bytes = session_.Read();
    if (bytes.empty())
        inputEnded_ = true;
    else
        decoder_.Feed(bytes, Clock::now());
}

void TerminalPort::HandleEvents(Input& input) {
    const TerminalSession::Events events = session_.TakeEvents();
    // Each one: a second Ctrl-C while the first waits ends the program at once.
    input.keys.insert(input.keys.end(), std::size_t(events.interrupts), pc::BreakEvent);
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

class LiveTerminalHost final : public TerminalHost {
public:
    explicit LiveTerminalHost(std::unique_ptr<TerminalPort> port) : TerminalHost(*port), port_(std::move(port)) {}

    void Restore() override { port_->Restore(); }

private:
    std::unique_ptr<TerminalPort> port_;
};

}  // namespace

std::unique_ptr<TerminalHost> TerminalHost::Open() {
    CheckTerminalType(std::getenv("TERM"));
    const ColourDepth depth =
        ChooseColourDepth(std::getenv("SMIAPP_COLOR"), std::getenv("COLORTERM"), std::getenv("TERM"));
    const bool utf8Input = LocaleIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    return std::make_unique<LiveTerminalHost>(
        std::make_unique<TerminalPort>(depth, EscapeWindowFromEnvironment(), utf8Input));
}

}  // namespace terminal
