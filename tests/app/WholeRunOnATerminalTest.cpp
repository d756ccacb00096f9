// The program itself from start to exit on a terminal of its own, the whole
// questionnaire typed ahead: what the user is left with once it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ApplicationFile.h"
#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TerminalEmulator.h"

namespace {

namespace fs = std::filesystem;

// Taken from the source directory, so the fixtures are found whatever directory the test runs in.
const fs::path kFixtures = fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";
// The terminal's return from the alternate screen to the normal one. What is printed after the
// last of these is what the user still sees in the shell.
constexpr std::string_view kLeaveAlternateScreen = "\x1b[?1049l";
// Deliberately unlike a real report, so a failed write that touched the old file shows.
const std::string kEarlierReport = "an earlier application\r\n";

// Every key of the run as the terminal sends it, with the board named `board`.
std::string TypedRun(const std::string& board) {
    // The keys are flattened into one string and their times are dropped, since everything is
    // typed at once. The order still has to match the screens, and the last two characters must
    // stay "k" and "x", because the hang-up test cuts off exactly those two.
    std::vector<ScriptPart> parts = {Keys("123456")};  // the logo, the about page, the rules
    for (const ScriptPart& part : QuestionnaireKeys()) parts.push_back(part);
    parts.push_back(Keys("kx"));  // the sending instructions, the credits
    std::string typed;
    for (const ScriptPart& part : parts)
        for (const headless::ScriptEvent& event : part.events)
            typed += event.event.key == pc::key::Enter ? '\r' : char(pc::CharacterOf(event.event.key));
    // The shared answers must contain "My BBS", six characters long. If they did not, find would
    // give npos and replace would throw.
    return typed.replace(typed.find("My BBS"), 6, board);
}

// What already stands under the report's name before the program starts. A directory there makes
// the write fail, while an earlier report must be replaced by a good run and survive a failed one.
enum class InTheWay { Nothing, EarlierReport, Directory };
// Listed in the order of the fallbacks: the file itself, $TMPDIR, /tmp and at last standard
// output.
enum class Kept { InItsFile, InTemporary, InSlashTmp, Printed };
enum class ErrorsTo { Terminal, File, Pipe };

// What the board is called, the report that gives and what it holds.
struct Board {
    // The typed name and the file name differ where a character does not suit a file name: the
    // space in "My BBS" and the slash in "../etc" both become underscores, so the second report
    // stays in the working directory.
    const char* typed;
    const char* report;
    const char* fixture;
};
constexpr Board kMyBbs{"My BBS", "My_BBS.APP", "typical-run.APP.expected"};
// A name that starts with dots is a name like any other (the page offers this one too).
constexpr Board kDotted{"../etc", ".._etc.APP", "dotted-board.APP.expected"};

// One run of the program and what it should leave. For a failed run the exit status is the number
// of the runtime error, so 21 goes with "021"; the reason is the system's text for the failure.
struct RunCase {
    const char* name;
    Board board;
    InTheWay inTheWay;
    const char* limits;  // shell commands before the program
    ErrorsTo errorsTo;   // the program's standard error
    int status;
    const char* error;   // the runtime error's number, "" after a normal run
    const char* reason;  // why the report could not be written
    Kept kept;           // where it went instead
};

// The file size limit does not apply to a terminal, so printing still works when neither the
// report nor a copy can be written. With a limit of 7 descriptors only numbers 0 to 6 can be open.
// Each case's name also names its directory, so names must differ.
const RunCase kCases[] = {
    {"a normal run", kMyBbs, InTheWay::EarlierReport, "", ErrorsTo::Terminal, 0, "", "", Kept::InItsFile},
    {"errors to a file", kMyBbs, InTheWay::Nothing, "", ErrorsTo::File, 0, "", "", Kept::InItsFile},
    {"errors to a pipe", kMyBbs, InTheWay::Nothing, "", ErrorsTo::Pipe, 0, "", "", Kept::InItsFile},
    {"a directory in the way", kMyBbs, InTheWay::Directory, "", ErrorsTo::Terminal, 21, "021", "Is a directory",
     Kept::InTemporary},
    {"a directory in the way and $TMPDIR missing", kMyBbs, InTheWay::Directory, "export TMPDIR=/nonexistent",
     ErrorsTo::Terminal, 21, "021", "Is a directory", Kept::InSlashTmp},
    // The limit holds for every file the process writes: the copies too.
    {"a file size limit", kMyBbs, InTheWay::EarlierReport, "ulimit -f 1", ErrorsTo::Terminal, 27, "027",
     "File too large", Kept::Printed},
#if !SMIAPP_SANITIZED  // the sanitizers' runtime holds descriptors of its own
    {"too few file descriptors", kMyBbs, InTheWay::EarlierReport, "ulimit -n 7", ErrorsTo::Terminal, 24, "024",
     "Too many open files", Kept::Printed},
#endif
    {"a board called ../etc", kDotted, InTheWay::Nothing, "", ErrorsTo::Terminal, 0, "", "", Kept::InItsFile},
};

// The case names contain spaces and become directory names, so the shell needs the quotes. A path
// with a single quote in it would end the quoting early.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The shell's commands for a case, its standard error caught in `errors`.
std::string Script(const RunCase& c, const fs::path& directory, const fs::path& errors) {
    // Status 99 marks a failed preparation; it is none of the statuses the cases expect, so it
    // cannot pass for the program's own.
    std::string script = "cd " + Quoted(directory) + " || exit 99\n";
    if (*c.limits) script += std::string(c.limits) + " || exit 99\n";
    const std::string program = Quoted(SMIAPP_BINARY);
    // With exec the program takes the shell's place, so the terminal sees the program's own exit
    // status. The pipe needs a shell that stays to run both sides.
    switch (c.errorsTo) {
        case ErrorsTo::Terminal:
            return script + "exec " + program + "\n";
        case ErrorsTo::File:
            return script + "exec " + program + " 2>" + Quoted(errors) + "\n";
        case ErrorsTo::Pipe:
            // Descriptor 3 keeps the terminal while the program's standard output is the pipe. The
            // redirections work from left to right: errors go to the pipe, output goes back to the
            // terminal, and the spare descriptor is closed for the program. The shell waits for
            // the pipeline, so the errors file is complete when it exits, and $? is the status of
            // cat, the last command.
            return script + "{ " + program + " 2>&1 >&3 3>&- | cat >" + Quoted(errors) +
                   "; } 3>&1\nexit $?\n";
    }
    return script;
}

}  // namespace

