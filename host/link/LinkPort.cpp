/*
 * Runs a caller's terminal over a byte connection for the live loop. Construction probes the
 * terminal, and the answers settle the key decoder, the renderer and the bytes that later undo the
 * modes. From then on what comes in passes through the telnet layer to the key decoder, while
 * frames and bells go out through Send, which escapes them. Each look at the input also checks
 * whether the session is over, and the first reason found stays for Restore and HowItEnded to
 * tell.
 */
#include "host/link/LinkPort.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

#include "host/posix/Process.h"
#include "host/terminal/AnsiBbsColours.h"
#include "host/terminal/BbsTerminal.h"
#include "host/terminal/ColourDepth.h"
#include "host/terminal/TerminalProbe.h"

namespace bbs {

namespace {

using namespace std::chrono_literals;

// A window size beyond these is no terminal's: the screen is drawn as for these.
constexpr int kWidestWindow = 250, kTallestWindow = 250;
// Keys beyond these in one look are a flood, not typing: the rest are dropped, with a bell.
constexpr std::size_t kMostKeysALook = 256;
// Bounds the reading of one look, so a caller that keeps sending cannot hold the program up.
constexpr int kMostReadsALook = 4;

constexpr std::string_view kEnterUtf8 = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[?25l\x1b[2J";
// Besides undoing kEnterUtf8, this ends a synchronized update that may be open and resets the
// cursor's shape.
constexpr std::string_view kLeaveUtf8 = "\x1b[?2026l\x1b[0m\x1b[0 q\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr std::string_view kLeaveBbs = "\x1b[?7h\x1b[?25h";

std::string Minutes(std::chrono::seconds limit) {
    // 90 seconds stay "90 seconds", while 60 become "1 minute" and 600 "10 minutes".
    if (limit.count() % 60) return std::to_string(limit.count()) + " seconds";
    const long long minutes = limit.count() / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}  // namespace

LinkPort::LinkPort(ByteConnection& connection, const LinkSettings& settings)
    : connection_(connection), settings_(settings), start_(loop::WallClock::now()), lastKey_(start_) {
    // The probe comes first because the choices below rest on cp437_ and doorway_. There is no
    // decoder yet, so keys typed meanwhile are set aside and fed to it at the end.
    Probe(start_);
    const std::string& type = telnet_.TerminalType();
    terminal::InputModes modes{.bracketedPaste = false, .utf8 = !cp437_, .cp437 = cp437_, .doorway = doorway_};
    decoder_ = std::make_unique<terminal::KeyDecoder>(terminal::KeyDecoder::kRemoteEscapeWindow, modes);
    if (cp437_) {
        renderer_ = std::make_unique<terminal::FrameRenderer>(terminal::MakeBbsRenderer(doorway_));
        Send(terminal::BbsModesOn(doorway_));
        restore_ = std::string(terminal::kResetPalette) + terminal::BbsModesOff(doorway_) + std::string(kLeaveBbs);
    } else {
        const terminal::ColourDepth depth = terminal::ChooseColourDepth(nullptr, nullptr, type.c_str());
        renderer_ = std::make_unique<terminal::FrameRenderer>(depth);
        Send(kEnterUtf8);
        restore_ = std::string(terminal::ColourRestoreFor(depth)) + std::string(kLeaveUtf8);
    }
    // The signal handler can only write bytes that are ready, so the escaped copy is made before
    // the undo is registered.
    AppendTelnetData(restoreSent_, restore_);
    undo_ = posix::UndoOnFatalSignal(&LinkPort::GiveBackOnFatalSignal, this);
    telnet_.KeepNulAfterCr(doorway_);
    decoder_->Feed(typedDuringProbe_, typedAt_);
    typedDuringProbe_.clear();
}

// One round trip: the device attributes, which every terminal answers and
// CTerm answers as itself, and the terminal type a telnet client names.
// Neither is waited for beyond the patience.
void LinkPort::Probe(loop::WallTime start) {
    if (settings_.negotiate) connection_.Write(TelnetGreeting());
    terminal::ProbeReader reader(false, start, settings_.probePatience);
    connection_.Write(terminal::ProbeRequest(false));
    for (loop::WallTime now = start;; now = loop::WallClock::now()) {
        // A client that agreed to name its type is waited for as well, until the deadline, the end
        // of the input or a signal cuts the wait short.
        const bool answered = reader.Answers().complete && !telnet_.TerminalTypeAwaited();
        if (answered || now >= reader.Deadline() || connection_.InputEnded() || posix::Process::BreakOrEndWaiting())
            break;
        connection_.Wait(reader.Deadline());
        reader.Feed(Receive(loop::WallClock::now()), loop::WallClock::now());
    }
    for (const terminal::TypedBytes& typed : reader.TakeTyped()) {
        typedDuringProbe_ += typed.bytes;
        typedAt_ = typed.at;
    }
    const terminal::ProbeAnswers& answers = reader.Answers();
    const std::string& type = telnet_.TerminalType();
    // A terminal that names no type and answers nothing is taken for the
    // plain ANSI terminal of a BBS caller.
    const bool knownOther = !type.empty() || answers.complete;
    // A client that names no type but completes the probe gets UTF-8, unless it answered as CTerm.
    cp437_ = answers.cterm || terminal::NamesBbsTerminal(type) || !knownOther;
    doorway_ = answers.cterm;
}

// What came, out of its telnet: the replies it needs are sent, its window
// size taken, and the data handed back.
std::string LinkPort::Receive(loop::WallTime now) {
    std::string data;
    for (int read = 0; read < kMostReadsALook; ++read) {
        const std::string bytes = connection_.Read();
        if (bytes.empty()) break;
        telnet_.Feed(bytes, data);
    }
    if (const std::string replies = telnet_.TakeReplies(); !replies.empty()) connection_.Write(replies);
    if (const auto size = telnet_.TakeWindowSize(); size && size->columns > 0 && size->rows > 0 && renderer_) {
        renderer_->SetTerminalSize(std::min(size->columns, kWidestWindow), std::min(size->rows, kTallestWindow));
        redrawOwed_ = true;
    }
    if (telnet_.TakeFlooded()) RingBell(now);
    return data;
}

loop::LivePort::Input LinkPort::Wait(std::optional<loop::WallTime> until) {
    const bool woken = connection_.Wait(until);
    Input input = TakeInput();
    // Only a wait that timed out reached its moment; the loop then takes that moment as the
    // present time without reading the clock.
    input.reachedUntil = !woken && until;
    return input;
}

loop::LivePort::Input LinkPort::TakeInput() {
    Input input;
    const loop::WallTime now = loop::WallClock::now();
    // The process's signals, as the terminal takes them: a break each, or the input's end.
    const posix::Process::Events events = posix::Process::TakeEvents();
    signalled_ = signalled_ || events.inputEnded;
    const std::string data = Receive(now);
    decoder_->Feed(data, now);
    decoder_->Expire(now);
    // Breaks go ahead of the decoded keys, so cutting a flood short drops the latest keys first. A
    // break also counts as a key for the idle limit.
    input.keys.assign(std::size_t(events.interrupts), pc::BreakEvent);
    for (const pc::KeyEvent& key : decoder_->TakeKeys()) input.keys.push_back(key);
    if (!input.keys.empty()) lastKey_ = now;
    input.redraw = std::exchange(redrawOwed_, false);
    if (input.keys.size() > kMostKeysALook) {
        input.keys.resize(kMostKeysALook);
        RingBell(now);
    }
    // The order is the priority: a signal outranks a hang-up seen in the same look, and the time
    // limits come last. Once set, end_ does not change.
    if (end_ == End::No) {
        if (signalled_)
            end_ = End::Signal;
        else if (connection_.Stalled())
            end_ = End::StoppedReading;
        else if (connection_.InputEnded() || connection_.Gone())
            end_ = End::HungUp;
        else if (now - start_ >= settings_.limits.session)
            end_ = End::SessionTime;
        else if (now - lastKey_ >= settings_.limits.idle)
            end_ = End::Idle;
    }
    input.ended = end_ != End::No;
    input.deadline = decoder_->Deadline();
    // The earlier of the decoder's deadline and the session's limit is handed on, so the loop has
    // a moment to wake for even when the caller sends nothing.
    if (const auto limit = LimitDeadline(); limit && (!input.deadline || *limit < *input.deadline))
        input.deadline = limit;
    return input;
}

std::optional<loop::WallTime> LinkPort::LimitDeadline() const {
    // Once the session has ended, a limit already past would otherwise stay the deadline of every
    // look.
    if (end_ != End::No) return std::nullopt;
    // With 60 minutes of session and 10 of idling, a last key at minute 55 gives minute 60, not
    // 65.
    return std::min(start_ + settings_.limits.session, lastKey_ + settings_.limits.idle);
}

void LinkPort::Draw(const pc::Frame& frame, const loop::FrameChange& change) {
    Send(renderer_->Render(frame, change));
}

void LinkPort::SetSpeaker(int hz, loop::WallTime) {
    // A bell has no pitch or length, so any tone is one bell, and switching the tone off sends
    // nothing.
    toneSounds_ = hz > 0;
    if (toneSounds_) Send("\a");
}

void LinkPort::RingBell(loop::WallTime) {
    // The tone has already sent its own bell, so none is added while it sounds.
    if (!toneSounds_) Send("\a");
}

void LinkPort::Send(std::string_view data) {
    if (data.empty() || connection_.Gone()) return;
    std::string out;
    out.reserve(data.size() + 16);
    AppendTelnetData(out, data);
    connection_.Write(out);
}

// The registered undo holds this object's address, so it must not outlast the object.
LinkPort::~LinkPort() { posix::ForgetUndo(undo_); }

// One try, as it stands: the process is ending.
void LinkPort::GiveBackOnFatalSignal(const void* port) noexcept {
    const auto* self = static_cast<const LinkPort*>(port);
    if (self->restored_) return;
    // write may be called from a signal handler; Send, which allocates, may not.
    [[maybe_unused]] const ssize_t ignored =
        ::write(self->connection_.OutDescriptor(), self->restoreSent_.data(), self->restoreSent_.size());
}

void LinkPort::Restore() {
    if (std::exchange(restored_, true)) return;
    posix::ForgetUndo(std::exchange(undo_, posix::kNoUndo));
    // The message follows the restoring bytes, so it appears on the screen given back. Only the
    // two time limits are explained to the caller.
    std::string out = restore_;
    if (end_ == End::Idle)
        out += "The session ends: " + Minutes(settings_.limits.idle) + " without a key.\r\n";
    else if (end_ == End::SessionTime)
        out += "The session ends: its " + Minutes(settings_.limits.session) + " are up.\r\n";
    Send(out);
}

std::string LinkPort::HowItEnded() const {
    switch (end_) {
        case End::No: return "the program ended";
        case End::HungUp: return "hung up";
        case End::StoppedReading: return "stopped reading";
        case End::Signal: return "ended by a signal";
        case End::Idle: return Minutes(settings_.limits.idle) + " without a key";
        case End::SessionTime: return "its " + Minutes(settings_.limits.session) + " were up";
    }
    return "?";
}

}  // namespace bbs
