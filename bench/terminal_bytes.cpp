// Bytes the terminal renderer sends per frame, against the budgets: a fade
// step of about 1,500 drawn cells, raster-bar frames, an unchanged frame, a
// full repaint; and the host time it takes to render a frame.
#include <chrono>
#include <cstdio>
#include <string>

#include "host/terminal/FrameRenderer.h"
#include "tools/ScreenModels.h"

using terminal::ColourDepth;
using terminal::FrameRenderer;

namespace {

int DrawnCells(const pc::Frame& frame) {
    int drawn = 0;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell)
        drawn += (frame.text[cell * 2 + 1] & 0x70) != 0 ||
                 (frame.text[cell * 2] != ' ' && frame.text[cell * 2] != 0);
    return drawn;
}

void Fade(ColourDepth depth, const char* name, int steps) {
    const pc::Frame menu = screen_models::MenuScreen();
    FrameRenderer renderer(depth);
    renderer.Render(menu);
    std::size_t total = 0, most = 0, least = SIZE_MAX;
    for (int step = 1; step <= steps; ++step) {
        const std::size_t bytes = renderer.Render(screen_models::Faded(menu, step, steps)).size();
        total += bytes;
        most = std::max(most, bytes);
        least = std::min(least, bytes);
    }
    std::printf("fade out, %2d steps, %-7s avg %5zu  max %5zu  min %5zu B/step  (whole fade %zu B)\n",
                steps, name, total / steps, most, least, total);
}

}  // namespace

int main() {
    const pc::Frame menu = screen_models::MenuScreen();
    std::printf("model screen: %d drawn cells of 2000\n\n", DrawnCells(menu));

    FrameRenderer renderer(ColourDepth::TrueColour);
    const std::size_t first = renderer.Render(menu).size();
    const std::size_t unchanged = renderer.Render(menu).size();
    const std::size_t fadeStep = renderer.Render(screen_models::Faded(menu, 1, 32)).size();
    renderer.Render(menu);
    const std::size_t bars1 = renderer.Render(screen_models::RasterBars(menu, 1)).size();
    const std::size_t bars2 = renderer.Render(screen_models::RasterBars(menu, 2)).size();
    pc::Frame oneCell = menu;
    screen_models::Put(oneCell, 12, 40, 'X', 0x1C);
    renderer.Render(menu);
    const std::size_t one = renderer.Render(oneCell).size();

    FrameRenderer palette(ColourDepth::Palette256);
    palette.Render(menu);
    std::size_t worst256 = 0;
    for (int step = 1; step <= 32; ++step)
        worst256 = std::max(worst256, palette.Render(screen_models::Faded(menu, step, 32)).size());

    std::printf("                                  bytes   budget\n");
    std::printf("first frame (full repaint)       %6zu   4100\n", first);
    std::printf("unchanged frame                  %6zu      0\n", unchanged);
    std::printf("fade step 1/32, 24-bit           %6zu   3300\n", fadeStep);
    std::printf("raster-bar frame A, 24-bit       %6zu   1850\n", bars1);
    std::printf("raster-bar frame B, 24-bit       %6zu   1850\n", bars2);
    std::printf("one changed cell                 %6zu\n", one);
    std::printf("fade, 256 colours, worst step    %6zu   2600\n\n", worst256);
    Fade(ColourDepth::TrueColour, "24-bit", 32);
    Fade(ColourDepth::TrueColour, "24-bit", 64);
    Fade(ColourDepth::Palette256, "256", 32);

    // Rendering cost: alternate two fade steps so that every frame has work.
    constexpr int kFrames = 20000;
    const pc::Frame a = screen_models::Faded(menu, 3, 32), b = screen_models::Faded(menu, 4, 32);
    for (ColourDepth depth : {ColourDepth::TrueColour, ColourDepth::Palette256}) {
        FrameRenderer timed(depth);
        std::size_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) sink += timed.Render(i % 2 ? a : b).size();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("\nrender time per fade frame, %s: %.1f us (%zu B per frame)",
                    depth == ColourDepth::TrueColour ? "24-bit" : "256", us / kFrames, sink / kFrames);
    }
    std::printf("\n");
    return 0;
}