// All cases run side by side, each on its own terminal and in its own directory, and are checked
// one after another once they have ended. The waiting is thus shared instead of added up.
TEST(WholeRunOnATerminal, WhatIsLeftAfterTheRun) {
    ScratchDirectory scratch;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (const RunCase& c : kCases) {
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory / "tmp");
        // Both obstacles must be in place before the terminal starts the program.
        if (c.inTheWay == InTheWay::Directory) fs::create_directory(directory / c.board.report);
        if (c.inTheWay == InTheWay::EarlierReport) WriteWholeFile(directory / c.board.report, kEarlierReport);
        // The errors file lies beside the case's directory, not in it, so the later listing of
        // that directory holds only what the program left there.
        terminals.push_back(std::make_unique<PseudoTerminal>(
            Script(c, directory, scratch.Path() / (std::string(c.name) + ".errors")),
            PseudoTerminal::Environment{{"TERM", "xterm-256color"},
                                        {"TMPDIR", (directory / "tmp").string()},
                                        {"SMIAPP_COLOR", std::nullopt},
                                        {"ESCDELAY", std::nullopt}}));
        // The plain pointers stay valid while the vector grows, because only the owning pointers
        // move, not the terminals.
        all.push_back(terminals.back().get());
    }
    // Typing waits until the program has switched to its own screen. A program that ended early
    // also stops the wait, so its status is reported with its case below.
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows("\x1b[?1049h") || t.Ended(); }));
    for (std::size_t i = 0; i < all.size(); ++i) all[i]->Type(TypedRun(kCases[i].board.typed));
    // Kept in a variable instead of asserted here, so that a run that hangs is reported with the
    // status of each case.
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });

    std::size_t row = 0;
    ForEachCase(kCases, [&](const RunCase& c) {
        const std::string report = ReadWholeFile(kFixtures / c.board.fixture);
        // The terminals were created in the order of the cases, and the counter pairs them again.
        // It must advance before the first ASSERT, which leaves only this case's lambda; otherwise
        // the next cases would look at the wrong terminal.
        const PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(ended) << DescribeStatus(terminal.Status());
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(c.status));
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore()) << "stty -g";

        // What follows the program's own screen, in the shell.
        const std::string& output = terminal.Output();
        // The last switch back counts, in case the program leaves its screen more than once.
        const std::size_t restored = output.rfind(kLeaveAlternateScreen);
        ASSERT_NE(restored, std::string::npos);
        std::string after = output.substr(restored + kLeaveAlternateScreen.size());
        if (*c.error) {
            // The text stops at the colon, so the number of the source line may change without
            // breaking the test.
            const std::string error = std::string("Runtime error ") + c.error + " at app/ApplicationFile.cpp:";
            EXPECT_TRUE(after.starts_with(error)) << after;
            // Removes the error's whole line. If there is no line end, npos + 1 wraps to 0 and
            // nothing is removed.
            after.erase(0, after.find('\n') + 1);
        }
        std::string printedAfterTheError;
        if (c.kept == Kept::Printed) {
            // On a terminal the printed report and the notice arrive in one stream, and the last
            // "smiapp: " is where the notice begins. With errors sent elsewhere, everything left
            // is the report.
            const std::size_t end = c.errorsTo == ErrorsTo::Terminal ? after.rfind("smiapp: ") : after.size();
            printedAfterTheError = after.substr(0, end);
            after.erase(0, end);
        }
        std::string notice = after;
        if (c.errorsTo != ErrorsTo::Terminal) {
            EXPECT_EQ(after, "") << "nothing more on the terminal";
            notice = ReadWholeFile(scratch.Path() / (std::string(c.name) + ".errors"));
        }
        // The terminal turns the program's LF into CR LF on output; a file receives the LF as
        // written.
        const std::string lineEnd = c.errorsTo == ErrorsTo::Terminal ? "\r\n" : "\n";

        const fs::path directory = scratch.Path() / c.name;
        const fs::path temporary = directory / "tmp";
        std::vector<fs::path> saved;
        for (const auto& entry : fs::directory_iterator(temporary)) saved.push_back(entry.path());
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.path().filename() != "tmp") left.push_back(entry.path().filename());
        // One entry under the report's name, whether it is the new report, the earlier one or the
        // directory that stood in the way.
        EXPECT_EQ(left, std::vector<std::string>{c.board.report}) << "no temporary file";

        if (!*c.error) {
            EXPECT_EQ(ReadWholeFile(directory / c.board.report), report);
            // With errors on a pipe a successful run says nothing at all; on a terminal or in a
            // file it names the report it wrote.
            EXPECT_EQ(notice, c.errorsTo == ErrorsTo::Pipe
                                  ? ""
                                  : "smiapp: wrote " + std::string(c.board.report) + " (48 lines, code page 437, CR LF)" +
                                        lineEnd);
            EXPECT_TRUE(saved.empty());
            return;
        }
        // The report kept: whole in the temporary directory, else in /tmp, else
        // printed after the runtime error, as --print-report shows it; and the
        // earlier file in its place.
        const std::string failure = "smiapp: cannot write " + std::string(c.board.report) + ": " + c.reason;
        if (c.kept == Kept::InTemporary) {
            // The copy's name is not known beforehand, so it is read from the directory and then
            // looked for in the notice.
            ASSERT_EQ(saved.size(), 1u) << notice;
            EXPECT_EQ(notice, failure + "; saved it as " + saved.front().string() + " instead" + lineEnd);
            EXPECT_EQ(ReadWholeFile(saved.front()), report);
        } else if (c.kept == Kept::InSlashTmp) {
            EXPECT_TRUE(saved.empty());
            const std::string start = failure + "; saved it as /tmp/";
            ASSERT_TRUE(notice.starts_with(start)) << notice;
            // The copy's path is cut out of the notice: back 5 characters to take in "/tmp/", then
            // without the 8 of " instead" and the line end. For "/tmp/x" with CR LF, 11 characters
            // follow the start, and 11 + 5 - 8 - 2 gives the 6 of the path.
            const fs::path copy = notice.substr(start.size() - 5, notice.size() - start.size() + 5 - 8 - lineEnd.size());
            // Putting the notice together again proves that it really ends in the words the
            // subtraction took for granted.
            EXPECT_EQ(notice, failure + "; saved it as " + copy.string() + " instead" + lineEnd);
            EXPECT_EQ(ReadWholeFile(copy), report);
            // This copy lies outside the scratch directory, so the test removes it itself.
            fs::remove(copy);
        } else {
            EXPECT_TRUE(saved.empty());
            EXPECT_EQ(notice, failure + "; cannot save it in " + temporary.string() + " or /tmp either: " + c.reason +
                                  "; printed it on standard output instead" + lineEnd);
            std::string printed = ApplicationReportInUtf8(report);
            // Each insertion moves the LF one place on, so the search goes on two places later:
            // "a\nb" has its LF at 1, becomes "a\r\nb", and the search resumes at 3.
            if (c.errorsTo == ErrorsTo::Terminal) {
                // The terminal turns each LF into CR LF.
                for (std::size_t at = 0; (at = printed.find('\n', at)) != std::string::npos; at += 2)
                    printed.insert(at, "\r");
            }
            EXPECT_EQ(printedAfterTheError, printed);
        }
        // Only failed runs come this far, since the normal ones returned above after finding the
        // new report in the file.
        if (c.inTheWay == InTheWay::EarlierReport) {
            EXPECT_EQ(ReadWholeFile(directory / c.board.report), kEarlierReport) << "the earlier file kept";
        }
    });
}

