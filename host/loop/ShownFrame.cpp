#include "host/loop/ShownFrame.h"

#include <algorithm>

namespace loop {

Look ShownFrame::LookOf(const pc::Frame& frame) {
    if (!shown_ || lost_) return Look::Different;
    // A port that paints whole rows never shows where in a row a colour
    // changed: the frames are alike to it however their changes differ.
    const pc::ColourLines lines = sight_.scanLines ? pc::ColourLines::Shown : pc::ColourLines::Ignored;
    if (pc::LooksDifferent(frame, *shown_, pc::CursorBlink::Ignored, lines)) return Look::Different;
    return sight_.drawsCursorBlink && pc::LooksDifferent(frame, *shown_, CursorBlink(), lines) ? Look::OwnBlink
                                                                                                 : Look::Same;
}

FrameChange ShownFrame::ChangeTo(const pc::Frame& frame) const {
    FrameChange change;
    if (!shown_ || lost_) {
        change.rows.set();
        return change;
    }
    change.before = &*shown_;
    // A turn of the blink changes only the rows that have blinking text.
    const bool blinkTurned = pc::BlinkHidden(frame.number) != pc::BlinkHidden(shown_->number);
    constexpr int kRowBytes = pc::kScreenColumns * 2;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        const auto text = [row](const pc::Frame& f) { return f.text.begin() + row * kRowBytes; };
        change.rows[std::size_t(row)] = !pc::SameRowColours(frame.rowColours[row], shown_->rowColours[row]) ||
                                        !std::equal(text(frame), text(frame) + kRowBytes, text(*shown_)) ||
                                        (blinkTurned && pc::RowShowsBlinkingText(frame, row));
    }
    return change;
}

void ShownFrame::Show(const pc::Frame& frame) {
    if (shown_ && &frame == &*shown_) {
        lost_ = false;
        return;
    }
    shown_ = frame;
    lost_ = false;
}

std::optional<std::uint64_t> ShownFrame::NextBlink() const {
    if (!shown_) return std::nullopt;
    return pc::NextBlinkChange(*shown_, shown_->number, CursorBlink());
}

}  // namespace loop
