#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/loop/WallClock.h"

namespace bbs {

// A caller's connection as bytes: a socket (or two descriptors, as inetd
// hands standard input and output), read and written without blocking. A
// caller that takes no output for kStall is gone. Signals are the process's
// (host/posix/Process.h): a wait ends for one, and a write gives up for a
// break or the input's end.
class ByteConnection {
public:
    static constexpr std::chrono::seconds kStall{5};

    ByteConnection(int in, int out);
    ~ByteConnection();
    ByteConnection(const ByteConnection&) = delete;
    ByteConnection& operator=(const ByteConnection&) = delete;

    // Waits until `until` (none: as long as it takes) for input, a hang-up or a signal.
    // True when something is to be looked at.
    bool Wait(std::optional<loop::WallTime> until);

    // What is waiting, up to a buffer full; nothing when nothing is.
    std::string Read();

    // False once the caller is gone (it hung up, or stopped taking output).
    bool Write(std::string_view bytes);

    bool InputEnded() const { return inputEnded_; }
    bool Gone() const { return gone_; }
    bool Stalled() const { return stalled_; }

    // Where output goes, for a fatal signal's last words.
    int OutDescriptor() const { return out_; }

    // The other end's address, "192.0.2.7:51234", or empty where there is none.
    std::string PeerName() const;

private:
    int in_, out_;
    bool inputEnded_ = false;
    bool gone_ = false;
    bool stalled_ = false;
};

}  // namespace bbs
