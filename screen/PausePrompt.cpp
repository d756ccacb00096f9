#include "screen/PausePrompt.h"

#include <array>

#include "screen/Console.h"
#include "screen/ShadedText.h"

namespace {

// The nine window cells in the order the word travels, as offsets from the
// frame's first cell: out of the big window on the right, through the right
// window, the left one, and back into the big window.
constexpr std::array<int, 9> kMarqueePath = {5, 6, 7, 8, 9, 10, 11, 15, 1};

// What one step writes, in order: a blank on the cell just left, then the
// letters of the word.
constexpr std::array<std::uint8_t, 6> kStepWrites = {' ', 'P', 'A', 'U', 'S', 'E'};

// Where a step pauses for 75 ms: once before its first write (the first step
// only), and after each write whose flag is set. The uneven pattern is the
// marquee's rhythm; one pass of nine steps holds 48 pauses.
struct MarqueeStep {
    bool pauseFirst;
    std::array<bool, 6> pauseAfter;  // blank, P, A, U, S, E
};

constexpr std::array<MarqueeStep, 9> kMarqueeSteps = {{
    {true, {true, true, true, true, true, false}},
    {false, {true, true, true, true, true, true}},
    {false, {true, true, true, true, true, true}},
    {false, {true, true, true, true, false, true}},
    {false, {true, true, true, true, false, true}},
    {false, {true, true, true, true, true, true}},
    {false, {true, true, true, true, true, false}},
    {false, {true, true, true, true, true, false}},
    {false, {true, true, true, true, false, false}},
}};

constexpr unsigned kMarqueePauseMs = 75;

void DrawFrame(std::uint8_t column, std::uint8_t row) {
    MoveCursor(column, row);
    SetColours(colour::DarkGrey, colour::Black);
    WriteText("[ ");
    SetColours(colour::LightGrey, colour::Black);
    WriteText("] [ ");
    SetColours(colour::White, colour::Black);
    WriteText("      ");
    SetColours(colour::LightGrey, colour::Black);
    WriteText("] [ ");
    SetColours(colour::DarkGrey, colour::Black);
    WriteChar(']');
}

}  // namespace

void ShowPausePrompt(std::uint8_t column, std::uint8_t row) {
    SetCursorShape(kHiddenCursor);
    DrawFrame(column, row);
    SetColours(colour::White, colour::Black);

    int nextOffset = 17;  // the cell after the frame's last one
    for (;;) {
        for (std::size_t step = 0; step < kMarqueeSteps.size(); ++step) {
            const MarqueeStep& rhythm = kMarqueeSteps[step];
            if (rhythm.pauseFirst) DelayMs(kMarqueePauseMs);
            // Step k blanks path position k-1 and spells the word from position k on.
            for (std::size_t write = 0; write < kStepWrites.size(); ++write) {
                const int offset = kMarqueePath[(step + write) % kMarqueePath.size()];
                if (offset != nextOffset) MoveCursor(column + offset, row);
                WriteChar(kStepWrites[write]);
                nextOffset = offset + 1;
                if (rhythm.pauseAfter[write]) DelayMs(kMarqueePauseMs);
            }
            if (step > 0 && KeyWaiting()) return;
        }
    }
}
