#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/loop/LivePort.h"
#include "host/posix/FatalSignalUndo.h"
#include "host/link/ByteConnection.h"
#include "host/link/CallerLimits.h"
#include "host/link/TelnetCodec.h"
#include "host/terminal/FrameRenderer.h"
#include "host/terminal/KeyDecoder.h"

namespace bbs {

struct LinkSettings {
    bool negotiate = true;  // a telnet connection of our own; false: a door's, negotiated already
    CallerLimits limits;
    std::chrono::milliseconds probePatience{500};
};

// A caller's terminal over a byte connection as the live loop's platform:
// drawn as the terminal host draws, in UTF-8 or, for a BBS terminal, in code
// page 437 bytes with the 16 colours; its keys decoded as the terminal's
// are. Which of the two it is, the terminal's answers and its type say.
class LinkPort final : public loop::LivePort {
public:
    // Greets and asks the caller's terminal what it is; the caller may say nothing.
    LinkPort(ByteConnection& connection, const LinkSettings& settings);

    // A caller's terminal paints whole rows and blinks its cursor itself.
    loop::PortSight Sight() const override { return {}; }
    loop::WallTime Now() override { return loop::WallClock::now(); }
    Input Wait(std::optional<loop::WallTime> until) override;
    Input TakeInput() override;
    void Draw(const pc::Frame& frame, const loop::FrameChange& change) override;
    void SetSpeaker(int hz, loop::WallTime at) override;
    void RingBell(loop::WallTime at) override;

    // Gives the caller's terminal back its modes and colours, the screen
    // cleared, and says why the session ended where the caller did not end it.
    void Restore();
    ~LinkPort();
    LinkPort(const LinkPort&) = delete;
    LinkPort& operator=(const LinkPort&) = delete;

    bool Cp437() const { return cp437_; }
    // "hung up", "10 minutes without a key", ... or "the program ended".
    std::string HowItEnded() const;

private:
    enum class End { No, HungUp, StoppedReading, Signal, Idle, SessionTime };

    void Probe(loop::WallTime start);
    std::string Receive(loop::WallTime now);
    void Send(std::string_view data);
    std::optional<loop::WallTime> LimitDeadline() const;
    static void GiveBackOnFatalSignal(const void* port) noexcept;

    ByteConnection& connection_;
    LinkSettings settings_;
    TelnetInput telnet_;
    loop::WallTime start_, lastKey_;
    bool cp437_ = true, doorway_ = false;
    std::unique_ptr<terminal::KeyDecoder> decoder_;
    std::unique_ptr<terminal::FrameRenderer> renderer_;
    std::string typedDuringProbe_;
    loop::WallTime typedAt_{};
    std::string restore_;
    std::string restoreSent_;  // as it goes over the connection, for a fatal signal
    posix::UndoStep undo_ = posix::kNoUndo;
    bool restored_ = false;
    bool toneSounds_ = false;
    End end_ = End::No;
    bool redrawOwed_ = false;
    bool signalled_ = false;   // a hang-up, terminate or quit came to the process  // a new window size: the screen is drawn whole again
};

}  // namespace bbs
