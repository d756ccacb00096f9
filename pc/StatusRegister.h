#pragma once

#include <algorithm>
#include <cstdint>

#include "pc/StatusSpan.h"
#include "pc/VirtualTime.h"

namespace pc {

inline constexpr std::uint16_t kStatusPort = 0x3DA;

// The VGA's input status register (3DAh) and the fast-forward of a poll on it.
// Its handlers take the machine's clock and its next event: a read costs the
// time of a bus cycle, and none runs into an event, which the machine has to
// run first (they answer kEventDue and leave the clock alone).
//
// A read that finds the status as the read just before did, with nothing in
// between, is taken for a poll: the program reads on until the value changes.
// Nothing else can happen before the next change or event, so this read is
// taken on to the last one the program would make before then, and the next
// lands when it would have. A program that does anything else instead finds
// the clock where this read left it, read by read (EndPoll, which the
// machine's gate calls for every other access). Only one that counts the reads
// which find the status unchanged could tell.
//
// No span of the status lasts 2^32 ticks: the reads are counted in 32 bits,
// which WebAssembly divides a good deal faster.
class StatusRegister {
public:
    static constexpr int kEventDue = -2;

    StatusRegister() : span_(StatusSpanAt(0)) {}

    // The time as the program has it, of the clock at `clock`: while a poll
    // is taken on, the clock stands later than the program's last read ended
    // read by read.
    Ticks ProgramTime(Ticks clock) const noexcept { return takenFrom_ != kNoPoll ? takenFrom_ : clock; }

    // The machine's next event moved: reads are quiet until it comes or the
    // status changes.
    void NoteNextEvent(const Ticks& nextEvent) noexcept { quietUntil_ = std::min(span_.until, nextEvent); }

    // Anything the program does but read this register ends a poll; a read
    // taken on to the poll's end goes back to where it ended read by read. A
    // read taken on (takenFrom_) always ends a poll (pollEnd_).
    void EndPoll(Ticks& now) noexcept {
        if (pollEnd_ == kNoPoll) [[likely]]
            return;
        if (takenFrom_ != kNoPoll) now = takenFrom_;
        takenFrom_ = pollEnd_ = kNoPoll;
    }

    [[gnu::always_inline]] int ReadQuickly(Ticks& now, const Ticks& nextEvent) noexcept {
        Ticks at = now + kPortReadCost;
        if (at < quietUntil_) {
            if (now == pollEnd_) {
                takenFrom_ = at;
                at = LastPollReadBeforeAChange(at);
            }
            now = pollEnd_ = at;
            return span_.value;
        }
        takenFrom_ = kNoPoll;  // the poll went on: its last read stands
        if (at >= nextEvent) return kEventDue;
        now = at;
        return ReadAt(now, nextEvent);
    }

    // The read that ends at `now`, the events up to it run.
    [[gnu::always_inline]] int ReadAt(const Ticks& now, const Ticks& nextEvent) noexcept {
        if (now >= span_.until) {
            StepStatusSpan(span_);
            if (now >= span_.until) Find(now);
            quietUntil_ = std::min(span_.until, nextEvent);
        }
        pollEnd_ = now;
        return span_.value;
    }

    // The common poll, as far as the register makes it on its own: the bits
    // wanted show in this span of the status or the next, with no event
    // before. Otherwise it does nothing and answers kEventDue.
    [[gnu::always_inline]] int PollQuickly(Ticks& now, const Ticks& nextEvent, std::uint8_t mask, std::uint8_t want) noexcept {
        if (takenFrom_ != kNoPoll) return kEventDue;
        const Ticks at = now + kPortReadCost;
        if (at >= quietUntil_) return kEventDue;  // a change or an event comes first
        if ((span_.value & mask) == want) {
            now = pollEnd_ = at;
            return span_.value;
        }
        const Ticks start = span_.until;
        int index = span_.index + 1;
        Ticks frameStart = span_.frameStart;
        if (index == kStatusSpansPerFrame) {
            index = 0;
            frameStart += kTicksPerFrame;
        }
        const status_span::Shape& shape = status_span::kFrame[index];
        if ((shape.value & mask) != want) return kEventDue;
        const Ticks firstRead = FirstReadFrom(at, start);
        if (firstRead >= nextEvent) return kEventDue;
        now = pollEnd_ = firstRead;
        span_.frameStart = frameStart;
        span_.index = index;
        span_.until = frameStart + shape.end;
        span_.value = shape.value;
        quietUntil_ = std::min(span_.until, nextEvent);
        return span_.value;
    }

