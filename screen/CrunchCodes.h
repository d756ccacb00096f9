#pragma once

#include <cstdint>

// The byte codes of a crunched screen image, shared by the decoder and the
// encoder that makes the stored logo.
namespace crunch {
enum : std::uint8_t {
    kFirstForeground = 0x00,
    kLastForeground = 0x0F,
    kFirstBackground = 0x10,
    kLastBackground = 0x17,
    kNewRow = 0x18,
    kBlankRun = 0x19,      // n: n + 1 blanks
    kCharacterRun = 0x1A,  // n, c: n + 1 cells of c
    kBlinkToggle = 0x1B,
    kFirstLiteral = 0x20,
};
}  // namespace crunch
