#include "host/terminal/TerminalHost.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/posix/EnvironmentVariables.h"
#include "host/posix/Process.h"
#include "host/terminal/AnsiBbsColours.h"
#include "host/terminal/BbsTerminal.h"
#include "host/terminal/ColourDepth.h"
#include "host/terminal/ConsolePalette.h"
#include "host/terminal/FrameRenderer.h"
#include "host/terminal/KeyDecoder.h"
#include "host/terminal/KeyReports.h"
#include "host/terminal/Locale.h"
#include "host/terminal/TerminalProbe.h"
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
    if (const char* delay = posix::Read(posix::Variable::EscDelay); delay && *delay) {
        unsigned long long ms = 0;
        const char* end = delay + std::strlen(delay);
        const auto [at, error] = std::from_chars(delay, end, ms);
        if (at == end && error == std::errc::result_out_of_range) ms = kLongestEscapeWindow;
        if (at == end && error != std::errc::invalid_argument)
            return std::chrono::milliseconds(std::clamp(ms, 1ull, kLongestEscapeWindow));
        throw std::invalid_argument("ESCDELAY must be a number of milliseconds, not \"" + std::string(delay) +
                                    "\"");
    }
    if (posix::Read(posix::Variable::SshConnection) || posix::Read(posix::Variable::SshTty)) return KeyDecoder::kRemoteEscapeWindow;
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

// What start-up reads from the environment about the terminal's characters.
struct CharsetSettings {
    bool givenAsUtf8 = false;  // SMIAPP_CHARSET=utf-8: not asked
    bool bbsTerminal = false;  // SMIAPP_CHARSET=cp437, or TERM names a BBS terminal: not asked either
    LocaleCharset localeSays = LocaleCharset::Unsaid;
    std::string locale;
    bool utf8Input = true;  // what the key decoder assumes of bytes that start no UTF-8 character
};

// The terminal as the live loop's platform: its clock, its input decoded into
// keys, its signals, frames drawn as colour cells, and its bell.
class TerminalPort final : public loop::LivePort {
public:
    // The session asks for bracketed paste: the decoder takes the marks. The
    // terminal is asked what it is before anything is drawn; one that would
    // garble the screen is given back as it was, and the reason thrown.
    TerminalPort(ColourDepth depth, std::chrono::milliseconds escapeWindow, const CharsetSettings& charset)
        : session_(charset.bbsTerminal ? kResetPalette : ColourRestoreFor(depth)),
          answers_(AskTheTerminal(session_, !charset.givenAsUtf8 && !charset.bbsTerminal)),
          bbs_(charset.bbsTerminal || answers_.answers.cterm),
          doorway_(answers_.answers.cterm),
          decoder_(escapeWindow, {.bracketedPaste = true,
                                  .utf8 = charset.utf8Input,
                                  .keyReports = answers_.answers.keyboardProtocol,
                                  .cp437 = bbs_,
                                  .doorway = doorway_}),
          renderer_(bbs_ ? MakeBbsRenderer(doorway_) : FrameRenderer(depth)) {
        if (!charset.givenAsUtf8 && !bbs_)
            if (auto refusal = CharsetRefusal(answers_.answers.charset, charset.localeSays, charset.locale))
                throw std::runtime_error(*refusal);
        if (answers_.answers.keyboardProtocol) session_.TakeInputMode(kPushDisambiguate, kPopKeyboardMode);
        // Found only by the answers, the palette's reset goes with the modes.
        if (bbs_)
            session_.TakeInputMode(BbsModesOn(doorway_), BbsModesOff(doorway_) +
                                                             std::string(charset.bbsTerminal ? "" : kResetPalette));
        inputEnded_ = answers_.inputEnded;
        PassTyped();
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
    }

    // A terminal paints whole rows and blinks its cursor itself.
    loop::PortSight Sight() const override { return {}; }

    loop::WallTime Now() override { return Clock::now(); }

    // A wait that timed out has just looked at the input: a look now would
    // find the same, and every look at a terminal costs the kernel a flush of
    // its input buffers.
    Input Wait(std::optional<loop::WallTime> until) override {
        const bool timedOut = session_.WaitForInput(until ? *until - Clock::now() : kForever).timedOut;
        Input input = Take(!timedOut);
        input.reachedUntil = timedOut && until;
        return input;
    }

