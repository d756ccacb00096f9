#include "palette/Credits.h"

#include "content/CreditsText.h"
#include "palette/Dac.h"
#include "pc/Interrupts.h"
#include "pc/Ports.h"
#include "screen/Console.h"

namespace {

constexpr std::uint8_t kBarEntry = 1;  // text colour 1 shows through it
constexpr int kBands = 20;
constexpr int kLinesPerBand = 16;
constexpr std::uint8_t kBrightest = 63;

void WaitForLinesDrawn(int lines) { pc::PollPortPulses(kInputStatusPort, kDisplayDisabledBit, lines); }

void WriteCredits() {
    for (const ShortText& row : CreditsText) {
        if (!row.Empty()) WriteText(row);
        WriteLineEnd();
    }
}

}  // namespace

void AdvanceRasterBars(RasterBarTable& bars) {
    if (bars[0] < kBrightest) ++bars[0];
    for (int i = int(bars.size()) - 2; i >= 0; --i) bars[i + 1] = bars[i];
}

void PaintRasterBars(const RasterBarTable& bars) {
    // The scan lines are counted by polling; an interrupt in between would
    // make the count miss a line and the bands slip.
    pc::DisableInterrupts();
    WaitVerticalRetrace();
    for (int band = 0; band < kBands; ++band) {
        // Index, red and green go out early; only the blue write, which
        // commits the colour, has to land in the horizontal blank.
        pc::PortOut(kDacWriteIndexPort, kBarEntry);
        pc::PortOut(kDacDataPort, bars[band * 3]);
        pc::PortOut(kDacDataPort, bars[band * 3 + 1]);
        WaitForLinesDrawn(kLinesPerBand);
        pc::PortOut(kDacDataPort, bars[band * 3 + 2]);
    }
    pc::EnableInterrupts();
}

void ShowCredits() {
    SetTextMode(3);
    RasterBarTable RasterBars{};
    PaintRasterBars(RasterBars);
    SetTextColour(1);
    WriteCredits();
    do {
        AdvanceRasterBars(RasterBars);
        PaintRasterBars(RasterBars);
    } while (!KeyWaiting());
    SetTextMode(LastTextMode);
}
