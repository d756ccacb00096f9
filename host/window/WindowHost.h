#pragma once

#include <memory>

#include "host/loop/LiveLoop.h"

namespace window {

// Runs the emulated PC in a window of its own: each frame drawn as the VGA's
// picture, scaled by whole numbers; keys from the window; the speaker's tone
// played as a square wave; virtual time paced to the wall clock.
class WindowHost : public loop::LiveLoop {
public:
    // Opens the window; throws std::runtime_error with a one-line message for
    // the user when there is no display, or no window to be had on it.
    static std::unique_ptr<WindowHost> Open();

    // Closes the window and the sound. Safe to call more than once.
    virtual void Restore() = 0;

    // The window was closed, its display went away, or a hang-up or a
    // terminate ended its input: the run's last words
    // ("^C") are for no one, least of all the terminal it was started from.
    virtual bool Closed() const = 0;

protected:
    using LiveLoop::LiveLoop;
};

}  // namespace window