namespace {

// Every answer typed, and the program waiting at the sending instructions.
bool ShowsTheSendingInstructions(PseudoTerminal& terminal, TerminalEmulator& screen, std::size_t& fed) {
    // Only output that came since the last call is fed, with the emulator keeping its state
    // between calls. Feeding the same bytes twice would draw them twice, so each terminal needs
    // its own screen and offset.
    screen.Feed(std::string_view(terminal.Output()).substr(fed));
    fed = terminal.Output().size();
    return screen.Row(1).starts_with(U"send My_BBS.APP to Ochre Vex");
}

}  // namespace

// A hang-up or a signal at the last screen, every answer in, or a fatal
// signal while the report is being written (a disk slow to flush it): the
// whole report is written all the same, and the end line on stderr says so.
// A hang-up, a terminate or a quit ends the input, as in the window; the
// last two then end the process by their signal.
TEST(WholeRunOnATerminal, AHangUpOrASignalAtTheSendingInstructionsKeepsTheReport) {
    struct Case {
        const char* name;
        int signal;  // sent to the program, or 0 for a hang-up of its terminal
        std::string status;
        std::string line;
        bool whileWritten = false;  // sent once the key is in and the report's flush is held
    };
    const std::string written = "wrote My_BBS.APP (48 lines, code page 437, CR LF)\n";
    const std::string inputEnded = "smiapp: the input ended at the sending instructions; " + written;
    const Case cases[] = {
        {"a hang-up", 0, ExitedWith(255), inputEnded},
        {"SIGTERM", SIGTERM, KilledBy(SIGTERM), inputEnded},
        {"SIGQUIT", SIGQUIT, KilledBy(SIGQUIT), inputEnded},
        {"SIGHUP from outside", SIGHUP, ExitedWith(255), inputEnded},
        {"SIGUSR1", SIGUSR1, KilledBy(SIGUSR1), "smiapp: ended by a signal; " + written},
        {"SIGUSR1 while it is written", SIGUSR1, KilledBy(SIGUSR1), "smiapp: ended by a signal; " + written, true},
    };
    // The slow disk is a library loaded before the program's own, which a
    // sanitizer's runtime would not have.
    const bool holdFsync = !SMIAPP_SANITIZED;
    ScratchDirectory scratch;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    std::string typed = TypedRun("My BBS");
    typed.resize(typed.size() - 2);  // not the key at the instructions, nor the one for the credits
    for (const Case& c : cases) {
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory / "tmp");
        PseudoTerminal::Environment environment{{"TERM", "xterm-256color"},
                                                {"TMPDIR", (directory / "tmp").string()},
                                                {"SMIAPP_COLOR", std::nullopt},
                                                {"ESCDELAY", std::nullopt}};
        if (c.whileWritten && holdFsync) {
            environment["LD_PRELOAD"] = SMIAPP_HELD_FSYNC;
            environment["SMIAPP_TEST_HELD_FSYNC"] = (scratch.Path() / "held").string();
        }
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "cd " + Quoted(directory) + " || exit 99\nexec " + Quoted(SMIAPP_BINARY) + " 2>" +
                Quoted(directory / "errors") + "\n",
            environment));
        all.push_back(terminals.back().get());
    }
    ASSERT_TRUE(PumpUntil(all, [](PseudoTerminal& t) { return t.Shows("\x1b[?1049h") || t.Ended(); }));
    for (PseudoTerminal* terminal : all) terminal->Type(typed);
    std::vector<std::unique_ptr<TerminalEmulator>> screens;
    std::vector<std::size_t> fed(all.size(), 0);
    for (std::size_t i = 0; i < all.size(); ++i) screens.push_back(std::make_unique<TerminalEmulator>(80, 25));
    for (auto& screen : screens) screen->KeepAlternateScreen();
    ASSERT_TRUE(PumpUntil(all, [&](PseudoTerminal& t) {
        const std::size_t i = std::size_t(std::find(all.begin(), all.end(), &t) - all.begin());
        return t.Ended() || ShowsTheSendingInstructions(t, *screens[i], fed[i]);
    })) << "the sending instructions never showed";
    bool held = true;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (cases[i].whileWritten) {
            all[i]->Type(" ");
            if (holdFsync)
                held = PumpUntil(all, [&](PseudoTerminal& t) { return fs::exists(scratch.Path() / "held") || t.Ended(); });
        }
        if (cases[i].signal)
            ::kill(all[i]->Pid(), cases[i].signal);
        else
            all[i]->HangUp();
    }
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });
    ASSERT_TRUE(held) << "the report's flush was never held";

    std::size_t row = 0;
    ForEachCase(cases, [&](const Case& c) {
        const PseudoTerminal& terminal = *terminals[row++];
        ASSERT_TRUE(ended) << DescribeStatus(terminal.Status());
        EXPECT_EQ(DescribeStatus(terminal.Status()), c.status);
        const fs::path directory = scratch.Path() / c.name;
        EXPECT_EQ(ReadWholeFile(directory / "My_BBS.APP"), ReadWholeFile(kFixtures / "typical-run.APP.expected"));
        EXPECT_EQ(ReadWholeFile(directory / "errors"), c.line);
        EXPECT_TRUE(fs::is_empty(directory / "tmp")) << "no copy: the file itself is written";
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(directory)) left.push_back(entry.path().filename());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"My_BBS.APP", "errors", "tmp"})) << "no temporary file";
    });
}
