/*
 * Checks the page texts as data: a screen is a list of paragraphs, each with a kind and its
 * hand-broken lines. Some tests read the stored text itself; others go through ScreenLine and
 * RowsUsed, which give the columns and rows it takes up, since a bullet's sign and indent are
 * added by ScreenLine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "content/AboutPage.h"
#include "content/RulesPages.h"

namespace {

using enum ParagraphKind;

struct Shape {
    ParagraphKind kind;
    std::size_t lines;
};

const std::vector<Shape> kAboutShape = {{Plain, 7}, {Plain, 3}, {Plain, 3}};

// One entry for each rules screen, in the same order: the first test pairs the two lists by index,
// so a screen added to RulesScreens needs its entry here as well.
const std::vector<std::vector<Shape>> kRulesShape = {
    {{Plain, 3}, {Bullet, 4}, {Bullet, 5}, {Bullet, 2}, {Bullet, 2}},
    {{IndentedBullet, 5}, {Bullet, 3}, {Bullet, 3}, {Bullet, 4}, {Bullet, 5}},
    {{IndentedBullet, 6}, {Bullet, 5}, {Bullet, 5}},
    {{IndentedBullet, 7}, {Bullet, 3}, {Plain, 6}},
};

void ExpectShape(const ProseScreen& screen, const std::vector<Shape>& shape) {
    // A failed ASSERT leaves just this helper, so the loop never indexes past a shorter screen and
    // the caller still goes on to the next one.
    ASSERT_EQ(screen.size(), shape.size());
    for (std::size_t p = 0; p < shape.size(); ++p) {
        EXPECT_EQ(screen[p].kind, shape[p].kind) << "paragraph " << p + 1;
        EXPECT_EQ(screen[p].lines.size(), shape[p].lines) << "paragraph " << p + 1;
    }
}

// Measures through ScreenLine so that the bullet counts too: the first line of a Bullet paragraph
// is two columns wider than its stored text, so 77 stored characters already reach 79. An empty
// screen gives 0.
std::size_t LongestLine(const ProseScreen& screen) {
    std::size_t longest = 0;
    for (const Paragraph& paragraph : screen)
        for (std::size_t i = 0; i < paragraph.lines.size(); ++i)
            longest = std::max(longest, ScreenLine(paragraph, i).Length());
    return longest;
}

std::vector<const ProseScreen*> AllScreens() {
    std::vector<const ProseScreen*> screens = {&AboutParagraphs};
    for (const ProseScreen& screen : RulesScreens) screens.push_back(&screen);
    return screens;
}

}  // namespace

TEST(Prose, ParagraphsHaveTheirKindsAndLineCounts) {
    ExpectShape(AboutParagraphs, kAboutShape);
    for (std::size_t s = 0; s < RulesScreens.size(); ++s) {
        SCOPED_TRACE("rules screen " + std::to_string(s + 1));
        ExpectShape(RulesScreens[s], kRulesShape[s]);
    }
}

TEST(Prose, ScreensFitWithoutScrolling) {
    const int kTitleRows = 2;
    // The 17 is made up of 2 title rows, 7 + 3 + 3 lines and one row for each of the two gaps
    // between paragraphs. Rules screen 2 comes to 24 likewise, with 20 lines and 4 gaps.
    EXPECT_EQ(kTitleRows + RowsUsed(AboutParagraphs), 17);
    std::vector<int> rows;
    for (const ProseScreen& screen : RulesScreens) rows.push_back(RowsUsed(screen));
    EXPECT_EQ(rows, (std::vector<int>{20, 24, 18, 18}));  // screen 2 fills row 24
}

TEST(Prose, LinesStayWithin79ColumnsAndTheLongestReachIt) {
    for (const ProseScreen* screen : AllScreens())
        for (const Paragraph& paragraph : *screen)
            for (std::size_t i = 0; i < paragraph.lines.size(); ++i)
                EXPECT_LE(ScreenLine(paragraph, i).Length(), 79u) << paragraph.lines[i];
    EXPECT_EQ(LongestLine(AboutParagraphs), 79u);
    std::size_t rulesLongest = 0;
    for (const ProseScreen& screen : RulesScreens) rulesLongest = std::max(rulesLongest, LongestLine(screen));
    EXPECT_EQ(rulesLongest, 79u);
}

// Two blanks after every sentence within a line, one between words, none at
// either end: the lines are set by hand, so this is where slips show.
TEST(Prose, BlanksBetweenWordsAndSentences) {
    const std::regex singleAfterSentence(R"([.?!] [^ ])");
    // The first character may be neither a sentence mark nor a blank: in "end.  Next" the two
    // blanks follow a mark and pass, in "two  words" they follow a letter and fail.
    const std::regex doubleBetweenWords(R"([^.?! ]  )");
    for (const ProseScreen* screen : AllScreens())
        for (const Paragraph& paragraph : *screen)
            for (std::string_view view : paragraph.lines) {
                const std::string line(view);
                SCOPED_TRACE(line);
                ASSERT_FALSE(line.empty());
                EXPECT_NE(line.front(), ' ');
                EXPECT_NE(line.back(), ' ');
                EXPECT_EQ(line.find("   "), std::string::npos);
                EXPECT_FALSE(std::regex_search(line, singleAfterSentence));
                EXPECT_FALSE(std::regex_search(line, doubleBetweenWords));
                EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                        [](char c) { return c >= 0x20 && c < 0x7F; }));
            }
}

TEST(Prose, QuotedLinesStandAsGiven) {
    EXPECT_EQ(AboutTitle, "What is SMi?");
    EXPECT_EQ(AboutParagraphs[2].lines.back(), "Exceptions will be made if you are deemed worthy.");
    EXPECT_EQ(RulesScreens[3][2].lines.front(),
              "That's about all the rules there are.  Very simple and very easy to live by.");
}

TEST(Prose, EachKindSetsOutItsLines) {
    const Paragraph plain{Plain, {"one", "two"}};
    const Paragraph bullet{Bullet, {"one", "two"}};
    const Paragraph indented{IndentedBullet, {"one", "two"}};
    // Later lines of both bullet kinds start two columns in; IndentedBullet differs in its first
    // line alone, which moves two columns further.
    const struct {
        const Paragraph& paragraph;
        std::size_t index;
        const char* shown;
    } cases[] = {
        {plain, 0, "one"},         {plain, 1, "two"},         {bullet, 0, "\xFE one"},
        {bullet, 1, "  two"},      {indented, 0, "  \xFE one"}, {indented, 1, "  two"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(ScreenLine(test.paragraph, test.index).Str(), test.shown);
}
