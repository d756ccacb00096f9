#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace terminal {

// The controlling terminal, taken over for the run: raw mode and the alternate
// screen. Every way out gives it back as it was found: its giving back is one
// step of the process's undo registry, for a fatal signal, and the process's
// stop hook, for a stop (Ctrl-Z, SIGTTIN, SIGTTOU) until the process goes on.
// The signals themselves are the process's (posix::Process), which must
// stand while a session does. It asks the terminal to
// mark pastes (bracketed paste) and to send Alt as an ESC prefix (xterm's
// meta-sends-escape), and gives both back too.
//
// No write waits long for a terminal that stops reading (a stalled link): the
// program goes on, and a signal or a Ctrl-C is acted on meanwhile. What the
// terminal would not take in time is dropped, and so is whatever is written
// until it takes output again; then the session asks for a redraw.
class TerminalSession {
public:
    struct Size {
        int columns = 0, rows = 0;
    };

    // What a wait saw.
    struct Wait {
        bool input = false;       // bytes are waiting
        bool inputEnded = false;  // the terminal hung up
        bool timedOut = false;    // nothing came: no input, no signal, no room to write
    };

    // Takes over the controlling terminal; throws std::runtime_error when there
    // is none. `colourRestore` (at most kMaxColourRestore bytes) is sent on
    // every way out, before the modes: what gives the terminal back its colours.
    static constexpr std::size_t kMaxColourRestore = 16;
    explicit TerminalSession(std::string_view colourRestore = {});
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Gives the terminal back. Safe to call more than once.
    void Restore();

    // Raw mode and the alternate screen again, after the process was stopped.
    void Reenter();

    // One more input mode, known only once the terminal has answered (the
    // keyboard protocol's flags): `take` is sent now and on every way back in,
    // `giveBack` first on every way out. At most kMaxInputMode bytes each.
    static constexpr std::size_t kMaxInputMode = 32;
    void TakeInputMode(std::string_view take, std::string_view giveBack);

    Size QuerySize() const;

    // Waits up to `timeout` for input or a process event, or for a stalled terminal
    // to take output again; never when input is already waiting.
    Wait WaitForInput(std::chrono::nanoseconds timeout);

    // Whatever the terminal has sent, up to a buffer full; empty at its end.
    std::string Read();

    // Output was dropped and the terminal takes it again: draw it whole.
    bool TakeRedraw();

    // The whole of `bytes` if the terminal takes them in good time; false once
    // it is gone. A terminal that takes nothing for kStall, or a break or the
    // input's end meanwhile, ends the write there (see above).
    static constexpr std::chrono::milliseconds kStall{500};
    bool Write(std::string_view bytes);

private:
    void OweRedrawOnceWritable();
    bool WatchedByEpoll();

    // The input and the wake pipe in an epoll set: a poll of a terminal
    // flushes its input buffers each time, where the set asks the terminal
    // only when input comes, so a wait for a frame's moment costs what a sleep does.
    // None yet, or kNoEpoll: none to be had (given back, or a kernel without epoll_pwait2).
    static constexpr int kNoEpoll = -2;
    int epoll_ = -1;
    int fd_ = -1;   // reads and the terminal's modes
    int out_ = -1;  // writes, none of which blocks
    bool restored_ = false;
    bool inputEnded_ = false;
    bool stalled_ = false;      // output is dropped until the terminal takes it again
    bool redrawOwed_ = false;   // it does: the next TakeRedraw says so
    std::string owedEntry_;     // what of taking the terminal did not reach it yet
};

}  // namespace terminal
