/*
 * Shows the about page and the rules, each screen going through the same two steps:
 * WriteParagraphs puts the text down unseen, then RevealAndPause fades it in and waits for a key.
 */
#include "app/InformationPages.h"

#include <cstdint>

#include "content/AboutPage.h"
#include "content/RulesPages.h"
#include "palette/Fades.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "screen/ShadedText.h"

namespace {

constexpr int kTitleColumn = 31;
constexpr std::uint8_t kPromptColumn = 31;
constexpr int kTitleRows = 2;  // the title and the empty row under it

void WriteLine(const ShortText& line) {
    WriteShaded(line);
    WriteLineEnd();
}

void WriteParagraphs(const ProseScreen& screen) {
    for (std::size_t p = 0; p < screen.size(); ++p) {
        // The empty row goes between paragraphs only, so none follows the last.
        if (p > 0) WriteLineEnd();
        for (std::size_t line = 0; line < screen[p].lines.size(); ++line)
            WriteLine(ScreenLine(screen[p], line));
    }
}

// The prompt goes on row 24, or on row 25 below text that reaches row 24.
void RevealAndPause(int textRows) {
    FadeIn();
    // With 22 rows of text under the two title rows, textRows is 24 and the prompt moves to row
    // 25.
    ShowPausePrompt(kPromptColumn, textRows >= 24 ? 25 : 24);
    GetKey();
}

}  // namespace

void ShowAboutPage() {
    MoveCursor(kTitleColumn, 1);
    WriteLine(AboutTitle);
    WriteLineEnd();
    WriteParagraphs(AboutParagraphs);
    RevealAndPause(kTitleRows + RowsUsed(AboutParagraphs));
}

void ShowRulesPages() {
    for (std::size_t screen = 0; screen < RulesScreens.size(); ++screen) {
        // The first screen relies on the caller's cleared, black screen.
        if (screen > 0) {
            FadeOut();
            ClearScreen();
        }
        WriteParagraphs(RulesScreens[screen]);
        RevealAndPause(RowsUsed(RulesScreens[screen]));
    }
}
