// The program in a real terminal: started in a tmux pane of its own, typed at
// with send-keys, read back with capture-pane. Each test runs its own tmux
// server on a socket of its own and stops it at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "content/AboutPage.h"
#include "content/CreditsText.h"
#include "content/RulesPages.h"
#include "pc/Cp437.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TmuxPane.h"
#include "tests/support/TmuxTyping.h"

namespace {

using namespace std::chrono_literals;

// The shell around the program notes the terminal's modes before and after
// it, and its exit status; it ignores the Ctrl-C meant for the program.
std::string PaneScript() {
    return std::string("trap : INT\n") + "stty -g > modes-before\n" + TmuxPane::Quoted(SMIAPP_BINARY) +
           "\necho \"exit status $?\"\nstty -g > modes-after\nexec sleep 600\n";
}

// A line of the program's screen as the terminal shows it: its code page 437
// glyphs in UTF-8.
std::string Shown(const ShortText& text) {
    std::string shown;
    for (std::uint8_t c : text) shown += pc::Cp437Utf8(c);
    return shown;
}

bool ShowsAnything(const TmuxPane& pane) {
    return pane.Screen().find_first_not_of(" \n") != std::string::npos;
}

// The program has drawn the first form screen: the cursor waits in the first
// field (column 24, row 2).
bool AtFirstField(const TmuxPane& pane) {
    return pane.Show("#{alternate_on} #{cursor_flag} #{cursor_x},#{cursor_y}") == "1 1 23,1";
}


// A key for each read-only screen, once it shows, up to the first form screen.
void GoToTheFirstField(const TmuxPane& pane) {
    pane.Type("1");
    ASSERT_TRUE(pane.WaitForText(std::string(AboutTitle))) << pane.Screen();
    ASSERT_TRUE(pane.WaitForText(Shown(ScreenLine(AboutParagraphs[0], 0)))) << pane.Screen();
    for (std::size_t page = 0; page < RulesScreens.size(); ++page) {
        pane.Type(std::to_string(page + 2));
        ASSERT_TRUE(pane.WaitForText(Shown(ScreenLine(RulesScreens[page][0], 0))))
            << "rules screen " << page + 1 << "\n" << pane.Screen();
    }
    pane.Type("6");
    ASSERT_TRUE(pane.WaitFor([&] { return AtFirstField(pane); })) << pane.Screen();
    ASSERT_TRUE(pane.WaitForText("Enter your BBS Name:")) << pane.Screen();
}

void ExpectTerminalRestored(const TmuxPane& pane) {
    EXPECT_EQ(pane.Show("#{alternate_on} #{cursor_flag}"), "0 1")
        << "back on the main screen with the cursor shown";
    ASSERT_TRUE(pane.WaitFor([] { return std::filesystem::exists("modes-after"); }));
    EXPECT_EQ(ReadWholeFile("modes-after"), ReadWholeFile("modes-before")) << "stty -g";
}

class TmuxEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxPane::Present()) GTEST_SKIP() << "tmux is not installed";
    }
    ScratchDirectory scratch_;
};

}  // namespace

TEST_F(TmuxEndToEnd, AWholeRunAsTypedAtTheTerminal) {
    TmuxPane pane(scratch_.Path(), PaneScript());
    ASSERT_TRUE(pane.WaitFor([&] { return ShowsAnything(pane); })) << "the logo fades in";
    GoToTheFirstField(pane);
    if (HasFatalFailure()) return;

    const std::vector<ScriptPart> answers = QuestionnaireKeys();
    TypeScript(pane, {answers.front()});
    ASSERT_TRUE(pane.WaitForText("Enter your BBS Name:  My BBS")) << pane.Screen();
    TypeScript(pane, {answers.begin() + 1, answers.end()});
    ASSERT_TRUE(pane.WaitForText("send My_BBS.APP to")) << pane.Screen();
    pane.Type(" ");
    ASSERT_TRUE(pane.WaitForText(CreditsText[2].Str())) << pane.Screen();
    pane.Type("x");
    ASSERT_TRUE(pane.WaitForText("exit status 0")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("smiapp: wrote My_BBS.APP (48 lines, code page 437, CR LF)\nexit status 0"),
              std::string::npos)
        << "where the report went, in the shell once the terminal is back\n" << pane.Screen();

    ExpectTerminalRestored(pane);
    const auto fixture =
        std::filesystem::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures/typical-run.APP.expected";
    EXPECT_EQ(ReadWholeFile("My_BBS.APP"), ReadWholeFile(fixture));
}

