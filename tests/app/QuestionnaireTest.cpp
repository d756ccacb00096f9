/*
 * Drives the questionnaire with scripted keys and checks the screen, the cursor, the sounds and
 * the answers it leaves. Each test builds a HeadlessRun from its keys, calls either the whole
 * questionnaire or one of its steps, and then reads the screen and the global ApplicationForm. A
 * script may stop in the middle of a question on purpose: the step then ends by an exception, and
 * what it had drawn so far can be examined. Expected columns follow from the prompt's start, its
 * length and the gap after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ApplicationForm.h"
#include "app/Questionnaire.h"
#include "screen/Console.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"

namespace {

using namespace pc::key;

// Fills the cells of an input field that hold no typed character, so it also shows how long the
// field is.
constexpr std::uint8_t kShade = 0xB0;

// True means the step still wanted a key when the script ran out, false that it finished by
// itself. Any other exception passes through and fails the test.
template <typename Step>
bool RunUntilScriptEnds(Step step) {
    try {
        step();
        return false;
    } catch (const headless::ScriptExhausted&) {
        return true;
    }
}

// A text field after the prompt: blank gap columns, then the answer in light
// cyan on cyan, then shade to the field's last cell, and nothing after it.
void ExpectTextQuestion(const ScreenView& screen, int row, const std::string& prompt, int gap,
                        int maxLength, const std::string& answer) {
    SCOPED_TRACE(prompt);
    EXPECT_EQ(screen.Text(row, 2, int(prompt.size())), prompt) << screen.Dump();
    // Prompts start at column 2. The board name's prompt has 20 characters and a gap of 2, so its
    // field starts at column 24.
    const int field = 2 + int(prompt.size()) + gap;
    EXPECT_EQ(screen.Text(row, field - gap, gap), std::string(gap, ' '));
    EXPECT_EQ(screen.Text(row, field, int(answer.size())), answer);
    for (int k = 0; k < int(answer.size()); ++k) EXPECT_EQ(screen.Attribute(row, field + k), 0x3B);
    for (int k = int(answer.size()); k < maxLength; ++k) {
        EXPECT_EQ(screen.Character(row, field + k), kShade) << "cell " << k;
        EXPECT_EQ(screen.Attribute(row, field + k), 0x03) << "cell " << k;
    }
    // Columns end at 80, so a field that reaches the edge has no cell after it to look at.
    if (field + maxLength <= 80) {
        EXPECT_EQ(screen.Character(row, field + maxLength), ' ');
    }
}

void ExpectNumberQuestion(const ScreenView& screen, int row, const std::string& prompt, int width,
                          const std::string& digits) {
    SCOPED_TRACE(prompt);
    EXPECT_EQ(screen.Text(row, 2, int(prompt.size())), prompt);
    const int field = 2 + int(prompt.size()) + 2;
    EXPECT_EQ(screen.Text(row, field - 2, 2), "  ");
    // The digits must not be longer than the width, as the subtraction is unsigned. "20" in a
    // width of 3 is followed by one shaded cell.
    std::string shown = digits + std::string(width - digits.size(), char(kShade));
    // The key hint follows the field directly and is 13 characters long, so a field of width 3 has
    // 16 cells compared.
    EXPECT_EQ(screen.Text(row, field, width + 13), shown + "\xF1,\x12,PgUp/PgDn");
    EXPECT_EQ(screen.Attribute(row, field), 0x3B);
}

}  // namespace

TEST(Questionnaire, FillsTheFormAndLeavesTheScreenClearedAndTheCursorHidden) {
    HeadlessRun run(QuestionnaireKeys());
    RunQuestionnaire();
    ExpectQuestionnaireAnswers();
    // Both directions are covered: a question that took too few keys would leave some over, and
    // one that took too many would run the script dry and throw.
    EXPECT_TRUE(run.Host().ScriptDone() && !KeyWaiting()) << "each question took its keys";
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.Screen().RowTrimmed(row), "") << row;
    EXPECT_EQ(run.Screen().CursorShape(), 0x2607);
    EXPECT_EQ(run.Beeps(), 0);
}

// Called by itself, AskBoardQuestions leaves its screen standing, so one look after it returns
// covers all 18 questions.
TEST(Questionnaire, BoardScreenPutsEveryPromptAndFieldInPlace) {
    HeadlessRun run(BoardScreenKeys());
    AskBoardQuestions();
    const ScreenView screen = run.Screen();
    const struct {
        int row;
        const char* prompt;
        int gap, length;  // a number field's length is its width
        const char* answer;
        bool number = false;
    } rows[] = {
        {2, "Enter your BBS Name:", 2, 50, "My BBS"},
        {3, "Enter your BBS Phone Number:", 2, 20, "555-0100"},
        {4, "Enter your alias as SysOp:", 2, 40, "Sysop"},
        {5, "Enter your age:", 2, 3, "20", true},
        {6, "Enter your real name:", 2, 50, "Jo Doe"},
        {7, "Enter your voice phone number:", 2, 20, "555-0199"},
        {8, "Enter your city/state/country:", 2, 41, "Springfield/IL/USA"},
        {9, "What kind of modem do you run:", 2, 41, "USR 14400"},
        {10, "Your current storage in MegaBytes:", 2, 4, "500", true},
        {11, "What kind of computer:", 2, 30, "386DX-40"},
        {12, "List your BBS Affils:", 2, 50, "None"},
        {13, "Enter your BBS Software/Version:", 2, 40, "RA 2.00"},
        {14, "How many users does your BBS have:", 2, 3, "50", true},
        {15, "How many calls per day do you get:", 2, 3, "15", true},
        {16, "How long has your BBS been up:", 2, 25, "2 years"},
        {17, "List other nets/addresses:", 3, 40, "none"},
        {18, "Enter your BBS NUP:", 4, 40, "40"},
        {19, "Enter your BBS Hours of Operation:", 2, 30, "24h"},
    };
    ForEachCase(rows, [&](const auto& r) {
        // The gap in the table counts for text rows only; ExpectNumberQuestion has its gap of 2
        // built in.
        if (r.number)
            ExpectNumberQuestion(screen, r.row, r.prompt, r.length, r.answer);
        else
            ExpectTextQuestion(screen, r.row, r.prompt, r.gap, r.length, r.answer);
        EXPECT_EQ(screen.Attribute(r.row, 2), 0x0F) << "the prompt is shaded";
    });
    EXPECT_EQ(screen.RowTrimmed(1), "");
    EXPECT_EQ(screen.RowTrimmed(21), "");
    // The numbers shown on rows 5, 10, 14 and 15 must also have reached the form, though only
    // Enter was pressed on them.
    EXPECT_EQ(ApplicationForm.SysopAge, 20);
    EXPECT_EQ(ApplicationForm.StorageMb, 500);
    EXPECT_EQ(ApplicationForm.UserCount, 50);
    EXPECT_EQ(ApplicationForm.CallsPerDay, 15);
}

TEST(Questionnaire, AnEmptyRequiredAnswerIsAskedAgainAndBlanksAreAnAnswer) {
    // Enter on the empty board name, then Escape on it, then two blanks.
    HeadlessRun run({Enter, Escape, Keys("  "), Enter});
    // The keys answer just the board name, so the script runs out while the phone number waits.
    EXPECT_TRUE(RunUntilScriptEnds(AskBoardQuestions));
    EXPECT_EQ(ApplicationForm.BbsName.Str(), "  ");
    const ScreenView screen = run.Screen();
    ExpectTextQuestion(screen, 2, "Enter your BBS Name:", 2, 50, "  ");
    // Prompts start at column 2, so column 1 of this row still holds the first letter of the
    // message.
    EXPECT_EQ(screen.Character(3, 1), 'Y') << "the escape message shows where the next prompt "
                                              "does not cover it";
    ExpectTextQuestion(screen, 3, "Enter your BBS Phone Number:", 2, 20, "");
    // The phone prompt has 28 characters, so its empty field starts at 2 + 28 + 2 = 32.
    EXPECT_EQ(screen.CursorColumn(), 32);
    EXPECT_EQ(screen.CursorRow(), 3);
    EXPECT_EQ(run.Beeps(), 0);
}

// A paste far longer than the field and the keyboard buffer, while the board
// name waits: the 50 characters that fit are kept, refusing the rest costs one
// beep in all, and the keys the buffer had no room for one bell.
TEST(Questionnaire, APasteIntoTheBoardNameCostsOneBeep) {
    std::string paste;
    // The letters run in a cycle, so a lost or doubled character would show in the comparison. The
    // 50 that are kept are a to z and then a to x.
    for (int i = 0; i < 10'000; ++i) paste += char('a' + i % 26);
    constexpr double kPasteAt = 1000;
    HeadlessRun run({At(kPasteAt, Keys(paste))});
    // The paste holds no Enter, so the board name is never finished and the step can end only with
    // the script.
    EXPECT_TRUE(RunUntilScriptEnds(AskBoardQuestions));
    EXPECT_EQ(ApplicationForm.BbsName.Str(), paste.substr(0, 50));
    ExpectTextQuestion(run.Screen(), 2, "Enter your BBS Name:", 2, 50, paste.substr(0, 50));
    // The field starts at column 24 and holds 50 characters, so the cursor stands at 74, just past
    // its last cell.
    EXPECT_EQ(run.Screen().CursorColumn(), 74) << "still in the full field";
    EXPECT_EQ(run.Beeps(), 1);
    EXPECT_EQ(run.Host().Bells(), 1);
    EXPECT_LT(run.NowMs() - kPasteAt, 400) << "the time of one beep, not of one beep a refused key";
}

TEST(Questionnaire, MailScreenPutsEveryPromptHeadingAndLineInPlace) {
    HeadlessRun run(MailScreenKeys());
    AskMailQuestions();
    EXPECT_TRUE(run.Host().ScriptDone() && !KeyWaiting()) << "each free line asked once";
    const ScreenView screen = run.Screen();
    ExpectTextQuestion(screen, 2, "What front end mailer do you run:", 2, 40, "FrontDoor 2.02");
    ExpectTextQuestion(screen, 3, "What mail processor are you running:", 2, 37, "Squish");
    ExpectTextQuestion(screen, 4, "List your modem protocols:", 2, 40, "V.32bis");
    // The prompt with its two blanks is 33 characters long, which puts the mark at column 35. The
    // next cell must stay blank: the key itself is not echoed.
    EXPECT_EQ(screen.Text(5, 2, 34), "Do you support TIC files? [Y/N]  \xFB");
    EXPECT_EQ(screen.Character(5, 36), ' ');
    // Each heading is followed by its three lines, so the blocks start four rows apart and the
    // last line is on row 17.
    const struct {
        int row;
        const char* heading;
        const char* lines[3];
    } blocks[] = {
        {6, "Enter 3 lines explaining what you think you are joining:", {"A net", "", ""}},
        {10, "Describe your BBS:  (3 Lines)", {"A small board", "", ""}},
        {14, "What can you contribute to SMi? (3 Lines)", {"Files", "", ""}},
    };
    ForEachCase(blocks, [&](const auto& block) {
        EXPECT_EQ(screen.RowTrimmed(block.row), std::string(" ") + block.heading);
        for (int line = 0; line < 3; ++line) {
            const int row = block.row + 1 + line;
            const std::string text = block.lines[line];
            // A free line has no prompt and its field runs from column 2 to the screen's edge: one
            // blank, the 5 letters of "A net" and 74 shaded cells make 80.
            EXPECT_EQ(screen.Row(row),
                      " " + text + std::string(79 - text.size(), char(kShade)))
                << "row " << row;
        }
    });
    EXPECT_EQ(screen.RowTrimmed(18), "");
}

// The mark alone does not tell whether the question is over: x and n both show X, but only n ends
// it. A wrong key's X is replaced when y follows.
TEST(Questionnaire, TicMarkFollowsEveryKey) {
    const struct {
        std::vector<ScriptPart> keys;
        std::uint8_t mark;
        bool answered;
    } cases[] = {
        {{Keys("x")}, 'X', false},
        {{Keys("x"), Enter, Keys("y")}, 0xFB, true},
        {{Keys("Y")}, 0xFB, true},
        {{Keys("n")}, 'X', true},
        {{Keys("y")}, 0xFB, true},
        {{Up}, 'X', false},  // its 0 gives X, its scan code 'H' again X
    };
    ForEachCase(cases, [&](const auto& c) {
        HeadlessRun run(c.keys);
        // A case whose last key is no answer leaves the question waiting, so its script must run
        // out; an answered one must return.
        EXPECT_EQ(RunUntilScriptEnds(AskTicSupport), !c.answered);
        EXPECT_EQ(run.Screen().Text(5, 2, 33), "Do you support TIC files? [Y/N]  ");
        EXPECT_EQ(run.Screen().Character(5, 35), c.mark);
        EXPECT_EQ(run.Screen().Attribute(5, 35), 0x07);
        EXPECT_EQ(run.Screen().Character(5, 36), ' ') << "no letter after the mark";
        if (c.answered) {
            EXPECT_EQ(ApplicationForm.TicSupport, c.mark == 'X' ? 'N' : 'Y');
        }
    });
}

TEST(Questionnaire, YesNoTakesEitherCaseAndEveryValueAsOneKey) {
    const struct {
        const char* name;
        std::vector<ScriptPart> keys;
        std::uint8_t answer;
    } cases[] = {
        {"y", {Keys("y")}, 'Y'},
        {"n", {Keys("n")}, 'N'},
        {"Y", {Keys("Y")}, 'Y'},
        {"N", {Keys("N")}, 'N'},
        {"other keys are asked over", {Keys("x1 "), Enter, Escape, Backspace, Keys("n")}, 'N'},
        {"Up: 0 then scan code 'H'", {Up, Keys("y")}, 'Y'},
        {"Shift-F6: scan code 'Y'", {pc::ExtendedKey(0x59)}, 'Y'},
        {"Alt-2: scan code 'y'", {pc::ExtendedKey(0x79)}, 'Y'},
        {"scan code 'N'", {pc::ExtendedKey(0x4E)}, 'N'},
        {"Alt-F7: scan code 'n'", {pc::ExtendedKey(0x6E)}, 'N'},
    };
    ForEachCase(cases, [&](const auto& c) {
        HeadlessRun run(c.keys);
        // Starts as neither letter, so a call that returned without storing an answer would fail.
        std::uint8_t answer = 0;
        // The column comes first and the row second, the reverse of the order ScreenView takes
        // them in.
        AskYesNo(2, 4, "Have you read the rules? [Y/N] ", answer);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(run.Host().ScriptDone() && !KeyWaiting());
        EXPECT_EQ(run.Screen().RowTrimmed(4),
                  std::string(" Have you read the rules? [Y/N] ") + char(c.answer));
        // The prompt is 31 characters long with its closing blank, so the letter stands at 2 + 31
        // = 33 and the cursor after it at 34.
        EXPECT_EQ(run.Screen().Attribute(4, 33), 0x0F) << "the letter is shaded, a capital";
        EXPECT_EQ(run.Screen().CursorColumn(), 34);
    });
}

TEST(Questionnaire, YesNoEchoesNothingUntilTheAnswerIsYOrN) {
    HeadlessRun run({Keys("q"), Enter});
    std::uint8_t answer = 0;
    EXPECT_TRUE(RunUntilScriptEnds([&] { AskYesNo(4, 8, "PD Shit: ", answer); }));
    EXPECT_EQ(run.Screen().RowTrimmed(8), "   PD Shit:");
    // Refused keys do not move the cursor either: it still stands right after the prompt, at 4 + 9
    // = 13.
    EXPECT_EQ(run.Screen().CursorColumn(), 13);
}

TEST(Questionnaire, DeclarationScreenPutsEveryLetterInItsColumn) {
    HeadlessRun run(DeclarationScreenKeys());
    AskDeclarations();
    const ScreenView screen = run.Screen();
    // The letter's column is the prompt's column plus its length, closing blanks included: 2 + 50
    // = 52 in the first row. Row 7 is missing because it holds a heading, checked below.
    const struct {
        int row, column;
        const char* prompt;
        int letterColumn;
    } rows[] = {
        {2, 2, "Do you have the experience to set up a net? [Y/N] ", 52},
        {3, 2, "Do you have the necessary softwre to set up? [Y/N] ", 53},
        {4, 2, "Have you read the rules? [Y/N] ", 33},
        {5, 2, "Do you realize you can be dismissed at any time? [Y/N] ", 57},
        {6, 2, "Do you realize that Varrik's decisions are final? [Y/N] ", 58},
        {8, 4, "PD Shit: ", 13},
        {9, 4, "XXX GIFs and Pics:  ", 24},
        {10, 4, "Warez/Elite Files:  ", 24},
        {11, 4, "Virus Development:  ", 24},
        {12, 4, "H/P/A/C:  ", 14},
        {13, 4, "ANSi:  ", 11},
    };
    const char* letters = "YYNNYYNNYNY";
    for (int i = 0; i < 11; ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.prompt);
        EXPECT_EQ(screen.Text(r.row, r.column, int(std::string(r.prompt).size())), r.prompt);
        EXPECT_EQ(screen.Character(r.row, r.letterColumn), letters[i]);
        // The rest of the row up to column 80 must be blank, 28 cells for a letter at column 52,
        // so a key echoed twice would be found.
        EXPECT_EQ(screen.Text(r.row, r.letterColumn + 1, 80 - r.letterColumn),
                  std::string(80 - r.letterColumn, ' '));
    }
    EXPECT_EQ(screen.RowTrimmed(7), " Does your BBS carry:");
    EXPECT_EQ(screen.Attribute(7, 2), 0x0F);
    EXPECT_EQ(screen.RowTrimmed(14), "");
}

// Each case cuts the script where a screen begins, after 0, 36 or 61 parts, so the run stops at
// that screen's first question with the cursor waiting in its field.
TEST(Questionnaire, CursorVisibleOnTheFirstTwoScreensAndHiddenOnTheThird) {
    const std::vector<ScriptPart> all = QuestionnaireKeys();
    const std::size_t board = BoardScreenKeys().size(), mail = MailScreenKeys().size();
    const struct {
        std::size_t keys;
        std::uint16_t shape;
        int row, column;  // where the cursor waits
    } cases[] = {
        {0, 0x0506, 2, 24},
        {board, 0x0506, 2, 37},
        {board + mail, 0x2607, 2, 52},
    };
    ForEachCase(cases, [&](const auto& c) {
        SCOPED_TRACE(c.keys);
        HeadlessRun run(std::vector<ScriptPart>(all.begin(), all.begin() + c.keys));
        EXPECT_TRUE(RunUntilScriptEnds(RunQuestionnaire));
        EXPECT_EQ(run.Screen().CursorShape(), c.shape);
        EXPECT_EQ(run.Screen().CursorRow(), c.row);
        EXPECT_EQ(run.Screen().CursorColumn(), c.column);
        // Of the three screens only the first writes on row 19, its last question, so text here
        // later would be left over from it.
        EXPECT_EQ(run.Screen().RowTrimmed(19), "") << "the screen before was cleared";
    });
}
