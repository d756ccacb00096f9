#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "screen/ShadedText.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

// The three windows as "left|big|right", a dot for a blank cell.
std::string Windows(const ScreenView& screen, int column, int row) {
    std::string text = screen.Text(row, column + 1, 1) + "|" + screen.Text(row, column + 5, 7) +
                       "|" + screen.Text(row, column + 15, 1);
    for (char& c : text)
        if (c == ' ') c = '.';
    return text;
}

// Pauses of 75 ms up to the end of each step of the first pass.
constexpr int kPausesUpToStep[10] = {0, 6, 12, 18, 23, 28, 34, 39, 44, 48};

}  // namespace

TEST(PausePrompt, FrameInItsFiveColouredTexts) {
    // The first displayed frame falls in the first pause, before any letter.
    HeadlessRun run({Keys("k")});
    ShowPausePrompt(31, 24);
    ASSERT_FALSE(run.Frames().empty());
    ASSERT_LT(run.Frames().front().time, pc::Milliseconds(75));
    const ScreenView shown(run.Frames().front().text.data(), run.Machine().Cursor());
    EXPECT_EQ(shown.Text(24, 30, 19), " [ ] [       ] [ ] ");
    const std::string colours = "887777FFFFFF77778";
    for (int offset = 0; offset < 17; ++offset)
        EXPECT_EQ(shown.Attribute(24, 31 + offset), std::stoi(colours.substr(offset, 1), nullptr, 16))
            << "offset " << offset;
    EXPECT_EQ(shown.Attribute(24, 48), 0x07) << "nothing written after the frame";
}

TEST(PausePrompt, AKeyWaitingFromTheStartReturnsAtTheFirstTest) {
    HeadlessRun run({Keys("x")});
    SetColours(14, 1);
    run.Machine().Cursor().shape = 0x0506;
    ShowPausePrompt(31, 24);
    EXPECT_EQ(run.Now(), pc::Milliseconds(900) + pc::Microseconds(1));
    EXPECT_EQ(Windows(run.Screen(), 31, 24), ".|..PAUSE|.");
    EXPECT_EQ(run.Screen().CursorShape(), 0x2607);
    EXPECT_EQ(CurrentAttribute(), 0x0F);
    for (int offset = 5; offset <= 11; ++offset) EXPECT_EQ(run.Screen().Attribute(24, 31 + offset), 0x0F);
    EXPECT_EQ(GetKey(), 'x') << "the key is left for the caller";
}

TEST(PausePrompt, AKeyDuringAStepLetsTheStepFinish) {
    // Window contents at the end of each step; the first step ends with no test.
    const char* const afterStep[10] = {
        nullptr,       nullptr,       ".|..PAUSE|.", ".|...PAUS|E", "E|....PAU|S",
        "S|E....PA|U", "U|SE....P|A", "A|USE....|P", "P|AUSE...|.", ".|PAUSE..|.",
    };
    for (int step = 2; step <= 9; ++step) {
        const double pressedAt = 75.0 * kPausesUpToStep[step] - 10;  // in the step's last pause
        HeadlessRun run({At(pressedAt, Keys("k"))});
        ShowPausePrompt(31, 24);
        EXPECT_EQ(run.Now(), pc::Milliseconds(75 * kPausesUpToStep[step]) + pc::Microseconds(step - 1))
            << "step " << step;
        EXPECT_EQ(Windows(run.Screen(), 31, 24), afterStep[step]) << "step " << step;
    }
}

TEST(PausePrompt, APassTakesFortyEightPausesAndStartsAgain) {
    // Pressed in the second pass's second step: 48 + 12 pauses, 9 tests.
    HeadlessRun run({At(3600 + 890, Keys("k"))});
    ShowPausePrompt(31, 24);
    EXPECT_EQ(run.Now(), pc::Milliseconds(4500) + pc::Microseconds(9));
    EXPECT_EQ(Windows(run.Screen(), 31, 24), ".|..PAUSE|.");
}

TEST(PausePrompt, OnTheLastRowNothingScrolls) {
    HeadlessRun run({Keys("k")});
    MoveCursor(1, 1);
    WriteText("top");
    ShowPausePrompt(31, 25);
    EXPECT_EQ(run.Screen().RowTrimmed(1), "top");
    EXPECT_EQ(run.Screen().Text(25, 31, 17), "[ ] [  PAUSE] [ ]");
    EXPECT_EQ(run.Screen().Character(25, 80), ' ');
}

TEST(PausePrompt, AnExtendedKeysScanCodeEndsTheNextPauseAtItsFirstTest) {
    HeadlessRun run({pc::key::Up});
    ShowPausePrompt(31, 24);
    EXPECT_EQ(GetKey(), 0);
    const pc::Ticks secondStart = run.Now();
    ShowPausePrompt(31, 24);
    EXPECT_EQ(run.Now() - secondStart, pc::Milliseconds(900) + pc::Microseconds(1));
    EXPECT_EQ(GetKey(), pc::scan::Up);
    EXPECT_FALSE(KeyWaiting());
}

TEST(PausePrompt, PausesFallBetweenTheWritesOfAStep) {
    // What the screen shows during each pause of step 4, and of step 9 with
    // the pause that opens the next pass; the letters written without a pause
    // between them appear together.
    struct Case {
        int firstPause, lastPause;  // 0-based pause numbers of the first pass
        std::vector<std::string> shown;
    } cases[] = {
        {18, 22, {".|....AUS|E", ".|....PUS|E", ".|....PAS|E", ".|....PAU|E", "E|....PAU|S"}},
        {44, 48, {".|AUSE...|.", ".|PUSE...|.", ".|PASE...|.", ".|PAUE...|.", ".|PAUSE..|."}},
    };
    HeadlessRun run({At(3600 + 890, Keys("k"))});
    ShowPausePrompt(31, 24);
    ForEachCase(cases, [&](const Case& c) {
        std::vector<std::string> shown;
        for (const pc::Frame& frame : run.Frames()) {
            if (frame.time < pc::Milliseconds(75 * c.firstPause)) continue;
            if (frame.time >= pc::Milliseconds(75 * (c.lastPause + 1))) break;
            const std::string windows = Windows(ScreenView(frame.text.data(), run.Machine().Cursor()), 31, 24);
            if (shown.empty() || shown.back() != windows) shown.push_back(windows);
        }
        EXPECT_EQ(shown, c.shown) << "pauses from " << c.firstPause;
    });
}
