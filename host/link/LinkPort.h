#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/common/FatalSignalUndo.h"
#include "host/common/LivePort.h"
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
class LinkPort final : public common::LivePort {
public:
    // Greets and asks the caller's terminal what it is; the caller may say nothing.
    LinkPort(ByteConnection& connection, const LinkSettings& settings);

    common::WallTime Now() override { return common::WallClock::now(); }
    void Wait(std::optional<common::WallTime> until) override { connection_.Wait(until); }
    Input TakeInput() override;
    void Draw(const pc::Frame& frame) override;
    void SetSpeaker(int hz, common::WallTime at) override;
    void RingBell(common::WallTime at) override;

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

    void Probe(common::WallTime start);
    std::string Receive(common::WallTime now);
    void Send(std::string_view data);
    std::optional<common::WallTime> LimitDeadline() const;
    static void GiveBackOnFatalSignal(const void* port) noexcept;

    ByteConnection& connection_;
    LinkSettings settings_;
    TelnetInput telnet_;
    common::WallTime start_, lastKey_;
    bool cp437_ = true, doorway_ = false;
    std::unique_ptr<terminal::KeyDecoder> decoder_;
    std::unique_ptr<terminal::FrameRenderer> renderer_;
    std::string typedDuringProbe_;
    common::WallTime typedAt_{};
    std::string restore_;
    std::string restoreSent_;  // as it goes over the connection, for a fatal signal
    common::UndoStep undo_ = common::kNoUndo;
    bool restored_ = false;
    bool toneSounds_ = false;
    End end_ = End::No;
    pc::Frame lastFrame_;
    bool haveFrame_ = false;
};

}  // namespace bbs
