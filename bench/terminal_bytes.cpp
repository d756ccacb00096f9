// Bytes the terminal renderer sends per frame, against the budgets: a fade
// step of about 1,500 drawn cells, raster-bar frames, an unchanged frame, a
// full repaint, at each colour depth; the program's own logo fade and credits
// as its frames come; and the host time it takes to render a frame.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/ProgramSequence.h"
#include "app/ProgramState.h"
#include "host/headless/HeadlessHost.h"
#include "host/terminal/FrameRenderer.h"
#include "tests/support/LoopedRenderer.h"
#include "palette/Credits.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "pc/Machine.h"
#include "screen/Console.h"
#include "tools/ScreenModels.h"

using terminal::ColourDepth;
using FrameRenderer = LoopedRenderer;

namespace {

// Counts the cells that show something. The mask 0x70 takes the background bits of the attribute,
// so a space with attribute 0x17 counts and one with 0x07 does not; bit 0x80 alone does not make a
// blank cell count. Character 0 is treated as blank like the space.
int DrawnCells(const pc::Frame& frame) {
    int drawn = 0;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell)
        drawn += (frame.text[cell * 2 + 1] & 0x70) != 0 ||
                 (frame.text[cell * 2] != ' ' && frame.text[cell * 2] != 0);
    return drawn;
}

// The depths that Scene and the timing loop at the end of main go through, in the order their
// results are printed.
constexpr ColourDepth kDepths[] = {ColourDepth::TrueColour, ColourDepth::Palette256,
                                   ColourDepth::LinuxConsole};

// The frames one scene of the program shows, from a fresh machine; `keyAtMs`
// is when a key arrives, for scenes that wait for one.
std::vector<pc::Frame> FramesOf(void (*scene)(), double keyAtMs) {
    // The key time is virtual time, so 3000 becomes three seconds on the machine's clock however
    // fast the host runs.
    const pc::Ticks at = pc::Ticks(keyAtMs * pc::kTicksPerMillisecond);
    headless::HeadlessHost host(std::vector<headless::ScriptEvent>{{at, {pc::CharacterKey('x'), false}}});
    pc::Machine machine(host, host.Disk());
    // The scene takes no machine as an argument, so the scope has to be in place before the reset,
    // the console setup and the scene itself run.
    pc::MachineScope scope(machine);
    machine.Advance(0);
    ResetProgramState();
    InitConsole();
    scene();
    return host.Frames();
}

// Every frame after the first through one renderer: the average and the most per frame.
void Scene(const char* name, const std::vector<pc::Frame>& frames) {
    for (ColourDepth depth : kDepths) {
        FrameRenderer renderer(depth);
        // The first frame has nothing before it to differ from, so its full repaint is sent but
        // left out of the totals. The list must hold at least one frame, as front() needs one.
        renderer.Render(frames.front());
        std::size_t total = 0, most = 0;
        for (std::size_t i = 1; i < frames.size(); ++i) {
            const std::size_t bytes = renderer.Render(frames[i]).size();
            total += bytes;
            most = std::max(most, bytes);
        }
        // At least 1, so that a scene with a single frame prints an average of 0 instead of
        // dividing by zero; the frame count printed is still the true one, 0.
        const std::size_t count = std::max<std::size_t>(frames.size() - 1, 1);
        std::printf("%-24s %-7s %4zu frames  avg %5zu  max %5zu B/frame\n", name, terminal::ColourDepthName(depth).data(),
                    frames.size() - 1, total / count, most);
    }
}

