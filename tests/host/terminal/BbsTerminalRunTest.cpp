// The program on a local terminal that is a BBS terminal (as over ssh from
// SyncTERM): named by TERM, or by SMIAPP_CHARSET=cp437, it is drawn in code
// page 437 bytes, and every mode it took is given back at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CtermScreen.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// The whole session as one string, so that each terminal is typed exactly the same keys and the
// saved files can be held against one expected file.
std::string TypedRun() {
    std::vector<ScriptPart> parts = {Keys("123456")};
    for (const ScriptPart& part : QuestionnaireKeys()) parts.push_back(part);
    parts.push_back(Keys("kx"));
    return TypedKeys(parts);
}

}  // namespace

TEST(BbsTerminalRun, AWholeRunInCodePage437) {
    struct Case {
        const char* name;
        const char* term;
        const char* charset;
    };
    const Case cases[] = {
        {"TERM=syncterm", "syncterm", nullptr},
        {"TERM=ansi-bbs", "ansi-bbs", nullptr},
        {"SMIAPP_CHARSET=cp437", "xterm-256color", "cp437"},
    };
    ScratchDirectory scratch;
    // Held by pointer, so that the addresses kept in `all` stay valid when this vector grows.
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (const Case& c : cases) {
        // Each run gets its own directory, since each saves a `My_BBS.APP` where it runs. The
        // case's name becomes part of a single-quoted shell path, so it must not contain a single
        // quote.
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory);
        PseudoTerminal::Environment environment{{"TERM", c.term}, {"SMIAPP_COLOR", std::nullopt},
                                                {"ESCDELAY", std::nullopt}};
        // A null charset is passed on as `nullopt`; building a `std::string` from a null pointer
        // would be undefined.
        environment["SMIAPP_CHARSET"] = c.charset ? std::optional<std::string>(c.charset) : std::nullopt;
        // `exec` puts the program in the shell's place, so the status checked later is its own. If
        // `cd` fails, `&&` keeps it from starting.
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd '" + directory.string() + "' && exec '" SMIAPP_BINARY "'", environment));
        all.push_back(terminals.back().get());
    }
    // Typed once the terminal is raw, as a user would.
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows("\x1b[?1049h") || t.Ended(); }));
    for (PseudoTerminal* terminal : all) terminal->Type(TypedRun());
    // Kept rather than asserted here, so that a run that doesn't end is reported from within the
    // cases below.
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    // Pairs each case with its terminal by position, so it relies on the cases being visited in
    // the order of the array.
    std::size_t row = 0;
    ForEachCase(cases, [&](const Case& c) {
        const PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(ended);
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(0));
        // Compares the terminal's settings from before the run with those after it, so a raw mode
        // left on would show.
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore()) << "stty -g";
        const std::string& output = terminal.Output();
        EXPECT_NE(output.find("\x1b[?33h"), std::string::npos) << "bright backgrounds";
        EXPECT_NE(output.find("\x1b]4;"), std::string::npos) << "the palette set";
        EXPECT_FALSE(HasUtf8Graphics(output)) << "code page 437 only";
        // Searched for as one piece, so the order counts too: colours are reset before the screen
        // is cleared, because many terminals fill a cleared screen with the current background.
        EXPECT_NE(output.find("\x1b[?33l\x1b[0m\x1b[2J\x1b[H"), std::string::npos) << "the modes given back, the screen cleared";
        // OSC 104 without an index resets all the palette's colours, not just one.
        EXPECT_NE(output.find("\x1b]104\x1b\\"), std::string::npos) << "the palette given back";
        // The same expected file serves all three cases: the character set changes what is drawn,
        // not what is saved.
        EXPECT_EQ(ReadWholeFile(scratch.Path() / c.name / "My_BBS.APP"),
                  ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures/typical-run.APP.expected"));
    });
}
