// How long turning one frame into the 720x400 picture takes: a credits frame
// from a real run (bands changing colour on 20 scan lines) and a screen full
// of text in mixed colours with the cursor on.
#include <chrono>
#include <cstdio>

#include "host/headless/HeadlessHost.h"
#include "host/pixels/Picture.h"
#include "palette/Credits.h"
#include "pc/Machine.h"
#include "pc/Vga.h"
#include "screen/Console.h"

namespace {

pc::Frame CreditsFrame() {
    headless::HeadlessHost host({headless::ScriptEvent{pc::Milliseconds(1000), {pc::CharacterKey('x'), false}}});
    pc::Machine machine(host, host.Disk());
    pc::MachineScope scope(machine);
    machine.Advance(0);
    InitConsole();
    ShowCredits();
    return host.Frames()[host.Frames().size() / 2];
}

pc::Frame FullScreenFrame() {
    pc::Frame frame;
    for (int cell = 0; cell < pc::kScreenColumns * pc::kScreenRows; ++cell) {
        frame.text[std::size_t(cell) * 2] = std::uint8_t(cell * 7);
        frame.text[std::size_t(cell) * 2 + 1] = std::uint8_t(cell * 13);
    }
    frame.rowColours.fill(pc::Vga().TextColours());
    frame.cursorRow = 12;
    frame.cursorColumn = 40;
    return frame;
}

double MicrosecondsPerFrame(const pc::Frame& frame) {
    constexpr int kFrames = 2000;
    pixels::Picture picture;
    pixels::DrawFrame(frame, picture);  // warm up
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t sum = 0;
    for (int i = 0; i < kFrames; ++i) {
        pixels::DrawFrame(frame, picture);
        sum += picture.pixels[std::size_t(i) % picture.pixels.size()];
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (sum == 1) std::printf(" ");  // keeps the pictures from being optimised away
    return seconds * 1e6 / kFrames;
}

}  // namespace

int main() {
    const pc::Frame credits = CreditsFrame();
    const pc::Frame full = FullScreenFrame();
    const double creditsUs = MicrosecondsPerFrame(credits);
    const double fullUs = MicrosecondsPerFrame(full);
    std::printf("credits frame (%zu colour changes): %.1f us per frame\n", credits.colourChanges.size(),
                creditsUs);
    std::printf("full screen of text:               %.1f us per frame\n", fullUs);
    std::printf("CPU share at 70.09 frames a second: %.2f %% of one core (full screen)\n",
                fullUs * 70.0866 / 1e4);
    return 0;
}
