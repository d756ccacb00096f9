// The changed scan lines of two frames: random frames and random changes to
// them (text, attributes with blinking, the cursor, the frame number, colours
// as a row begins and at scan lines inside it). Drawing only the changed lines
// of the second frame onto the picture of the first must give the picture of
// the second, pixel for pixel, each way round.
//
// The input's bytes are operations, each with operands from the bytes after
// it; the second frame takes them from a copy of the first, which itself takes
// a few colour changes of its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "pc/Vga.h"

namespace {

// Changes at scan lines are kept in beam order, as the PC records them.
void AddColourChange(pc::Frame& frame, fuzz::Input& input) {
    pc::ColourChange change;
    change.line = int(input.Word() % (pixels::Picture::kHeight + 8));
    change.colour = std::uint8_t(input.Byte() & 15);
    change.rgb = {input.Byte(), input.Byte(), input.Byte()};
    const auto at = std::upper_bound(frame.colourChanges.begin(), frame.colourChanges.end(), change.line,
                                     [](int line, const pc::ColourChange& c) { return line < c.line; });
    frame.colourChanges.insert(at, change);
}

void Change(pc::Frame& frame, fuzz::Input& input) {
    switch (input.Byte() % 9) {
        case 0: frame.text[input.Word() % pc::kTextMemoryBytes] = input.Byte(); break;
        case 1: {  // a run of cells, as a line of text written at once
            const std::size_t first = input.Word() % pc::kTextMemoryBytes, count = input.Byte();
            const std::uint8_t value = input.Byte();
            for (std::size_t i = first; i < std::min<std::size_t>(first + count, pc::kTextMemoryBytes); ++i)
                frame.text[i] = value;
            break;
        }
        case 2:
            frame.cursorRow = int(input.Byte() % (pc::kScreenRows + 2)) - 1;
            frame.cursorColumn = int(input.Byte() % (pc::kScreenColumns + 2)) - 1;
            break;
        case 3: frame.cursorShape = input.Word(); break;
        case 4: frame.cursorVisible = !frame.cursorVisible; break;
        case 5: frame.number += input.Byte(); break;
        case 6: frame.rowColours[0][input.Byte() & 15] = {input.Byte(), input.Byte(), input.Byte()}; break;
        case 7: AddColourChange(frame, input); break;
        case 8:
            if (!frame.colourChanges.empty())
                frame.colourChanges.erase(frame.colourChanges.begin() +
                                          std::ptrdiff_t(input.Byte() % frame.colourChanges.size()));
            break;
    }
}

pc::Frame RandomFrame(fuzz::Random& random) {
    pc::Frame frame;
    for (std::uint8_t& byte : frame.text) byte = std::uint8_t(random.Next());
    frame.rowColours.fill(pc::Vga().TextColours());
    frame.cursorRow = int(random.Below(pc::kScreenRows));
    frame.cursorColumn = int(random.Below(pc::kScreenColumns));
    frame.cursorShape = random.OneIn(2) ? 0x0607 : std::uint16_t(random.Next());
    frame.number = random.Below(64);
    return frame;
}

void CheckPatched(const pc::Frame& before, const pc::Frame& after, const char* which) {
    pixels::Picture patched, whole;
    pixels::DrawFrame(before, patched);
    int last = 0;
    for (const pixels::LineSpan& span : pixels::ChangedLines(before, after)) {
        if (span.first < last || span.end <= span.first || span.end > pixels::Picture::kHeight)
            fuzz::Fail(std::string(which) + ": spans out of order or empty");
        last = span.end;
        pixels::DrawLines(after, patched, span);
    }
    pixels::DrawFrame(after, whole);
    if (patched.pixels != whole.pixels) {
        const pixels::LineSpan differ = pixels::ChangedLines(patched, whole);
        fuzz::Fail(std::string(which) + ": lines " + std::to_string(differ.first) + " to " +
                   std::to_string(differ.end) + " were left as they were");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    fuzz::Random random = fuzz::Random::From(data, size);
    pc::Frame before = RandomFrame(random);
    for (int i = input.Byte() % 4; i > 0; --i) AddColourChange(before, input);
    pc::Frame after = before;
    for (int operations = 0; !input.Empty() && operations < 64; ++operations) Change(after, input);
    CheckPatched(before, after, "forward");
    CheckPatched(after, before, "back");
    return 0;
}
