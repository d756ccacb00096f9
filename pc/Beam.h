#pragma once

#include <array>
#include <cstdint>

#include "pc/Frame.h"
#include "pc/Host.h"
#include "pc/TextScreen.h"
#include "pc/Vga.h"
#include "pc/VirtualTime.h"

namespace pc {

// The beam: it sweeps the screen at the VGA's pace from power-on and builds
// each frame from what it finds as it begins each text row, then hands the
// frame to the host at the end of the picture. Its events are the starts of
// the 25 rows and the end of the picture; the machine's clock runs them.
class Beam {
public:
    Beam(Host& host, const TextWindow& text, const CursorState& cursor, const Vga& vga)
        : host_(host), text_(text), cursor_(cursor), vga_(vga) {}

    Ticks NextEvent() const { return nextEvent_; }
    bool AtPictureEnd() const { return eventIndex_ == kPictureEndEvent; }

    // The program ran since the beam last began a row: what it finds there may
    // have changed. Its events run only while the program stands still in
    // the machine, so a row begun again since is as the beam took it before.
    void NoteProgramRan() noexcept {
        ++programRuns_;
        rowsTaken_ = 0;
    }
    // While the program stands still and every row is as the beam took it
    // in this run, the rows' starts change nothing: the beam goes on to the
    // end of the picture at once. Before the program runs again the row due
    // next is scheduled again; true if that moved the beam's next event.
    bool StopCoasting(Ticks now) noexcept;

    // The event due now, one of the two, then MoveOn to schedule the next.
    void BeginRow() noexcept;
    void EndPicture(Ticks now);
    void MoveOn(Ticks now) noexcept;

    // Hands the frame just ended to the host; answers what the host does
    // (Host::Present).
    Ticks PresentPicture() { return Hand(frame_); }

    // Hands over the state as it stands, if it looks different: what the
    // next pass would draw, only sooner. The beam goes on from it. Answers
    // what the host does, kNever when nothing was handed.
    Ticks ShowCurrentState(Ticks now);

    // A DAC entry changed at `now`: the text colours it backs change from
    // the next scan line on.
    void RecordColourChange(Ticks now, std::uint8_t dacEntry);

    // When the next frame that can look different from the last one handed
    // over is due (see KeyboardLine), with the program running or blocked.
    Ticks NextVisibleChange(bool programWaits) const;

private:
    static constexpr int kPictureEndEvent = kScreenRows;  // events 0..24 begin the text rows

    Ticks Hand(const Frame& frame);

    Host& host_;
    const TextWindow& text_;
    const CursorState& cursor_;
    const Vga& vga_;

    Ticks nextEvent_ = 0;  // everything scheduled at time 0 runs at the first step of time
    int eventIndex_ = 0;   // 0..24: row starts, 25: end of picture
    std::uint64_t frameNumber_ = 0;
    Frame frame_;             // the one the beam is drawing
    bool cursorMet_ = false;  // the beam has met the cursor on its row in frame_
    // frame_ may hold other content than the last one handed over: it gets a
    // new content number at the end of the picture.
    bool changed_ = true;
    std::uint64_t programRuns_ = 1;
    std::array<std::uint64_t, kScreenRows> rowTakenAt_{};  // programRuns_ as each row was taken
    int rowsTaken_ = 0;                                    // rows taken at programRuns_
    void Coast() noexcept;
    int coastFrom_ = -1;  // the first row passed over while coasting, or -1
    bool cursorMetBeforeCoasting_ = false;
    // The last one handed to the host: a block shows the screen only if it
    // changed since, and what blinks while the program waits is its text.
    Frame presented_;
};

}  // namespace pc
