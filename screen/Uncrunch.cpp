/*
 * Decodes a crunched image into character and attribute pairs. One pass over the source keeps a
 * current attribute, an output offset and the start of the row; colour codes change only the
 * attribute, the others write cells or move the offset.
 */
#include "screen/Uncrunch.h"

#include <cstddef>

#include "screen/CrunchCodes.h"

namespace {

constexpr std::size_t kRowBytes = 160;

using namespace crunch;

// Positions are kept as byte offsets into the target: the output may run past
// its end, where nothing is written and no pointer may go.
void FillCells(std::span<std::uint8_t> target, std::size_t& output, std::size_t count,
               std::uint8_t character, std::uint8_t attribute) {
    // The offset advances even when nothing is written, so later positions stay right. Each byte
    // has its own check because a target of odd size ends in mid-cell.
    for (std::size_t i = 0; i < count; ++i, output += 2) {
        if (output < target.size()) target[output] = character;
        if (output + 1 < target.size()) target[output + 1] = attribute;
    }
}

}  // namespace

void UncrunchImage(const std::uint8_t* source, std::span<std::uint8_t> target, std::uint16_t length) {
    std::uint8_t attribute = 0;
    std::size_t output = 0;
    std::size_t lineStart = 0;
    const std::uint8_t* const end = source + length;

    while (source != end) {
        const std::uint8_t code = *source++;
        const std::size_t operands = std::size_t(end - source);
        if (code <= kLastForeground) {
            attribute = std::uint8_t((attribute & 0xF0) | code);
        } else if (code <= kLastBackground) {
            // Code 14h turns attribute 07h into 47h; the blink bit survives.
            attribute = std::uint8_t((attribute & 0x8F) | ((code - 0x10) << 4));
        } else if (code == kNewRow) {
            // Counts from the row's start, not from the output: a row left at byte 40 still
            // continues at 160.
            lineStart += kRowBytes;
            output = lineStart;
        } else if (code == kBlankRun) {
            // A run cut short by the end of the source stops the decoding before its operands are
            // read.
            if (operands < 1) return;
            FillCells(target, output, std::size_t(source[0]) + 1, ' ', attribute);
            source += 1;
        } else if (code == kCharacterRun) {
            if (operands < 2) return;
            // Draws characters below 20h too, which as plain codes would be commands.
            FillCells(target, output, std::size_t(source[0]) + 1, source[1], attribute);
            source += 2;
        } else if (code == kBlinkToggle) {
            attribute ^= 0x80;
        } else if (code >= kFirstLiteral) {
            // Codes 1Ch to 1Fh match no branch and are skipped.
            FillCells(target, output, 1, code, attribute);
        }
    }
}
