#include "host/window/FrameLook.h"

#include "host/pixels/Picture.h"

namespace window {

namespace {

std::uint64_t Phase(std::uint64_t number, int framesEach) { return number / std::uint64_t(framesEach) % 2; }

bool BlinkingText(const pc::Frame& frame) {
    for (std::size_t cell = 1; cell < frame.text.size(); cell += 2)
        if (frame.text[cell] & 0x80) return true;
    return false;
}

}  // namespace

bool AnythingBlinks(const pc::Frame& frame) { return frame.cursorVisible || BlinkingText(frame); }

bool LookAlike(const pc::Frame& a, const pc::Frame& b) {
    const bool sameContent = a.text == b.text && a.cursorColumn == b.cursorColumn && a.cursorRow == b.cursorRow &&
                             a.cursorShape == b.cursorShape && a.cursorVisible == b.cursorVisible &&
                             a.rowColours == b.rowColours && a.colourChanges == b.colourChanges;
    if (!sameContent) return false;
    if (a.cursorVisible &&
        Phase(a.number, pixels::kCursorBlinkFrames) != Phase(b.number, pixels::kCursorBlinkFrames))
        return false;
    return Phase(a.number, pixels::kCharacterBlinkFrames) == Phase(b.number, pixels::kCharacterBlinkFrames) ||
           !BlinkingText(a);
}

bool ShowsScreenOf(pc::Ticks frameEnd, pc::Ticks since) {
    constexpr pc::Ticks kPicture = pc::Ticks(pc::kVisibleLines) * pc::kTicksPerLine;
    return frameEnd - kPicture > since;
}

std::uint64_t NextBlinkPhase(std::uint64_t number) {
    // The cursor's period divides the characters': its phase changes cover both.
    static_assert(pixels::kCharacterBlinkFrames % pixels::kCursorBlinkFrames == 0);
    constexpr std::uint64_t step = pixels::kCursorBlinkFrames;
    return (number / step + 1) * step;
}

}  // namespace window
