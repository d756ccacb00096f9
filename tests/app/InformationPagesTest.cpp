#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/InformationPages.h"
#include "content/AboutPage.h"
#include "content/RulesPages.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "screen/Console.h"
#include "tests/support/HeadlessRun.h"

namespace {

// As the program leaves things before each routine: the palette saved and
// black, the screen cleared.
void PrepareBlackScreen() {
    SavePalette();
    BlackOutPalette();
    ClearScreen();
}

bool DacIsSavedPalette(const HeadlessRun& run) {
    for (int i = 0; i < 256; ++i)
        if (PaletteEntry{run.Dac()[i].red, run.Dac()[i].green, run.Dac()[i].blue} != SavedPalette[i])
            return false;
    return true;
}

bool ShowsPrompt(const ScreenView& screen, int row) {
    return screen.Text(row, 31, 1) == "[" && screen.Text(row, 47, 1) == "]";
}

// The rows a prose screen shows from `firstRow` down: its lines, one empty row
// between paragraphs.
std::vector<std::string> ExpectedRows(const ProseScreen& screen) {
    std::vector<std::string> rows;
    for (std::size_t p = 0; p < screen.size(); ++p) {
        if (p > 0) rows.push_back("");
        for (std::size_t i = 0; i < screen[p].lines.size(); ++i)
            rows.push_back(ScreenLine(screen[p], i).Str());
    }
    return rows;
}

void ExpectRows(const ScreenView& screen, int firstRow, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(screen.RowTrimmed(firstRow + int(i)), rows[i]) << "row " << firstRow + int(i)
                                                                 << screen.Dump();
}

}  // namespace

TEST(AboutPage, TitleAtColumn31AndParagraphsFromRow3) {
    HeadlessRun run({Keys("a")});
    PrepareBlackScreen();
    ShowAboutPage();

    const ScreenView screen = run.Screen();
    EXPECT_EQ(screen.Row(1), std::string(30, ' ') + "What is SMi?" + std::string(38, ' '));
    EXPECT_EQ(screen.Attribute(1, 31), 0x0F);  // shaded: W white, h light grey
    EXPECT_EQ(screen.Attribute(1, 32), 0x07);
    EXPECT_EQ(screen.RowTrimmed(2), "");
    ExpectRows(screen, 3, ExpectedRows(AboutParagraphs));
    EXPECT_TRUE(ShowsPrompt(screen, 24));
    EXPECT_TRUE(DacIsSavedPalette(run));
    EXPECT_FALSE(KeyWaiting());
}

// The page is drawn at once while the palette is black: the first frame that
// shows any of it shows all of it, and still dark.
TEST(AboutPage, IsDrawnUnseenAndFadedIn) {
    HeadlessRun run({Keys("a")});
    PrepareBlackScreen();
    ShowAboutPage();

    const std::string lastLine = AboutParagraphs.back().lines.back().data();
    for (const pc::Frame& frame : run.Frames()) {
        if (ScreenView(frame).RowTrimmed(1).empty()) continue;
        EXPECT_EQ(ScreenView(frame).RowTrimmed(17), lastLine);
        EXPECT_TRUE(FrameIsDark(frame));
        break;
    }
    EXPECT_FALSE(FrameIsDark(run.Frames().back()));
}

TEST(RulesPages, FourScreensEachDrawnUnseenShownWithItsPromptAndNothingScrolled) {
    HeadlessRun run({Keys("1234")});
    PrepareBlackScreen();
    ShowRulesPages();

    const std::vector<pc::Frame>& frames = run.Frames();
    const int promptRows[] = {24, 25, 24, 24};
    std::size_t from = 0;
    for (std::size_t s = 0; s < RulesScreens.size(); ++s) {
        SCOPED_TRACE("rules screen " + std::to_string(s + 1));
        const std::vector<std::string> rows = ExpectedRows(RulesScreens[s]);
        auto showsThisScreen = [&](std::size_t f) { return ScreenView(frames[f]).RowTrimmed(1) == rows.front(); };
        std::size_t first = from;
        while (first < frames.size() && !showsThisScreen(first)) ++first;
        ASSERT_LT(first, frames.size());
        std::size_t last = first;
        while (last + 1 < frames.size() && showsThisScreen(last + 1)) ++last;

        EXPECT_TRUE(FrameIsDark(frames[first])) << "drawn while the palette is black";
        if (s > 0) {
            EXPECT_TRUE(FrameIsDark(frames[first - 1])) << "the screen before faded out";
        }
        std::size_t shown = last;  // the last frame in full colour, the prompt running
        while (shown > first && FrameIsDark(frames[shown])) --shown;
        const ScreenView view = ScreenView(frames[shown]);
        EXPECT_FALSE(FrameIsDark(frames[shown]));
        EXPECT_TRUE(ShowsPrompt(view, promptRows[s])) << view.Dump();
        ExpectRows(view, 1, rows);  // still from row 1: nothing scrolled
        for (int row = int(rows.size()) + 1; row <= 25; ++row) {
            if (row == promptRows[s]) continue;
            EXPECT_EQ(view.RowTrimmed(row), "") << "row " << row;
        }
        from = last + 1;
    }
    EXPECT_TRUE(DacIsSavedPalette(run)) << "the last screen is not faded out";
    EXPECT_FALSE(KeyWaiting());
}

// An arrow key gives two values: its 0 ends the about page, its scan code the
// first rules screen at once; every later screen takes one key of its own.
TEST(RulesPages, AKeyWithoutCharacterEndsTwoScreens) {
    HeadlessRun run({pc::key::Up, Keys("abc")});
    PrepareBlackScreen();
    ShowAboutPage();
    FadeOut();
    ClearScreen();
    ShowRulesPages();
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(run.Screen().RowTrimmed(1), ScreenLine(RulesScreens[3][0], 0).Str());
}