TEST_F(TmuxEndToEnd, CtrlCStopsTheProgramAndTheShellSeesWhy) {
    TmuxPane pane(scratch_.Path(), PaneScript(), 100, 30);
    ASSERT_TRUE(pane.WaitFor([&] { return ShowsAnything(pane); })) << "the logo fades in";

    pane.Press("C-c");
    ASSERT_TRUE(pane.WaitForText("exit status 255")) << pane.Screen();
    EXPECT_NE(pane.Screen().find("^C\nexit status 255"), std::string::npos)
        << "the break line comes after the restore, in the shell\n" << pane.Screen();
    ExpectTerminalRestored(pane);
}

// A paste of 4,000 characters and a line end into the board name, as tmux
// pastes it, marked since the program asked for bracketed paste: the 50 that
// fit are kept, the refusals of the rest take one beep, and the line end
// after them is Enter, which moves on to the phone number at once (with a beep
// for each refused key it would come after 13 minutes). Every key of it fits
// in the keyboard buffer.
TEST_F(TmuxEndToEnd, APasteIntoAFullFieldCostsOneBeep) {
    TmuxPane pane(scratch_.Path(), PaneScript());
    ASSERT_TRUE(pane.WaitFor([&] { return ShowsAnything(pane); })) << "the logo fades in";
    GoToTheFirstField(pane);
    if (HasFatalFailure()) return;

    std::string paste;
    for (int i = 0; i < 4'000; ++i) paste += char('a' + i % 26);
    const std::filesystem::path file = scratch_.Path() / "paste";
    WriteWholeFile(file, paste + "\n");
    pane.Tmux("load-buffer -b paste " + TmuxPane::Quoted(file.string()));
    pane.Tmux("paste-buffer -p -d -b paste");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Show("#{cursor_x},#{cursor_y}") == "31,2"; }))
        << "at the phone number\n" << pane.Screen();
    EXPECT_NE(pane.Screen().find("Enter your BBS Name:  " + paste.substr(0, 50) + "\n"), std::string::npos)
        << pane.Screen();

    pane.Press("C-c");
    ASSERT_TRUE(pane.WaitForText("exit status 255")) << pane.Screen();
    ExpectTerminalRestored(pane);
}

// With TERM=linux the program sets the console's palette and resets it on the
// way out. tmux is no Linux console: it ignores the palette sequences, but
// reads every other one, and its pane's output shows what a console would get.
TEST_F(TmuxEndToEnd, LinuxConsolePaletteSetAndGivenBack) {
    const std::string program = "env -u SMIAPP_COLOR TERM=linux " + TmuxPane::Quoted(SMIAPP_BINARY);
    TmuxPane pane(scratch_.Path(), std::string("trap : INT\nstty -g > modes-before\n") +
                                       "while [ ! -e go ]; do sleep 0.02; done\n" + program +
                                       "\necho \"exit status $?\"\nstty -g > modes-after\nexec sleep 600\n");
    const std::filesystem::path output = scratch_.Path() / "output";
    pane.Tmux("pipe-pane -O " + TmuxPane::Quoted("cat > " + TmuxPane::Quoted(output.string())));
    WriteWholeFile(scratch_.Path() / "go", "");

    ASSERT_TRUE(pane.WaitFor([&] { return ShowsAnything(pane); })) << "the logo fades in";
    pane.Type("1");
    ASSERT_TRUE(pane.WaitForText(Shown(ScreenLine(AboutParagraphs[0], 0)))) << pane.Screen();
    pane.Press("C-c");
    ASSERT_TRUE(pane.WaitForText("exit status 255")) << pane.Screen();
    ExpectTerminalRestored(pane);

    std::string bytes;
    ASSERT_TRUE(pane.WaitFor([&] {
        bytes = std::filesystem::exists(output) ? ReadWholeFile(output) : "";
        return bytes.find("\x1b[?1049l") != std::string::npos;
    })) << "the program's output, to its last mode";
    const std::size_t firstPalette = bytes.find("\x1b]P"), lastPalette = bytes.rfind("\x1b]P");
    ASSERT_NE(firstPalette, std::string::npos) << "the palette set";
    for (int entry = 0; entry < 16; ++entry) {
        const std::string setEntry = "\x1b]P" + std::string(1, "0123456789abcdef"[entry]);
        EXPECT_EQ(bytes.compare(firstPalette + entry * 10, 4, setEntry), 0) << "all 16 at first: " << entry;
    }
    const std::size_t reset = bytes.rfind("\x1b]R\x1b\\\x1b[?2026l");
    ASSERT_NE(reset, std::string::npos) << "the palette reset, then the modes";
    EXPECT_GT(reset, lastPalette);
}

