// The black surround is the alternate screen's: leaving it gives the user back
// their own screen, its text and its colours, as it was.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "host/terminal/FrameRenderer.h"
#include "tests/support/LoopedRenderer.h"
#include "host/terminal/TerminalSession.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TerminalEmulator.h"
#include "tools/ScreenModels.h"

TEST(SurroundGivenBack, TheUsersScreenComesBackWithItsOwnColours) {
    constexpr int kColumns = 100, kRows = 30;
    // The lambda draws one frame and returns. It makes no call to leave the alternate screen, so
    // the sequence sought below has to come as its locals go out of scope.
    PseudoTerminal terminal(
        [] {
            terminal::TerminalSession session;
            LoopedRenderer renderer(terminal::ColourDepth::TrueColour);
            const terminal::TerminalSession::Size size = session.QuerySize();
            renderer.SetTerminalSize(size.columns, size.rows);
            session.Write(renderer.Render(screen_models::MenuScreen()));
        },
        kColumns, kRows);
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));

    TerminalEmulator emulator(kColumns, kRows);
    emulator.KeepAlternateScreen();
    // Fed ahead of the program's output, so this text stands on the main screen before the switch.
    emulator.Feed("$ smiapp");
    const std::string& output = terminal.Output();
    // The cut falls just before the last leave sequence, so the first part ends with the alternate
    // screen still up.
    const std::size_t leaving = output.rfind("\x1b[?1049l");
    ASSERT_NE(leaving, std::string::npos);
    emulator.Feed(output.substr(0, leaving));
    ASSERT_TRUE(emulator.alternateScreen);
    const auto defaultPaper = [&emulator](int row, int column) {
        const VTermScreenCell cell = emulator.Cell(row, column);
        // The flag tells the default background from a black set explicitly, which may look the
        // same.
        return VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    };
    // Without this check the later ones would pass even if no surround had been painted.
    EXPECT_FALSE(defaultPaper(0, 0)) << "the surround painted";

    emulator.Feed(output.substr(leaving));
    EXPECT_FALSE(emulator.alternateScreen);
    EXPECT_EQ(emulator.RowText(0, 10), "$ smiapp  ");
    // Column 99 and row 29 are the last of the 100 by 30.
    for (const auto& [row, column] : {std::pair{0, 0}, std::pair{0, 99}, std::pair{29, 50}, std::pair{15, 5}})
        EXPECT_TRUE(defaultPaper(row, column)) << row << "," << column;
}
