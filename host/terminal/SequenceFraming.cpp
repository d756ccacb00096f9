/*
 * Finds where a sequence ends by stepping a phase through its bytes. The caller holds the phase,
 * so one sequence can be followed across several reads.
 */
#include "host/terminal/SequenceFraming.h"

namespace terminal {

namespace {

using Phase = SequencePhase;

bool InRange(char c, int low, int high) {
    const int value = static_cast<unsigned char>(c);
    return value >= low && value <= high;
}

enum class Step { More, Final, BrokenOff };

Step StepOf(Phase& phase, char c) {
    if (phase == Phase::SingleShift) {
        if (InRange(c, '0', '9') || c == ';') return Step::More;
        return InRange(c, 0x40, 0x7E) ? Step::Final : Step::BrokenOff;
    }
    const bool parameter = InRange(c, 0x30, 0x3F), intermediate = InRange(c, 0x20, 0x2F);
    // The first byte only picks the phase, then is judged like the rest: it may already be the
    // final one.
    if (phase == Phase::ControlStart)
        phase = InRange(c, 0x3C, 0x3F) ? Phase::PrivateParameters : Phase::Parameters;
    // ESC [ 2 $ ends here, but in ESC [ ? 2 $ p the $ is an intermediate and p ends it.
    if (phase == Phase::Parameters && c == '$') return Step::Final;  // rxvt's Shift suffix
    if (phase == Phase::Parameters || phase == Phase::PrivateParameters) {
        if (intermediate) phase = Phase::Intermediates;
    } else if (phase == Phase::Intermediates && parameter) {
        phase = Phase::Malformed;
    }
    if (parameter || intermediate) return Step::More;
    return InRange(c, 0x40, 0x7E) ? Step::Final : Step::BrokenOff;
}

}  // namespace

Framing FrameSequence(SequencePhase& phase, std::string_view in, std::size_t from) {
    constexpr char kEsc = '\x1b';
    for (std::size_t i = from; i < in.size(); ++i) {
        if (phase == Phase::String) {
            if (in[i] == '\a') return {true, true, i + 1};
            if (in[i] != kEsc) continue;
            // An Escape last in the input is not counted, so it must be passed in again with the
            // byte after it.
            if (i + 1 == in.size()) return {false, false, i};  // ST, or the start of what follows
            return in[i + 1] == '\\' ? Framing{true, true, i + 2} : Framing{true, false, i};
        }
        const Step next = StepOf(phase, in[i]);
        if (next == Step::Final) return {true, true, i + 1};
        // The breaking byte stays outside the length: ESC [ 1 and a newline give 3.
        if (next == Step::BrokenOff) return {true, false, i};
    }
    return {false, false, in.size()};
}

}  // namespace terminal
