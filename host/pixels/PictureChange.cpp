#include "host/pixels/PictureChange.h"

#include <algorithm>

namespace pixels {

namespace {

std::uint64_t Phase(std::uint64_t frameNumber, int framesEach) {
    return frameNumber / std::uint64_t(framesEach) % 2;
}

bool AnyTextBlinks(const pc::Frame& frame) {
    for (std::size_t attribute = 1; attribute < frame.text.size(); attribute += 2)
        if (frame.text[attribute] & 0x80) return true;
    return false;
}

}  // namespace

bool SamePicture(const pc::Frame& a, const pc::Frame& b) {
    // The picture takes its colours from the first row's and the changes after
    // it, scan line by scan line; the later rows' are for hosts that draw cells.
    if (a.text != b.text || a.rowColours[0] != b.rowColours[0] || a.colourChanges != b.colourChanges ||
        a.cursorVisible != b.cursorVisible)
        return false;
    if (a.cursorVisible) {
        if (a.cursorColumn != b.cursorColumn || a.cursorRow != b.cursorRow || a.cursorShape != b.cursorShape ||
            Phase(a.number, kCursorBlinkFrames) != Phase(b.number, kCursorBlinkFrames))
            return false;
    }
    return Phase(a.number, kCharacterBlinkFrames) == Phase(b.number, kCharacterBlinkFrames) || !AnyTextBlinks(a);
}

std::optional<std::uint64_t> NextBlinkChange(const pc::Frame& frame) { return NextBlinkChange(frame, frame.number); }

std::optional<std::uint64_t> NextBlinkChange(const pc::Frame& frame, std::uint64_t number) {
    const int period = frame.cursorVisible ? kCursorBlinkFrames : AnyTextBlinks(frame) ? kCharacterBlinkFrames : 0;
    if (period == 0) return std::nullopt;
    // The cursor's phase changes whenever the text's does, and twice as often.
    static_assert(kCharacterBlinkFrames % kCursorBlinkFrames == 0);
    return (number / std::uint64_t(period) + 1) * std::uint64_t(period);
}

LineSpan ChangedLines(const Picture& before, const Picture& after) {
    const auto line = [](const Picture& picture, int y) { return picture.pixels.begin() + y * Picture::kWidth; };
    const auto same = [&](int y) { return std::equal(line(before, y), line(before, y + 1), line(after, y)); };
    int first = 0, end = Picture::kHeight;
    while (first < end && same(first)) ++first;
    if (first == end) return {};
    while (same(end - 1)) --end;
    return {first, end};
}

}  // namespace pixels
