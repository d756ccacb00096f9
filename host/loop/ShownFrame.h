#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "pc/Frame.h"

namespace loop {

// What a port can show, as it declares it: the loop gives it only the frames
// it can tell apart.
struct PortSight {
    // It draws the cursor's blink itself, from the frame's number (a window,
    // a page); a terminal's cursor blinks on its own.
    bool drawsCursorBlink = false;
    // It shows a colour change on the scan line it came on; otherwise it
    // paints whole rows in the colours the beam found as it began each.
    bool scanLines = false;
};

// What a frame changes on the port, worked out once by the loop.
struct FrameChange {
    // What the port shows now; none when it shows nothing of ours (the first
    // frame, or after it lost its picture): the frame is drawn whole.
    const pc::Frame* before = nullptr;
    // The rows whose text or colours differ from `before`'s, and those with
    // blinking text when the blink turned; all of them when there is no
    // `before`. The cursor is the frame's to compare.
    std::bitset<pc::kScreenRows> rows;
};

// How a frame looks to the port beside the one it shows.
enum class Look {
    Same,        // nothing the port can show differs
    OwnBlink,    // only the port's own blink of the cursor turned: no moment of the PC's
    Different,
};

// The one copy of what a port shows, and what a frame would change on it.
class ShownFrame {
public:
    explicit ShownFrame(PortSight sight) : sight_(sight) {}

    Look LookOf(const pc::Frame& frame);
    FrameChange ChangeTo(const pc::Frame& frame) const;
    void Show(const pc::Frame& frame);
    // The port lost its picture: the next frame is drawn whole.
    void Forget() { lost_ = true; }

    const pc::Frame* Shown() const { return shown_ ? &*shown_ : nullptr; }
    bool Lost() const { return lost_; }
    // The first frame after the one shown at which the port's picture of a
    // frame like it changes with nothing but time; none when nothing blinks.
    std::optional<std::uint64_t> NextBlink() const;

private:
    pc::CursorBlink CursorBlink() const {
        return sight_.drawsCursorBlink ? pc::CursorBlink::Drawn : pc::CursorBlink::Ignored;
    }

    PortSight sight_;
    std::optional<pc::Frame> shown_;
    bool lost_ = false;
};

}  // namespace loop
