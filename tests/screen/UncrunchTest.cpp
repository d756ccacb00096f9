/*
 * Checks the decoder that expands a byte-coded image into text cells of a character and an
 * attribute. A table gives images with the cells each should write; the target is filled with
 * marker values beforehand, so a missing write and a stray one both show. Further tests cover the
 * two bounds, the image's length on the reading side and the target's size on the writing side.
 * The last one decodes into the machine's own text memory and looks at the displayed frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "screen/Console.h"
#include "screen/Uncrunch.h"
#include "tests/support/HeadlessRun.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
// Neither marker value is written by an image in the table, so a cell that still holds them was
// not touched.
constexpr std::uint8_t kUntouchedCharacter = 0xF9;
constexpr std::uint8_t kUntouchedAttribute = 0x5A;

// Cells written, counted on through the target from (row, column), 1-based.
struct Span {
    int row, column, count;
    std::uint8_t character, attribute;
};

struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t length;  // bytes after it are there but must not be read
    std::vector<Span> written;
};

// The count comes first: Repeated(25, 0x18) is 25 new-row codes.
std::vector<std::uint8_t> Repeated(std::size_t count, std::uint8_t byte) {
    return std::vector<std::uint8_t>(count, byte);
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// An image read to its last byte. The length is taken before the bytes are moved from, as the
// vector may be empty afterwards.
Case Whole(const char* name, std::vector<std::uint8_t> bytes, std::vector<Span> written) {
    const std::size_t length = bytes.size();
    return {name, std::move(bytes), length, std::move(written)};
}

// In the worked example 0x0F and 0x10 set white on black, 0x19 0x02 writes three blanks, 0x08
// changes the foreground and 0xDC is drawn as itself. Then 0x18 starts row 2, and 0x1A 0x01 0xDB
// writes two cells. Both run codes store the count less one, so a run covers 1 to 256 cells.
const std::vector<Case>& Cases() {
    // Output runs on across row ends: 256 blanks fill three rows and 16 cells, so the next
    // character is at row 4, column 17. A new-row code goes by a separate line start, which
    // spilling does not move. After 81 literals it therefore leads to row 2, column 1, and Z
    // replaces the b there. A run cut off by the length writes none of its cells.
    static const std::vector<Case> cases = {
        Whole("worked example",
              {0x0F, 0x10, 0x19, 0x02, 0x08, 0xDC, 0x18, 0x1A, 0x01, 0xDB},
              {{1, 1, 3, ' ', 0x0F}, {1, 4, 1, 0xDC, 0x08}, {2, 1, 2, 0xDB, 0x08}}),
        {"length 0 reads nothing", {'A', 'B'}, 0, {}},
        Whole("cells before any colour code are black on black", {'A'}, {{1, 1, 1, 'A', 0x00}}),
        Whole("blank run of 1", {0x0F, 0x19, 0x00}, {{1, 1, 1, ' ', 0x0F}}),
        Whole("blank run of 256 carries on past the row", {0x07, 0x19, 0xFF, 'x'},
              {{1, 1, 256, ' ', 0x07}, {4, 17, 1, 'x', 0x07}}),
        Whole("character run of 1", {0x0C, 0x1A, 0x00, 0xB1}, {{1, 1, 1, 0xB1, 0x0C}}),
        Whole("character run of 256", {0x0C, 0x1A, 0xFF, 0xDB}, {{1, 1, 256, 0xDB, 0x0C}}),
        Whole("character run of 0x18 starts no row", {0x0F, 0x1A, 0x02, 0x18, 'A'},
              {{1, 1, 3, 0x18, 0x0F}, {1, 4, 1, 'A', 0x0F}}),
        Whole("character run of a colour code's value", {0x0F, 0x1A, 0x01, 0x04, 'A'},
              {{1, 1, 2, 0x04, 0x0F}, {1, 3, 1, 'A', 0x0F}}),
        Whole("two blink toggles give the attribute back", {0x0E, 0x1B, 'A', 0x1B, 'B'},
              {{1, 1, 1, 'A', 0x8E}, {1, 2, 1, 'B', 0x0E}}),
        Whole("foreground code keeps background and blink", {0x13, 0x1B, 0x04, 'A'},
              {{1, 1, 1, 'A', 0xB4}}),
        Whole("background code keeps foreground and blink", {0x1B, 0x0C, 0x15, 'A'},
              {{1, 1, 1, 'A', 0xDC}}),
        Whole("background 19 then foreground 8, then background 16",
              {0x13, 0x08, 0xB1, 0x10, 0xB1}, {{1, 1, 1, 0xB1, 0x38}, {1, 2, 1, 0xB1, 0x08}}),
        Whole("81 literals spill into the next row", Join({{0x0F}, Repeated(80, 'a'), {'b'}}),
              {{1, 1, 80, 'a', 0x0F}, {2, 1, 1, 'b', 0x0F}}),
        Whole("a new-row code after 81 literals goes back to the spilled cell",
              Join({{0x0F}, Repeated(80, 'a'), {'b', 0x18, 'Z'}}),
              {{1, 1, 80, 'a', 0x0F}, {2, 1, 1, 'Z', 0x0F}}),
        Whole("new-row codes first leave whole rows untouched", {0x18, 0x18, 0x0F, 'A'},
              {{3, 1, 1, 'A', 0x0F}}),
        Whole("a new-row code goes below the line start, not the output", {0x0F, 'A', 0x18, 'B'},
              {{1, 1, 1, 'A', 0x0F}, {2, 1, 1, 'B', 0x0F}}),
        Whole("codes 28 to 31 change nothing", {0x0F, 0x1C, 0x1D, 0x1E, 0x1F, 'A'},
              {{1, 1, 1, 'A', 0x0F}}),
        {"codes 28 to 31 count toward the length", {0x0F, 0x1C, 0x1D, 0x1E, 0x1F, 'A'}, 5, {}},
        {"blank run without its count", {0x0F, 'A', 0x19, 0x05}, 3, {{1, 1, 1, 'A', 0x0F}}},
        {"character run without its character", {0x0F, 'A', 0x1A, 0x05, 'X'}, 4,
         {{1, 1, 1, 'A', 0x0F}}},
        {"character run without its count", {0x0F, 'A', 0x1A, 0x05, 'X'}, 3,
         {{1, 1, 1, 'A', 0x0F}}},
    };
    return cases;
}

struct Cell {
    std::uint8_t character, attribute;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// to_string widens the bytes to int, so a failure shows codes as numbers and not as glyphs.
std::string Describe(Cell cell) {
    return "(" + std::to_string(cell.character) + ", " + std::to_string(cell.attribute) + ")";
}

}  // namespace

TEST(UncrunchImage, TableOfCodes) {
    for (const Case& test : Cases()) {
        SCOPED_TRACE(test.name);
        std::vector<std::uint8_t> target(kColumns * kRows * 2);
        for (std::size_t i = 0; i < target.size(); i += 2) {
            target[i] = kUntouchedCharacter;
            target[i + 1] = kUntouchedAttribute;
        }
        std::vector<Cell> expected(kColumns * kRows, Cell{kUntouchedCharacter, kUntouchedAttribute});
        // Indexes count straight on through the cells, so a span may cross row ends just as the
        // output does.
        for (const Span& span : test.written)
            for (int i = 0; i < span.count; ++i)
                expected[(span.row - 1) * kColumns + span.column - 1 + i] = {span.character,
                                                                            span.attribute};

        UncrunchImage(test.bytes.data(), target, std::uint16_t(test.length));

        for (int cell = 0; cell < kColumns * kRows; ++cell) {
            const Cell got{target[cell * 2], target[cell * 2 + 1]};
            if (got != expected[cell]) {
                ADD_FAILURE() << "row " << cell / kColumns + 1 << " column " << cell % kColumns + 1
                              << ": got " << Describe(got) << ", expected "
                              << Describe(expected[cell]);
                // The first wrong cell is enough; one slip early in an image would otherwise
                // report nearly every cell after it.
                break;
            }
        }
    }
}

// The decoder reads the image through its length and no further: an image that
// ends inside a run code, placed at the very end of its storage, is not read
// past (the sanitizer build checks the reading, this build the writing).
TEST(UncrunchImage, ReadsNothingPastTheLength) {
    for (const std::vector<std::uint8_t>& image :
         {std::vector<std::uint8_t>{0x0F, 0x19}, {0x0F, 0x1A}, {0x0F, 0x1A, 0x03}}) {
        std::vector<std::uint8_t> target(kColumns * 2, kUntouchedCharacter);
        // A heap block of exactly the image's size, so that one byte read too many falls outside
        // the allocation, where a sanitizer notices it.
        auto exact = std::make_unique<std::uint8_t[]>(image.size());
        std::copy(image.begin(), image.end(), exact.get());
        UncrunchImage(exact.get(), target, std::uint16_t(image.size()));
        EXPECT_EQ(target, std::vector<std::uint8_t>(kColumns * 2, kUntouchedCharacter));
    }
}

// Whatever the image says, nothing lands past the end of the target. The target
// is the front of a larger buffer, whose rest must stay as it was.
TEST(UncrunchImage, WritesNothingPastItsTarget) {
    // Describes the expected cells before clipping: the test cuts them off at targetSize when it
    // builds its expectation.
    struct Bounded {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t targetSize;
        std::size_t firstWritten, cellsWritten;  // cells of 'w' on 0x0F from that byte on
    };
    constexpr std::size_t kScreenBytes = kColumns * kRows * 2, kWindowBytes = 32 * 1024;
    // Rows are 160 bytes. 25 new rows reach byte 4000, the end of a screen, so nothing is written.
    // 204 rows reach byte 32640, which leaves 128 bytes or 64 cells of the 32 KB window for a run
    // of 256. Eight full runs make 2048 cells against a screen of 2000.
    const Bounded cases[] = {
        {"a new row below the last", Join({Repeated(25, 0x18), {0x0F, 'w'}}), kScreenBytes, 0, 0},
        {"a character run across the end", {0x0F, 0x1A, 0x09, 'w'}, 8, 0, 4},
        {"a character run across an odd end", {0x0F, 0x1A, 0x09, 'w'}, 7, 0, 4},
        {"a row that the end cuts short", Join({Repeated(204, 0x18), {0x0F, 0x1A, 0xFF, 'w'}}),
         kWindowBytes, 204 * 160, 64},
        {"runs past a whole screen", [] {
             std::vector<std::uint8_t> runs = {0x0F};
             for (int i = 0; i < 8; ++i) runs.insert(runs.end(), {0x1A, 0xFF, 'w'});
             return runs;
         }(),
         kScreenBytes, 0, 8 * 256},
        {"no target at all", {0x0F, 'w', 0x1A, 0xFF, 'w'}, 0, 0, 0},
    };
    for (const Bounded& test : cases) {
        SCOPED_TRACE(test.name);
        // More than the 512 bytes of a full run, so a run that starts at the target's end and
        // ignores it still lands inside the buffer and is seen.
        constexpr std::size_t kGuardBytes = 600;
        std::vector<std::uint8_t> buffer(test.targetSize + kGuardBytes, kUntouchedCharacter);
        std::vector<std::uint8_t> expected = buffer;
        for (std::size_t i = 0; i < test.cellsWritten * 2; ++i) {
            const std::size_t at = test.firstWritten + i;
            // With an odd size the last cell is split: at 7 bytes the fourth character is expected
            // but its attribute is not.
            if (at < test.targetSize) expected[at] = i % 2 == 0 ? 'w' : 0x0F;
        }
        const std::span<std::uint8_t> target(buffer.data(), test.targetSize);
        UncrunchImage(test.bytes.data(), target, std::uint16_t(test.bytes.size()));
        // Compares the guard bytes alone first, so that a write past the end is reported as such
        // and not just as a difference.
        EXPECT_TRUE(std::equal(buffer.begin() + std::ptrdiff_t(test.targetSize), buffer.end(),
                               expected.begin() + std::ptrdiff_t(test.targetSize)))
            << "written past the target";
        EXPECT_EQ(buffer, expected);
    }
}

// The program decodes into the whole text window: a spill past row 25 is kept
// there, where the screen does not show it.
TEST(UncrunchImage, ASpillPastTheScreenStaysInTheTextWindowUnseen) {
    HeadlessRun run;
    // The 25 new rows put the line start at row 26, column 1, the first cell after the 80x25
    // shown.
    const std::vector<std::uint8_t> image = Join({Repeated(25, 0x18), {0x0F, 'w'}});
    UncrunchImage(image.data(), TextScreenMemory(), std::uint16_t(image.size()));
    // Two frames on, the last frame delivered was drawn wholly after the decoding.
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    EXPECT_EQ(run.Machine().TextMemory()[kColumns * kRows * 2], 'w');
    const pc::Frame& frame = run.Host().LastFrame();
    EXPECT_EQ(std::count(frame.text.begin(), frame.text.end(), 'w'), 0);
}