// Measures a whole fade to black from the menu screen. Each step is rendered against the one
// before it, as in a real fade, so doubling the steps from 32 to 64 shows what a finer fade costs
// in total. The step count must be above zero, because the average divides by it.
void Fade(ColourDepth depth, const char* name, int steps) {
    const pc::Frame menu = screen_models::MenuScreen();
    FrameRenderer renderer(depth);
    renderer.Render(menu);
    // The smallest size starts at the largest possible value, so the first step always replaces
    // it.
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

    // One renderer serves all the 24-bit figures below, and each size depends on the frame
    // rendered just before it. Moving or removing a Render call therefore changes the figures that
    // follow.
    FrameRenderer renderer(ColourDepth::TrueColour);
    const std::size_t first = renderer.Render(menu).size();
    const std::size_t unchanged = renderer.Render(menu).size();
    const std::size_t fadeStep = renderer.Render(screen_models::Faded(menu, 1, 32)).size();
    // Back to the plain menu, its size not counted, so that the first raster-bar frame is measured
    // against the menu and not against the faded step.
    renderer.Render(menu);
    const std::size_t bars1 = renderer.Render(screen_models::RasterBars(menu, 1)).size();
    // Measured against the first raster-bar frame, which is the cost of going from one bar frame
    // to the next.
    const std::size_t bars2 = renderer.Render(screen_models::RasterBars(menu, 2)).size();
    pc::Frame oneCell = menu;
    screen_models::Put(oneCell, 12, 40, 'X', 0x1C);
    // The menu again, so that the next frame differs from it by no more than the one cell put into
    // the copy.
    renderer.Render(menu);
    const std::size_t one = renderer.Render(oneCell).size();

    FrameRenderer palette(ColourDepth::Palette256);
    palette.Render(menu);
    // The largest of 32 steps in a row, the first measured against the menu and each later one
    // against the step before.
    std::size_t worst256 = 0;
    for (int step = 1; step <= 32; ++step)
        worst256 = std::max(worst256, palette.Render(screen_models::Faded(menu, step, 32)).size());

    // The budgets are only text printed beside the figures: nothing here compares the two, and the
    // exit status is 0 whatever the sizes are.
    std::printf("                                  bytes   budget\n");
    std::printf("first frame (full repaint)       %6zu   4100\n", first);
    std::printf("unchanged frame                  %6zu      0\n", unchanged);
    std::printf("fade step 1/32, 24-bit           %6zu   3300\n", fadeStep);
    std::printf("raster-bar frame A, 24-bit       %6zu   1850\n", bars1);
    std::printf("raster-bar frame B, 24-bit       %6zu   1850\n", bars2);
    std::printf("one changed cell                 %6zu\n", one);
    std::printf("fade, 256 colours, worst step    %6zu   2600\n", worst256);

    // The Linux console: a fade changes its palette, not the cells.
    FrameRenderer console(ColourDepth::LinuxConsole);
    const std::size_t consoleFirst = console.Render(menu).size();
    const std::size_t consoleUnchanged = console.Render(menu).size();
    const std::size_t consoleFade = console.Render(screen_models::Faded(menu, 1, 32)).size();
    // The menu is restored here for the same reason as in the 24-bit series.
    console.Render(menu);
    const std::size_t consoleBars1 = console.Render(screen_models::RasterBars(menu, 1)).size();
    const std::size_t consoleBars2 = console.Render(screen_models::RasterBars(menu, 2)).size();
    std::printf("first frame, Linux console       %6zu   4100\n", consoleFirst);
    std::printf("unchanged frame, Linux console   %6zu      0\n", consoleUnchanged);
    std::printf("fade step 1/32, Linux console    %6zu    260\n", consoleFade);
    std::printf("raster-bar frame A, Linux console%6zu   1850\n", consoleBars1);
    std::printf("raster-bar frame B, Linux console%6zu   1850\n\n", consoleBars2);
    Fade(ColourDepth::TrueColour, "24-bit", 32);
    Fade(ColourDepth::TrueColour, "24-bit", 64);
    Fade(ColourDepth::Palette256, "256", 32);
    Fade(ColourDepth::LinuxConsole, "linux", 32);
    Fade(ColourDepth::LinuxConsole, "linux", 64);

    std::printf("\nthe program's own frames:\n");
    Scene("logo fade-in", FramesOf(ShowLogo, 0));
    // A lambda without captures converts to the plain function pointer that FramesOf takes. The
    // key at 3000 ms is what ends the credits.
    Scene("credits, 3 s", FramesOf([] { ShowCredits(); }, 3000));

    // Rendering cost: alternate two fade steps so that every frame has work.
    constexpr int kFrames = 20000;
    const pc::Frame a = screen_models::Faded(menu, 3, 32), b = screen_models::Faded(menu, 4, 32);
    for (ColourDepth depth : kDepths) {
        FrameRenderer timed(depth);
        std::size_t sink = 0;
        const auto start = std::chrono::steady_clock::now();
        // Even turns render step 4 and odd turns step 3, so no frame equals the one before it. The
        // very first is a full repaint, which hardly weighs among 20000. Adding up the sizes also
        // gives the average printed below.
        for (int i = 0; i < kFrames; ++i) sink += timed.Render(i % 2 ? a : b).size();
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("\nrender time per fade frame, %s: %.1f us (%zu B per frame)", terminal::ColourDepthName(depth).data(),
                    us / kFrames, sink / kFrames);
    }
    std::printf("\n");
    return 0;
}
