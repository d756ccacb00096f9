#include "pc/Beam.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace pc {

namespace {

Ticks EventOffset(int index) noexcept {
    const int line = index < kScreenRows ? index * kLinesPerTextRow : kVisibleLines;
    return Ticks(line) * kTicksPerLine;
}

// Content numbers are the process's, so that frames of two machines never share one.
std::uint64_t NewContent() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

// Each row shows the text and the colours that the beam finds as it starts the
// row; the CRTC finds the cursor there too, if it stands on that row. Most rows
// are as the beam found them a frame before: what it finds is compared as it
// is taken, so that the frame knows whether its content is new.
void Beam::BeginRow() noexcept {
    const int row = eventIndex_;
    if (row == 0) {
        cursorMet_ = false;
        frame_.colourChanges.clear();
    }
    if (rowTakenAt_[row] != programRuns_) {
        rowTakenAt_[row] = programRuns_;
        ++rowsTaken_;
        if (!SameRowColours(frame_.rowColours[row], vga_.TextColours())) {
            frame_.rowColours[row] = vga_.TextColours();
            changed_ = true;
        }
        constexpr int kRowBytes = kScreenColumns * 2;
        const auto rowBytes = text_.begin() + row * kRowBytes;
        const auto taken = frame_.text.begin() + row * kRowBytes;
        if (std::memcmp(&*rowBytes, &*taken, kRowBytes) != 0) {
            std::memcpy(&*taken, &*rowBytes, kRowBytes);
            changed_ = true;
        }
    }
    if (cursor_.row == row) {
        const bool visible = cursor_.Visible();
        if (frame_.cursorColumn != cursor_.column || frame_.cursorRow != cursor_.row ||
            frame_.cursorShape != cursor_.shape || frame_.cursorVisible != visible)
            changed_ = true;
        frame_.cursorColumn = cursor_.column;
        frame_.cursorRow = cursor_.row;
        frame_.cursorShape = cursor_.shape;
        frame_.cursorVisible = visible;
        cursorMet_ = true;
    }
}

void Beam::EndPicture(Ticks now) {
    frame_.number = frameNumber_++;
    frame_.time = now;
    if (!cursorMet_ && frame_.cursorVisible) {  // it moved up past the beam: this frame has none
        frame_.cursorVisible = false;
        changed_ = true;
    }
    if (frame_.colourChanges != presented_.colourChanges) changed_ = true;
    if (std::exchange(changed_, false)) frame_.content = NewContent();
}

void Beam::MoveOn(Ticks now) noexcept {
    const Ticks frameStart = now - EventOffset(eventIndex_);
    if (eventIndex_ == kPictureEndEvent) {
        eventIndex_ = 0;
        nextEvent_ = frameStart + kTicksPerFrame;
    } else {
        ++eventIndex_;
        nextEvent_ = frameStart + EventOffset(eventIndex_);
    }
    if (eventIndex_ < kPictureEndEvent && rowsTaken_ == kScreenRows) Coast();
}

// The rows from the one due on to the last would each find what the beam took
// already; the cursor is met on its row among them, as their starts would meet it.
void Beam::Coast() noexcept {
    const Ticks frameStart = nextEvent_ - EventOffset(eventIndex_);
    if (eventIndex_ == 0) {
        cursorMet_ = false;
        frame_.colourChanges.clear();
    }
    coastFrom_ = eventIndex_;
    cursorMetBeforeCoasting_ = cursorMet_;
    if (cursor_.row >= coastFrom_ && cursor_.row < kScreenRows) cursorMet_ = true;
    eventIndex_ = kPictureEndEvent;
    nextEvent_ = frameStart + EventOffset(kPictureEndEvent);
}

// The rows whose starts have passed were begun while the program stood still;
// the next is due as it was.
bool Beam::StopCoasting(Ticks now) noexcept {
    if (coastFrom_ < 0) return false;
    const Ticks frameStart = nextEvent_ - EventOffset(kPictureEndEvent);
    int row = coastFrom_;
    while (row < kScreenRows && frameStart + EventOffset(row) <= now) ++row;
    cursorMet_ = cursorMetBeforeCoasting_ || (cursor_.row >= coastFrom_ && cursor_.row < row);
    coastFrom_ = -1;
    if (row == kPictureEndEvent) return false;
    eventIndex_ = row;
    nextEvent_ = frameStart + EventOffset(row);
    return true;
}

// Nothing can be mid-animation in a key read, so the picture is the one the
// next beam pass would draw: it is shown now, and the beam goes on from it.
Ticks Beam::ShowCurrentState(Ticks now) {
    const std::array<Rgb, 16> colours = vga_.TextColours();
    for (auto& row : frame_.rowColours) row = colours;
    frame_.colourChanges.clear();
    std::copy(text_.begin(), text_.begin() + kTextMemoryBytes, frame_.text.begin());
    frame_.cursorColumn = cursor_.column;
    frame_.cursorRow = cursor_.row;
    frame_.cursorShape = cursor_.shape;
    frame_.cursorVisible = cursor_.Visible();
    cursorMet_ = true;
    // Taken whole, as it stands: its content is new, and so is the next picture's.
    frame_.content = NewContent();
    changed_ = true;
    Frame current = frame_;
    current.number = frameNumber_;
    current.time = now;
    return LooksDifferent(current, presented_) ? Hand(current) : kNever;
}

// A frame like the last one handed over is not copied again.
Ticks Beam::Hand(const Frame& frame) {
    if (frame.content != presented_.content || frame.content == 0) {
        presented_ = frame;
    } else {
        presented_.number = frame.number;
        presented_.time = frame.time;
    }
    return host_.Present(frame);
}

// Each scan line takes its colours from the DAC as the beam begins it, the way
// each row does, so a change shows from the line after the one the beam is on,
// wherever on that line the beam is. Changes after the last visible line begins
// are for the next frame, whose first row finds them in the DAC.
void Beam::RecordColourChange(Ticks now, std::uint8_t dacEntry) {
    const int line = int(now % kTicksPerFrame / kTicksPerLine) + 1;
    if (line >= kVisibleLines) return;
    const Rgb rgb = ToRgb(vga_.Dac()[dacEntry]);
    for (int colour = 0; colour < 16; ++colour)
        if (Vga::DacIndexOfTextColour(colour) == dacEntry)
            frame_.colourChanges.push_back({line, std::uint8_t(colour), rgb});
}

Ticks Beam::NextVisibleChange(bool programWaits) const {
    if (!programWaits) return PresentationTime(frameNumber_);
    const std::optional<std::uint64_t> blink = NextBlinkChange(presented_, presented_.number);
    return blink ? PresentationTime(*blink) : kNever;
}

}  // namespace pc
