// What the loop works out once per frame for its port: whether the frame
// looks different, and which rows it changes.
#include <gtest/gtest.h>

#include <bitset>
#include <string>

#include "host/loop/ShownFrame.h"
#include "tests/support/CaseTable.h"

namespace {

// Each cell is two bytes, the character and then its attribute: row 3, column 10 of an 80-column
// screen is cell 250, bytes 500 and 501.
void Put(pc::Frame& frame, int row, int column, char character, std::uint8_t attribute) {
    frame.text[std::size_t(row * pc::kScreenColumns + column) * 2] = std::uint8_t(character);
    frame.text[std::size_t(row * pc::kScreenColumns + column) * 2 + 1] = attribute;
}

pc::Frame Screen() {
    pc::Frame frame;
    for (int row = 0; row < pc::kScreenRows; ++row)
        for (int column = 0; column < pc::kScreenColumns; ++column) Put(frame, row, column, ' ', 0x07);
    // Every row gets the same 16 colours, told apart by their red (0 to 60), so a row differs only
    // where a case changes it.
    for (auto& row : frame.rowColours)
        for (int colour = 0; colour < 16; ++colour) row[colour] = {std::uint8_t(colour * 4), 0, 0};
    // The only attribute with bit 7 set, so a turn of the blink can change row 3 and no other.
    Put(frame, 3, 10, 'B', 0x8E);  // blinking
    Put(frame, 5, 0, 'x', 0x07);
    return frame;
}

// A row outside the screen makes bitset::set throw, so a mistyped case cannot pass unnoticed.
std::bitset<pc::kScreenRows> Rows(std::initializer_list<int> rows) {
    std::bitset<pc::kScreenRows> set;
    for (int row : rows) set.set(std::size_t(row));
    return set;
}

}  // namespace

TEST(ShownFrame, ChangesOnlyTheRowsThatLookDifferent) {
    struct Case {
        const char* name;
        void (*change)(pc::Frame&);
        std::bitset<pc::kScreenRows> rows;
    } cases[] = {
        {"nothing but a frame later", [](pc::Frame& f) { f.number = 1; }, Rows({})},
        {"the blink turned: its rows only", [](pc::Frame& f) { f.number = pc::kBlinkFrames; }, Rows({3})},
        {"the blink turned and a row's text changed",
         [](pc::Frame& f) {
             f.number = pc::kBlinkFrames;
             Put(f, 7, 0, 'y', 0x07);
         },
         Rows({3, 7})},
        {"a row's colours", [](pc::Frame& f) { f.rowColours[12][7] = {63, 63, 63}; }, Rows({12})},
    };
    ForEachCase(cases, [](const Case& c) {
        loop::ShownFrame shown{loop::PortSight{}};
        const pc::Frame before = Screen();
        EXPECT_EQ(shown.ChangeTo(before).rows.count(), std::size_t(pc::kScreenRows)) << "nothing shown yet: all";
        shown.Show(before);
        // Starting from a copy means that the case's own change is the sole difference between the
        // two frames.
        pc::Frame after = before;
        c.change(after);
        const loop::FrameChange change = shown.ChangeTo(after);
        EXPECT_EQ(change.before, shown.Shown());
        EXPECT_EQ(change.rows, c.rows);
    });
}

TEST(ShownFrame, WhereInARowAColourChangedShowsOnlyOnScanLines) {
    pc::Frame before = Screen();
    before.colourChanges = {{40, 7, {63, 0, 0}}};
    pc::Frame after = before;
    after.colourChanges = {{41, 7, {63, 0, 0}}};
    struct Case {
        const char* name;
        bool scanLines;
        loop::Look look;
    } cases[] = {{"a port that paints whole rows", false, loop::Look::Same},
                 {"a port that shows scan lines", true, loop::Look::Different}};
    ForEachCase(cases, [&](const Case& c) {
        loop::ShownFrame shown{loop::PortSight{.drawsCursorBlink = false, .scanLines = c.scanLines}};
        shown.Show(before);
        // LookOf only compares: the frame given to Show must still be the one held afterwards,
        // even when the answer is Different.
        EXPECT_EQ(shown.LookOf(after), c.look);
        EXPECT_EQ(shown.Shown()->colourChanges, before.colourChanges) << "what is shown stays as it was shown";
    });
}