    // Polls one after the other, as far as the register makes them on its
    // own: `left` of them, the next wanting the bits under `mask` set when
    // `left` is odd and clear when it is even. Polls for the turns of the
    // display-disabled bit over the visible lines each find the next span,
    // so the last of them lands on the first read in the span it ends in, as
    // far as the next event allows: a count of scan lines is a step, not 800
    // polls a frame. Counts down `left` by the polls made, and answers the
    // last read when all were; kEventDue when any is left to the machine.
    [[gnu::always_inline]] int PollSeriesQuickly(Ticks& now, const Ticks& nextEvent, std::uint8_t mask,
                                                 int& left) noexcept {
        if (takenFrom_ != kNoPoll || mask != status_span::kDisplayDisabledBit ||
            span_.index >= status_span::kLastVisibleSpan)
            return kEventDue;
        const Ticks firstRead = now + kPortReadCost;
        if (firstRead >= quietUntil_) return kEventDue;
        const std::uint8_t want = (left & 1) ? mask : 0;
        const int first = (span_.value & mask) == want ? span_.index : span_.index + 1;
        const Ticks lastRead = firstRead + (nextEvent - 1 - firstRead) / kPortReadCost * kPortReadCost;
        const int last = std::min(first + left - 1, status_span::VisibleSpanAt(lastRead - span_.frameStart));
        if (last < first) return kEventDue;
        const Ticks frameStart = span_.frameStart;
        now = pollEnd_ = last == span_.index
                             ? firstRead
                             : FirstReadFrom(firstRead, frameStart + status_span::SpanStartOffset(last));
        span_.index = last;
        span_.until = frameStart + status_span::kFrame[last].end;
        span_.value = status_span::kFrame[last].value;
        quietUntil_ = std::min(span_.until, nextEvent);
        left -= last - first + 1;
        return left == 0 ? span_.value : kEventDue;
    }

    // Reads on until the bits under `mask` read `want`, and answers the read
    // that found them so; or stops at the last read before the next event and
    // answers kEventDue, the read that meets the event left to the machine.
    // The reads between two changes of the status all find the same, so this
    // costs a step for each change of what it looks for.
    [[gnu::always_inline]] int PollUntilEvent(Ticks& now, const Ticks& nextEvent, std::uint8_t mask,
                                              std::uint8_t want) noexcept {
        const Ticks at = now + kPortReadCost;
        if (at >= nextEvent) [[unlikely]]
            return kEventDue;
        now = at;
        if (now >= span_.until) {
            StepStatusSpan(span_);
            if (now >= span_.until) Find(now);
        }
        if ((span_.value & mask) == want) return FoundInPoll(now, nextEvent);
        // The reads until a span with the bits wanted begins find none: on to
        // the first read in it, unless an event falls due first; then to the
        // last read before the event.
        // Field by field: a copy of the span whole would be stored in parts
        // and loaded at once, which the processor cannot forward.
        int index = span_.index;
        Ticks frameStart = span_.frameStart;
        for (Ticks start = span_.until; start < nextEvent;) {
            if (++index == kStatusSpansPerFrame) {
                index = 0;
                frameStart += kTicksPerFrame;
            }
            const status_span::Shape& shape = status_span::kFrame[index];
            const Ticks until = frameStart + shape.end;
            if ((shape.value & mask) == want) {
                const Ticks firstRead = FirstReadFrom(now, start);
                if (firstRead >= nextEvent) break;
                now = firstRead;
                span_.frameStart = frameStart;
                span_.index = index;
                span_.until = until;
                span_.value = shape.value;
                return FoundInPoll(now, nextEvent);
            }
            start = until;
        }
        now += (nextEvent - 1 - now) / kPortReadCost * kPortReadCost;
        return kEventDue;
    }

private:
    static constexpr Ticks kNoPoll = -1;

    // Of reads one after the other from `at` on, the first at or after
    // `start`, which is less than a frame later.
    static Ticks FirstReadFrom(Ticks at, Ticks start) noexcept {
        const auto reads = (std::uint32_t(start - at) + std::uint32_t(kPortReadCost - 1)) / std::uint32_t(kPortReadCost);
        return at + Ticks(reads) * kPortReadCost;
    }
    Ticks LastPollReadBeforeAChange(Ticks at) const noexcept {
        const auto reads = std::uint32_t(quietUntil_ - 1 - at) / std::uint32_t(kPortReadCost);
        return at + Ticks(reads) * kPortReadCost;
    }
    int FoundInPoll(Ticks now, const Ticks& nextEvent) noexcept {
        quietUntil_ = std::min(span_.until, nextEvent);
        pollEnd_ = now;
        return span_.value;
    }
    // A long way on since the last read: found afresh, out of the way of the
    // common step to the next span.
    [[gnu::noinline]] void Find(Ticks now) noexcept;

    // The status only changes twice a scan line: it is kept until then.
    StatusSpan span_;
    Ticks quietUntil_ = 0;         // the status holds and no event falls due before this
    Ticks pollEnd_ = kNoPoll;      // when the read of a poll that may go on ended
    Ticks takenFrom_ = kNoPoll;    // and when it would have ended, read by read
};

}  // namespace pc
