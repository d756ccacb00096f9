/*
 * Drives the emulated VGA through its ports and through stretches of virtual time, and compares
 * what comes back with fixed tables and with a second, read-by-read model of the status register.
 * The Vga tests cover status bits, retrace waits, the DAC and spans of constant status; the Frames
 * tests advance the machine to a chosen beam position, change colours, text or cursor there, and
 * look at the frames delivered later. Positions are ticks built from a scan line and a character,
 * so where a write falls against the beam decides what a test expects. A HeadlessRun holds the
 * machine and must be alive before a port is touched.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pc/Machine.h"
#include "pc/Ports.h"
#include "pc/StatusSpan.h"
#include "pc/Vga.h"
#include "tests/pc/ReadByReadBus.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

// Counts from the start of a frame with both arguments 0-based, so a caller adds whole frames
// itself: At(70, 10) is 70 full lines and 10 characters in.
pc::Ticks At(int line, int character) {
    return line * pc::kTicksPerLine + character * pc::kTicksPerCharacter;
}

// The remainder drops whole frames first, so any later frame gives the same line as frame 0.
int LineOf(pc::Ticks t) { return int(t % pc::kTicksPerFrame / pc::kTicksPerLine); }

// Returns at once if the bit is already in the wanted state. To catch an edge, a caller waits for
// the opposite state first. Each read costs virtual time, which is what brings the loop to an end.
void WaitForStatus(std::uint8_t mask, bool set) {
    while (((pc::PortIn(0x3DA) & mask) != 0) != set) {
    }
}

}  // namespace

TEST(Vga, StatusRegisterAcrossAFrame) {
    struct Case {
        int line, character;
        std::uint8_t status;
    } cases[] = {
        {0, 0, 0x00},   {0, 79, 0x00},   {0, 80, 0x01},   {0, 99, 0x01},
        {399, 79, 0x00}, {399, 99, 0x01}, {400, 0, 0x01}, {411, 99, 0x01},
        {412, 0, 0x09}, {413, 99, 0x09}, {414, 0, 0x01}, {448, 99, 0x01},
    };
    ForEachCase(cases, [&](const Case& c) {
        // Frame 7 must give the same answers as frame 0, since the status depends on the position
        // within the frame alone.
        for (const pc::Ticks frameStart : {pc::Ticks(0), pc::kTicksPerFrame * 7}) {
            const pc::Ticks t = frameStart + At(c.line, c.character);
            EXPECT_EQ(pc::StatusSpanAt(t).value, c.status) << "line " << c.line << " character " << c.character;
            EXPECT_EQ(ReadByReadBus::StatusAt(t), c.status) << "read by read, line " << c.line;
        }
    });
}

TEST(Vga, WaitingForRetraceStartReturnsAtFrameStartsOneFrameApart) {
    HeadlessRun run;
    // The first wait leaves a retrace that may be in progress; without it a second call would
    // return immediately inside the same one.
    auto waitRetrace = [] {
        WaitForStatus(0x08, false);
        WaitForStatus(0x08, true);
    };
    waitRetrace();
    const pc::Ticks first = run.Now();
    EXPECT_EQ(LineOf(first), pc::kRetraceStartLine);
    waitRetrace();  // called inside the retrace: waits for the next one
    // A poll sees the edge at its next read, so each of the two moments may be late by less than
    // one port read.
    EXPECT_NEAR(double(run.Now() - first), double(pc::kTicksPerFrame), double(pc::kPortReadCost));

    // 1000 frames of virtual time are 14.268 ms each, within 0.1%.
    const pc::Ticks start = run.Now();
    for (int i = 0; i < 1000; ++i) waitRetrace();
    EXPECT_NEAR(pc::ToMilliseconds(run.Now() - start) / 1000.0, 14.268, 0.014);
}

TEST(Vga, SixteenDisplayEnableEdgesSpanOneTextRow) {
    HeadlessRun run;
    WaitForStatus(0x08, false);
    WaitForStatus(0x08, true);
    for (int row = 0; row < 3; ++row) {
        for (int line = 0; line < 16; ++line) {
            WaitForStatus(0x01, false);
            WaitForStatus(0x01, true);
        }
        EXPECT_EQ(LineOf(run.Now()), 16 * row + 15) << "the visible part of the row's last line ended";
    }
}

// A DAC level has six bits: 0xFF is kept as 63, 0x41 as 1 and 0x87 as 7. The entry changes as a
// whole when the third value arrives.
TEST(Vga, DacWritesAreMaskedCommittedOnBlueAndReadBack) {
    HeadlessRun run;
    pc::PortOut(0x3C8, 200);
    pc::PortOut(0x3C9, 0xFF);
    pc::PortOut(0x3C9, 0x41);
    EXPECT_EQ(run.Dac()[200], (pc::DacEntry{0, 0, 0})) << "red and green alone change nothing";
    pc::PortOut(0x3C9, 0x80 | 7);
    EXPECT_EQ(run.Dac()[200], (pc::DacEntry{63, 1, 7}));

    pc::PortOut(0x3C7, 200);
    // 3 is the DAC's state for reading. The write index already says 201, although none of entry
    // 200's values has been read yet.
    EXPECT_EQ(pc::PortIn(0x3C7), 3);
    EXPECT_EQ(pc::PortIn(0x3C8), 201);
    EXPECT_EQ(pc::PortIn(0x3C9), 63);
    EXPECT_EQ(pc::PortIn(0x3C9), 1);
    EXPECT_EQ(pc::PortIn(0x3C9), 7);
    EXPECT_EQ(pc::PortIn(0x3C9), 0) << "the index moved on to entry 201";

    const pc::Ticks before = run.Now();
    pc::PortIn(0x3DA);
    pc::PortOut(0x3C8, 0);
    EXPECT_EQ(run.Now() - before, pc::kPortReadCost + pc::kPortWriteCost);
}

// A text colour is looked up in the attribute map first and in the DAC second, so its number need
// not be its DAC entry. Level 42 of 63 becomes 170, and 21 becomes 85.
TEST(Vga, DefaultTextColoursGoThroughTheAttributeMap) {
    const auto colours = pc::Vga().TextColours();
    EXPECT_EQ(colours[0], (pc::Rgb{0, 0, 0}));
    EXPECT_EQ(colours[1], (pc::Rgb{0, 0, 170}));
    EXPECT_EQ(colours[6], (pc::Rgb{170, 85, 0})) << "brown is entry 20";
    EXPECT_EQ(colours[8], (pc::Rgb{85, 85, 85}));
    EXPECT_EQ(colours[11], (pc::Rgb{85, 255, 255}));
    EXPECT_EQ(colours[15], (pc::Rgb{255, 255, 255}));
}

TEST(Frames, ADacChangeInsideARowShowsFromTheNextRowOn) {
    HeadlessRun run;
    // Into frame 1, beam inside text row 5 (0-based 4): lines 64..79.
    run.Machine().Advance(pc::kTicksPerFrame + At(70, 10) - run.Now());
    pc::PortOut(0x3C8, 1);
    pc::PortOut(0x3C9, 63);
    pc::PortOut(0x3C9, 0);
    pc::PortOut(0x3C9, 0);
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    const auto& frames = run.Frames();
    ASSERT_GE(frames.size(), 3u);
    const pc::Frame& changed = frames[1];
    EXPECT_EQ(changed.rowColours[4][1], (pc::Rgb{0, 0, 170}));
    EXPECT_EQ(changed.rowColours[5][1], (pc::Rgb{255, 0, 0}));
    EXPECT_EQ(changed.rowColours[24][1], (pc::Rgb{255, 0, 0}));
    EXPECT_EQ(frames[2].rowColours[0][1], (pc::Rgb{255, 0, 0}));
    EXPECT_EQ(frames[1].number + 1, frames[2].number);
    EXPECT_EQ(frames[2].time - frames[1].time, pc::kTicksPerFrame);
    EXPECT_EQ(LineOf(frames[1].time), 400);
}

TEST(Frames, EachRowShowsTheTextTheBeamFindsAtItsStart) {
    HeadlessRun run;
    run.Machine().Advance(pc::kTicksPerFrame + At(70, 0) - run.Now());  // inside row 5
    auto& text = run.Machine().TextMemory();
    // Each cell is two bytes, the character first and its attribute second, hence the doubling.
    text[(4 * 80) * 2] = 'a';   // row 5: the beam has passed its start
    text[(5 * 80) * 2] = 'b';   // row 6: still to come
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    const auto& frames = run.Frames();
    ASSERT_GE(frames.size(), 3u);
    EXPECT_EQ(frames[1].text[(4 * 80) * 2], ' ');
    EXPECT_EQ(frames[1].text[(5 * 80) * 2], 'b');
    EXPECT_EQ(frames[2].text[(4 * 80) * 2], 'a');
}

TEST(Frames, CarryTextMemoryAndTheCursor) {
    HeadlessRun run;
    run.Machine().TextMemory()[0] = 'S';
    // Bit 5 of the shape's high byte hides the cursor: 0x2607 has it set, 0x0506 does not.
    run.Machine().Cursor() = {4, 2, 0x2607};
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    const pc::Frame& frame = run.Host().LastFrame();
    EXPECT_EQ(frame.text[0], 'S');
    EXPECT_EQ(frame.cursorColumn, 4);
    EXPECT_EQ(frame.cursorRow, 2);
    EXPECT_FALSE(frame.cursorVisible);
    run.Machine().Cursor().shape = 0x0506;
    run.Machine().Advance(pc::kTicksPerFrame);
    EXPECT_TRUE(run.Host().LastFrame().cursorVisible);
}

// The text window is the VGA's 32 KB at B800h; a frame shows its first 80x25
// cells, and what lies past them stays there unseen.
TEST(Frames, ShowTheFirstPageOfTheTextWindow) {
    HeadlessRun run;
    auto& text = run.Machine().TextMemory();
    ASSERT_EQ(text.size(), 32u * 1024u);
    // The character byte of the last cell shown; its attribute is the byte after it. The two x's
    // go into the first cell past the page and the last one of the window.
    const std::size_t lastShown = pc::kTextMemoryBytes - 2;
    text[lastShown] = 'z';
    text[pc::kTextMemoryBytes] = 'x';
    text[text.size() - 2] = 'x';
    run.Machine().Advance(2 * pc::kTicksPerFrame);
    const pc::Frame& frame = run.Host().LastFrame();
    EXPECT_EQ(frame.text[lastShown], 'z');
    EXPECT_EQ(std::count(frame.text.begin(), frame.text.end(), 'x'), 0);
    EXPECT_EQ(text[pc::kTextMemoryBytes], 'x');
}

TEST(Vga, StatusHoldsUntilItsNextChange) {
    // Walk a frame and a half in steps that do not divide a character, checking
    // that the status never changes before the moment it is said to hold until.
    const pc::Ticks step = pc::kTicksPerMicrosecond / 3 + 7;
    pc::Ticks t = pc::kTicksPerFrame - 3 * pc::kTicksPerLine;
    std::uint8_t status = ReadByReadBus::StatusAt(t);
    pc::Ticks holdsUntil = pc::StatusSpanAt(t).until;
    int changes = 0;
    for (; t < 2 * pc::kTicksPerFrame + pc::kTicksPerFrame / 2; t += step) {
        if (t < holdsUntil) {
            ASSERT_EQ(ReadByReadBus::StatusAt(t), status) << "at line " << LineOf(t);
            continue;
        }
        // A span that ended at or before the moment asked about would let a busy-wait stand still.
        ASSERT_GT(pc::StatusSpanAt(t).until, t);
        changes += ReadByReadBus::StatusAt(t) != status;
        status = ReadByReadBus::StatusAt(t);
        holdsUntil = pc::StatusSpanAt(t).until;
    }
    // A full frame has 802 changes, two on each of 400 visible lines and two for the retrace. Half
    // a frame more adds about 450, so 1200 is a floor that fails if steps miss many.
    EXPECT_GT(changes, 2 * 600);
}

// A busy-wait steps from span to span of the status without dividing time
// up again: over three frames, from an odd moment on, each step must be the
// span that holds from the end of the last, as long as the status holds.
TEST(Vga, StatusSpansFollowOneAnotherAsTheStatusChanges) {
    // The odd offset keeps the start off a span's boundary; on one, the loop below would stop a
    // step early and the count would be one short.
    const pc::Ticks start = pc::kTicksPerFrame - 2 * pc::kTicksPerLine + 12345;
    pc::StatusSpan span = pc::StatusSpanAt(start);
    ASSERT_LE(pc::StatusSpanStart(span), start);
    ASSERT_GT(span.until, start);
    int steps = 0;
    for (; span.until < start + 3 * pc::kTicksPerFrame; ++steps) {
        const pc::StatusSpan before = span;
        pc::StepStatusSpan(span);
        ASSERT_EQ(span, pc::StatusSpanAt(before.until)) << "after step " << steps;
        ASSERT_EQ(pc::StatusSpanStart(span), before.until);
        ASSERT_NE(span.value, before.value) << "a span lasts as long as the status holds";
        // The end of a span is exclusive, so its last tick is until - 1. Checking both ends
        // catches a boundary that is off by one.
        ASSERT_EQ(ReadByReadBus::StatusAt(span.until - 1), span.value);
        ASSERT_EQ(ReadByReadBus::StatusAt(pc::StatusSpanStart(span)), span.value);
    }
    EXPECT_EQ(steps, 3 * pc::kStatusSpansPerFrame);
}

namespace {

// The index goes first and blue last, because the blue write commits the entry. The four writes
// take four port write costs of virtual time.
void WriteDac(std::uint8_t entry, pc::DacEntry value) {
    pc::PortOut(0x3C8, entry);
    pc::PortOut(0x3C9, value.red);
    pc::PortOut(0x3C9, value.green);
    pc::PortOut(0x3C9, value.blue);
}

}  // namespace

TEST(Frames, ADacChangeIsListedWithTheFirstScanLineThatShowsIt) {
    struct Case {
        pc::Ticks committedAt;  // into frame 1: when the blue write lands
        int firstLine;          // -1: not in this frame, the next one starts with it
    } cases[] = {
        {At(0, 0), 1},           {At(100, 40), 101},      {At(149, 95), 150},
        {At(150, 0) - 1, 150},   {At(150, 0), 151},       {At(398, 99), 399},
        {At(399, 0), -1},        {At(420, 0), -1},
    };
    const pc::Rgb red{255, 0, 0};
    for (const Case& c : cases) {
        HeadlessRun run;
        // Stops four port writes early, so that the blue write ends exactly at the chosen tick.
        run.Machine().Advance(pc::kTicksPerFrame + c.committedAt - 4 * pc::kPortWriteCost - run.Now());
        pc::PortOut(0x3C8, 1);
        pc::PortOut(0x3C9, 63);
        pc::PortOut(0x3C9, 0);
        pc::PortOut(0x3C9, 0);
        ASSERT_EQ(run.Now(), pc::kTicksPerFrame + c.committedAt);
        run.Machine().Advance(2 * pc::kTicksPerFrame);
        const auto& frames = run.Frames();
        ASSERT_GE(frames.size(), 3u);
        std::vector<pc::ColourChange> expected;
        if (c.firstLine >= 0) expected.push_back({c.firstLine, 1, red});
        EXPECT_EQ(frames[1].colourChanges, expected) << "committed on line " << LineOf(c.committedAt);
        EXPECT_EQ(frames[2].rowColours[0][1], red);
        // The frame starts with the new colour, so the change is not listed a second time.
        EXPECT_TRUE(frames[2].colourChanges.empty());
    }
}

TEST(Frames, OnlyDacEntriesOfTextColoursThatChangeAreListed) {
    HeadlessRun run;
    run.Machine().Advance(pc::kTicksPerFrame + At(10, 0) - run.Now());
    WriteDac(6, {63, 63, 63});    // no text colour uses it in mode 3
    WriteDac(20, {1, 2, 3});      // brown
    WriteDac(7, {42, 42, 42});    // light grey, unchanged
    WriteDac(63, {0, 0, 0});      // white
    run.Machine().Advance(pc::kTicksPerFrame);
    const pc::Frame& frame = run.Frames()[1];
    const std::vector<pc::ColourChange> expected = {{11, 6, pc::ToRgb({1, 2, 3})},
                                                    {11, 15, pc::Rgb{0, 0, 0}}};
    EXPECT_EQ(frame.colourChanges, expected);
}
