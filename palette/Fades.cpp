/*
 * Fades by reading each DAC entry, moving its components one step and writing it back, once per
 * retrace. No progress is kept between calls: a fade starts from whatever the DAC holds.
 */
#include "palette/Fades.h"

#include "palette/Dac.h"
#include "screen/Console.h"

namespace {

// A six-bit component is at most 63, so 63 steps reach either end and the last changes nothing.
constexpr int kFadeSteps = 64;

void StepDown(std::uint8_t& component) {
    if (component > 0) --component;
}

void StepUpTowards(std::uint8_t& component, std::uint8_t target) {
    if (component < target) ++component;
}

}  // namespace

void FadeOut() {
    for (int step = 1; step <= kFadeSteps; ++step) {
        WaitVerticalRetrace();
        for (int index = 1; index <= 255; ++index) {
            std::uint8_t red, green, blue;
            ReadDacEntry(std::uint8_t(index), red, green, blue);
            StepDown(red);
            StepDown(green);
            StepDown(blue);
            WriteDacEntry(std::uint8_t(index), red, green, blue);
        }
    }
}

void FadeIn() {
    for (int step = 1; step <= kFadeSteps; ++step) {
        // The delay comes before the retrace wait, so the writes still begin at a retrace.
        DelayMs(25);
        WaitVerticalRetrace();
        for (int index = 0; index <= 255; ++index) {
            std::uint8_t red, green, blue;
            ReadDacEntry(std::uint8_t(index), red, green, blue);
            const PaletteEntry& target = SavedPalette[index];
            StepUpTowards(red, target.red);
            StepUpTowards(green, target.green);
            StepUpTowards(blue, target.blue);
            WriteDacEntry(std::uint8_t(index), red, green, blue);
        }
    }
}
