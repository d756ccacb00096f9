#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Where the sequences that can run long end, one byte at a time, so that a
// sequence let go for its length is followed to the very end it would have
// had if kept whole. A control sequence runs to its final byte, as ECMA-48 has
// it, even with a parameter byte after an intermediate; a byte that belongs to
// no control sequence (a control character, DEL, a byte above 0x7E) breaks it
// off and is decoded on its own.
namespace terminal {

// How far into a sequence the framing has got.
enum class SequencePhase : std::uint8_t {
    ControlStart,       // just after CSI
    Parameters,
    PrivateParameters,  // after a leading < = > or ?
    Intermediates,
    Malformed,          // a parameter byte after an intermediate: on to a final byte
    SingleShift,        // the parameters of an SS3
    String,             // OSC, DCS, APC or PM, up to BEL or ST
};

struct Framing {
    bool ended = false;
    bool withFinal = false;  // ended by its final byte, not broken off
    std::size_t length = 0;  // if ended, its length; if not, how far it was followed
};

// Follows a sequence in `in` from `from` on, `phase` being where it stood
// there; leaves `phase` where it stands at the end.
Framing FrameSequence(SequencePhase& phase, std::string_view in, std::size_t from);

}  // namespace terminal