// As in any terminal program: Ctrl-Z gives the terminal back to the shell and
// stops; fg takes it again and draws the screen as it was.
TEST_F(TmuxEndToEnd, CtrlZSuspendsAndFgRedraws) {
    // An interactive shell, for its job control.
    TmuxPane pane(scratch_.Path(), "PS1='shell> ' exec sh -i\n");
    ASSERT_TRUE(pane.WaitForText("shell>")) << pane.Screen();
    pane.Type("stty -g > modes-before");
    pane.Press("Enter");
    ASSERT_TRUE(pane.WaitFor([] { return std::filesystem::exists("modes-before"); }));
    pane.Type(TmuxPane::Quoted(SMIAPP_BINARY));
    pane.Press("Enter");
    ASSERT_TRUE(pane.WaitForText("[ ] [")) << "the logo and its pause prompt\n" << pane.Screen();
    auto logo = [&] { return pane.Screen().substr(0, 20 * 81); };  // above the prompt's animation
    const std::string shown = logo();

    pane.Press("C-z");
    ASSERT_TRUE(pane.WaitForText("Stopped")) << pane.Screen();
    EXPECT_EQ(pane.Show("#{alternate_on} #{cursor_flag}"), "0 1") << "the shell's screen, its cursor";
    EXPECT_EQ(TmuxPane::Run("stty -g -F " + TmuxPane::Quoted(pane.Show("#{pane_tty}"))), ReadWholeFile("modes-before"))
        << "the shell's modes";

    pane.Type("fg; echo \"exit status $?\"");
    pane.Press("Enter");
    ASSERT_TRUE(pane.WaitFor([&] { return pane.Show("#{alternate_on}") == "1" && logo() == shown; }))
        << "drawn again as it was\n" << pane.Screen();
    pane.Press("C-c");
    ASSERT_TRUE(pane.WaitForText("exit status 255")) << pane.Screen();
    EXPECT_EQ(pane.Show("#{alternate_on} #{cursor_flag}"), "0 1");
}

// Whether the terminal decodes UTF-8 is asked of the terminal, not of the
// locale: tmux does, with no locale set, as in many a container, and the
// program runs as ever.
TEST_F(TmuxEndToEnd, NoLocaleInATerminalThatDecodesUtf8) {
    TmuxPane pane(scratch_.Path(), std::string("trap : INT\nstty -g > modes-before\n") +
                                       "env -u LANG -u LC_ALL -u LC_CTYPE " + TmuxPane::Quoted(SMIAPP_BINARY) +
                                       "\necho \"exit status $?\"\nstty -g > modes-after\nexec sleep 600\n");
    ASSERT_TRUE(pane.WaitFor([&] { return ShowsAnything(pane); })) << "the logo fades in";
    GoToTheFirstField(pane);
    if (HasFatalFailure()) return;
    pane.Press("C-c");
    ASSERT_TRUE(pane.WaitForText("exit status 255")) << pane.Screen();
    ExpectTerminalRestored(pane);
}

// The same pane through luit, which gives the program a terminal of Latin-1
// characters: the program says so in one line, and leaves that terminal as
// it was, its modes, its screen, no trace of the character it tried.
TEST_F(TmuxEndToEnd, ATerminalOfEightBitCharactersIsRefused) {
    if (std::system("command -v luit >/dev/null 2>&1") != 0) GTEST_SKIP() << "luit is not installed";
    const std::string program = "stty -g > modes-before; " + TmuxPane::Quoted(SMIAPP_BINARY) +
                                " 2>refusal; echo \"exit status $?\"; stty -g > modes-after";
    TmuxPane pane(scratch_.Path(), "echo 'on the screen before'\nenv -u LANG -u LC_ALL -u LC_CTYPE "
                                   "luit -encoding ISO8859-1 -- sh -c " + TmuxPane::Quoted(program) + "\nexec sleep 600\n");
    ASSERT_TRUE(pane.WaitForText("exit status")) << pane.Screen();
    EXPECT_EQ(ReadWholeFile("refusal"),
              "smiapp: terminal not UTF-8: use a UTF-8 locale, --window or SMIAPP_CHARSET=cp437\n");
    EXPECT_NE(pane.Screen().find("on the screen before\nexit status 1\n"), std::string::npos) << pane.Screen();
    EXPECT_EQ(pane.Screen().find("\xc3\x83"), std::string::npos) << "the character tried, as Latin-1 shows it";
    ExpectTerminalRestored(pane);
}
