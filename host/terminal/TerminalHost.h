#pragma once

#include <memory>

#include "host/loop/LiveLoop.h"

namespace terminal {

// Runs the emulated PC in the controlling terminal: raw mode and the alternate
// screen, frames drawn in colour, keys decoded, virtual time paced to the wall clock.
class TerminalHost : public loop::LiveLoop {
public:
    // Takes over the terminal; throws std::runtime_error with a message for the
    // user when there is none to take.
    static std::unique_ptr<TerminalHost> Open();

    // Gives the terminal back as it was found. Safe to call more than once.
    virtual void Restore() = 0;

protected:
    using LiveLoop::LiveLoop;
};

}  // namespace terminal