    Input TakeInput() override { return Take(true); }

    void Draw(const pc::Frame& frame, const loop::FrameChange& change) override {
        Send(renderer_.Render(frame, change));
    }

    // The terminal bell is all a terminal has of a speaker: once per tone,
    // and a beep while a tone sounds is that same bell.
    void SetSpeaker(int hz, loop::WallTime) override {
        toneSounds_ = hz > 0;
        if (toneSounds_) Send("\a");
    }

    void RingBell(loop::WallTime) override {
        if (!toneSounds_) Send("\a");
    }

    void Restore() { session_.Restore(); }

private:
    void Send(std::string_view bytes) {
        if (!bytes.empty() && !gone_ && !session_.Write(bytes)) gone_ = true;
    }

    // The input goes through the probe's reader first, which drops late answers.
    void PassTyped() {
        for (const TypedBytes& typed : answers_.input.TakeTyped()) decoder_.Feed(typed.bytes, typed.at);
    }
    Input Take(bool look);
    void HandleEvents(Input& input);
    void ReadWaitingInput();

    TerminalSession session_;
    ProbeResult answers_;
    bool bbs_;      // code page 437 and the 16 colours
    bool doorway_;  // CTerm's doorway mode
    KeyDecoder decoder_;
    FrameRenderer renderer_;
    bool inputEnded_ = false;
    bool gone_ = false;  // writes fail: the terminal is no more
    bool toneSounds_ = false;
};

loop::LivePort::Input TerminalPort::Take(bool look) {
    Input input;
    HandleEvents(input);
    if (look) ReadWaitingInput();
    decoder_.Expire(Clock::now());
    for (const pc::KeyEvent& event : decoder_.TakeKeys()) input.keys.push_back(event);
    // Ctrl-Z as a key: stopped as the terminal would stop the job, the
    // session's handler giving the terminal back first.
    if (decoder_.TakeSuspend()) ::kill(0, SIGTSTP);
    input.deadline = decoder_.Deadline();
    input.ended = inputEnded_ || gone_;
    return input;
}

void TerminalPort::ReadWaitingInput() {
    const TerminalSession::Wait wait = session_.WaitForInput({});
    if (wait.inputEnded) inputEnded_ = true;
    if (!wait.input) return;
    const std::string bytes = session_.Read();
    if (bytes.empty()) {
        inputEnded_ = true;
        return;
    }
    answers_.input.Feed(bytes, Clock::now());
    PassTyped();
}

void TerminalPort::HandleEvents(Input& input) {
    const posix::Process::Events events = posix::Process::TakeEvents();
    const bool redraw = session_.TakeRedraw();
    // Each one: a second Ctrl-C while the first waits ends the program at once.
    input.keys.insert(input.keys.end(), std::size_t(events.interrupts), pc::BreakEvent);
    if (events.inputEnded) inputEnded_ = true;
    if (events.resumed) session_.Reenter();
    if (events.resumed || redraw) renderer_.Invalidate();
    if (events.resized || events.resumed || redraw) {
        const TerminalSession::Size size = session_.QuerySize();
        renderer_.SetTerminalSize(size.columns, size.rows);
        input.redraw = true;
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
    CheckTerminalType(posix::Read(posix::Variable::Term));
    const ColourDepth depth =
        ChooseColourDepth(posix::Read(posix::Variable::SmiappColor), posix::Read(posix::Variable::ColorTerm),
                          posix::Read(posix::Variable::Term));
    const char *lcAll = posix::Read(posix::Variable::LcAll), *lcCtype = posix::Read(posix::Variable::LcCtype),
               *lang = posix::Read(posix::Variable::Lang);
    const CharsetSetting setting = ReadCharsetSetting(posix::Read(posix::Variable::SmiappCharset));
    const CharsetSettings charset{setting == CharsetSetting::Utf8,
                                  setting == CharsetSetting::Cp437 || NamesBbsTerminal(posix::Read(posix::Variable::Term)),
                                  LocaleCharsetOf(lcAll, lcCtype, lang), std::string(LocaleName(lcAll, lcCtype, lang)),
                                  LocaleIsUtf8(lcAll, lcCtype, lang)};
    return std::make_unique<LiveTerminalHost>(
        std::make_unique<TerminalPort>(depth, EscapeWindowFromEnvironment(), charset));
}

}  // namespace terminal
