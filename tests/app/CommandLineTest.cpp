// What the program says before it takes the terminal, if it takes it at all:
// its options, and the settings it refuses. Each case runs on a terminal of
// its own, standard error caught in a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "host/posix/EnvironmentVariables.h"
#include "host/terminal/ColourDepth.h"
#include "pc/Frame.h"
#include "tests/support/CaseTable.h"
#include "tests/support/RunShell.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: smiapp [-h | --help | --version | --window | --print-report FILE]\n"
    "       smiapp (--telnet | --door FILE) --reports DIR\n";
constexpr const char* kHelpStart = "smiapp - the ShadeMesh International (SMi) application generator\n";
// Begins with its colon because the cases put the reason in front of it, as in "smiapp: TERM is
// dumb".
constexpr const char* kNeedsATerminal = ": needs a terminal with colour and cursor movement\n";

struct CommandCase {
    const char* name;
    // Pasted unquoted into a shell command, so blanks part the arguments: "--window extra" gives
    // two.
    const char* arguments;
    // Laid over the settings every case starts with, so a case names only what it changes. A
    // nullopt unsets the variable, which is not the same as an empty value, though the program
    // answers both alike for TERM.
    PseudoTerminal::Environment environment;
    // In the table, 0 is an answer given, 2 a wrong command line and 1 a setting the program
    // refuses.
    int status;
    std::string output;  // on the terminal: standard output; "help" for the help text
    std::string errors;  // standard error
};

const std::vector<CommandCase>& Cases() {
    static const std::vector<CommandCase> cases = {
        {"-h", "-h", {}, 0, "help", ""},
        {"--help", "--help", {}, 0, "help", ""},
        {"--version", "--version", {}, 0, "smiapp " SMIAPP_VERSION "\n", ""},
        {"an unknown long option", "--colour", {}, 2, "", std::string("smiapp: unknown option '--colour'\n") + kUsage},
        {"an unknown short option", "-x", {}, 2, "", std::string("smiapp: unknown option '-x'\n") + kUsage},
        {"an argument", "My_BBS", {}, 2, "", std::string("smiapp: unexpected argument 'My_BBS'\n") + kUsage},
        {"an argument beside an option", "--window extra", {}, 2, "",
         std::string("smiapp: unexpected argument 'extra'\n") + kUsage},
        {"help met first", "--help --version", {}, 0, "help", ""},
        {"help after a mode", "--window --help", {}, 0, "help", ""},
        {"help twice", "-h -h", {}, 0, "help", ""},
        {"help before a wrong option", "--help --colour", {}, 0, "help", ""},
        {"a wrong option before help", "--colour --help", {}, 2, "",
         std::string("smiapp: unknown option '--colour'\n") + kUsage},
        {"an abbreviation", "--vers", {}, 0, "smiapp " SMIAPP_VERSION "\n", ""},
        {"an unknown letter in a cluster", "-xh", {}, 2, "", std::string("smiapp: unknown option '-x'\n") + kUsage},
        {"a value for an option without one", "--version=3", {}, 2, "",
         std::string("smiapp: option '--version' takes no value\n") + kUsage},
        {"an option without its file", "--print-report", {}, 2, "",
         std::string("smiapp: option '--print-report' needs a file name\n") + kUsage},
        {"options ended", "--", {{"TERM", "dumb"}}, 1, "", std::string("smiapp: TERM is dumb") + kNeedsATerminal},
        {"an option after their end", "-- --help", {}, 2, "",
         std::string("smiapp: unexpected argument '--help'\n") + kUsage},
        {"TERM unset", "", {{"TERM", std::nullopt}}, 1, "", std::string("smiapp: TERM is not set") + kNeedsATerminal},
        {"TERM empty", "", {{"TERM", ""}}, 1, "", std::string("smiapp: TERM is not set") + kNeedsATerminal},
        {"TERM=dumb", "", {{"TERM", "dumb"}}, 1, "", std::string("smiapp: TERM is dumb") + kNeedsATerminal},
        {"ESCDELAY=abc", "", {{"ESCDELAY", "abc"}}, 1, "",
         "smiapp: ESCDELAY must be a number of milliseconds, not \"abc\"\n"},
        {"ESCDELAY=-5", "", {{"ESCDELAY", "-5"}}, 1, "",
         "smiapp: ESCDELAY must be a number of milliseconds, not \"-5\"\n"},
        {"ESCDELAY=10ms", "", {{"ESCDELAY", "10ms"}}, 1, "",
         "smiapp: ESCDELAY must be a number of milliseconds, not \"10ms\"\n"},
        {"SMIAPP_COLOR=16", "", {{"SMIAPP_COLOR", "16"}}, 1, "",
         "smiapp: SMIAPP_COLOR must be truecolor, 256 or linux, not \"16\"\n"},
        {"SMIAPP_CHARSET=latin1", "", {{"SMIAPP_CHARSET", "latin1"}}, 1, "",
         "smiapp: SMIAPP_CHARSET must be utf-8 or cp437, not \"latin1\"\n"},
    };
    return cases;
}

// What a terminal shows as "\r\n" is the program's "\n".
std::string Lines(std::string text) {
    // Erasing the CR leaves its LF at the same position, where the search goes on: in "a\r\nb" the
    // CR at 1 goes and "a\nb" remains. A CR without an LF stays and so fails the comparison.
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

TEST(CommandLine, OptionsAndRefusedSettings) {
    // Holds one file of standard error for each case, named by the case's index. Declared before
    // the terminals, it is destroyed after them.
    ScratchDirectory scratch;
    const std::vector<CommandCase>& cases = Cases();
    // Owns the terminals, while the list below lends plain pointers to PumpUntil. Each terminal is
    // held by pointer, so its address stays good as this vector grows.
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A terminal that works, and the program's own variables unset, so that settings in the
        // environment of whoever runs the tests cannot change a result. Each case then fails for
        // its own setting alone.
        PseudoTerminal::Environment environment = {{"TERM", "xterm-256color"},
                                                   {"SMIAPP_COLOR", std::nullopt},
                                                   {"SMIAPP_CHARSET", std::nullopt},
                                                   {"ESCDELAY", std::nullopt}};
        for (const auto& [name, value] : cases[i].environment) environment[name] = value;
        // All programs are started before any is waited for, so they run side by side. With exec
        // the program takes the shell's place, and the status seen is its own. Only standard error
        // goes to the file; standard output stays on the terminal, which lets the test tell the
        // two apart.
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "exec '" SMIAPP_BINARY "' " + std::string(cases[i].arguments) + " 2>'" +
                (scratch.Path() / std::to_string(i)).string() + "'",
            environment));
        all.push_back(terminals.back().get());
    }
    // One answer for all the cases together: a single program that does not end makes every case
    // below fail, not just its own.
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });

    // ForEachCase hands over the case without its index, so this counts along to find the terminal
    // and the error file that belong to it. It relies on the rows being visited once each, in
    // table order, and it moves on before any assertion can leave the lambda.
    std::size_t row = 0;
    ForEachCase(cases, [&](const CommandCase& c) {
        const std::size_t index = row++;
        const PseudoTerminal& terminal = *terminals[index];
        ASSERT_TRUE(ended) << "the program waits: it took the terminal";
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(c.status));
        const std::string output = Lines(terminal.Output());
        // The help is checked by its start, its usage line and one phrase, so its wording can
        // change without an edit here. The newline put before the usage demands that it starts a
        // line.
        if (c.output == "help") {
            EXPECT_TRUE(output.starts_with(kHelpStart)) << output;
            EXPECT_NE(output.find(std::string("\n") + kUsage), std::string::npos) << output;
            EXPECT_NE(output.find("assumed to be UTF-8"), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, c.output) << "nothing drawn, nothing of the terminal changed";
        }
        // A changed terminal mode need not show in the output, so the modes are compared by
        // themselves.
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore());
        EXPECT_EQ(ReadWholeFile(scratch.Path() / std::to_string(index)), c.errors);
    });
}

namespace {

using Outcome = ShellOutcome;

const fs::path kFixtures = fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";
// Quoted for a path with blanks, and ending in a blank so that arguments can be appended directly.
const std::string kProgram = "'" SMIAPP_BINARY "' ";

}  // namespace

// An answer that does not reach its reader is a failure, as GNU tools treat
// it: a full disk, a closed standard output.
TEST(CommandLine, AnAnswerThatCannotBeWrittenFails) {
    // A real report, so that --print-report gets past its checks and fails only at writing.
    const std::string report = (kFixtures / "typical-run.APP.expected").string();
    struct Case {
        const char* name;
        std::string arguments;
        // What the program calls the thing it could not write, as it stands in the error message.
        std::string what;
    };
    const std::vector<Case> cases = {
        {"--help", "--help", "the help"},
        {"--version", "--version", "the version"},
        {"--print-report", "--print-report '" + report + "'", "the report"},
    };
    ForEachCase(cases, [&](const Case& c) {
        // The order of the redirections matters: standard error first joins the captured output,
        // and only then does standard output move to /dev/full. The other way round both would go
        // there and the message would be lost. Writes to /dev/full fail with ENOSPC, but buffered
        // output meets that only when it is flushed, so the program has to check the flush too.
        const Outcome full = RunShell(kProgram + c.arguments + " 2>&1 >/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.output, "smiapp: cannot write " + c.what + ": No space left on device\n");
        // Here standard output is closed before the program starts, so a write to it gives EBADF.
        const Outcome closed = RunShell(kProgram + c.arguments + " 2>&1 >&-");
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.output, "smiapp: cannot write " + c.what + ": Bad file descriptor\n");
    });
}

// Stock terminals open a line short of what the program needs: the README's
// quick start, before anything else, says so and how to open each of the
// common ones at that size.
TEST(CommandLine, TheQuickStartSaysHowToOpenATerminalLargeEnough) {
    const std::string readme = ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "README.md");
    const std::string quickStart = readme.substr(0, readme.find("\n## "));
    const std::string columns = std::to_string(pc::kScreenColumns), rows = std::to_string(pc::kScreenRows);
    const std::string size = columns + "x" + rows;
    for (const std::string& said :
         {"at least " + columns + " columns and " + rows + " lines", "xterm -geometry " + size,
          "lxterminal --geometry=" + size,
          "kitty -o remember_window_size=no -o initial_window_width=" + columns + "c -o initial_window_height=" + rows +
              "c",
          "alacritty -o window.dimensions.columns=" + columns + " -o window.dimensions.lines=" + rows})
        EXPECT_NE(quickStart.find(said), std::string::npos) << said;
}

// What a user may trip over while typing, in the README as in the manual
// (tests/install/CheckManualPage.cmake reads the same there).
TEST(CommandLine, TheReadmeSaysWhatTypingDoes) {
    const std::string readme = ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "README.md");
    for (const char* said : {"\n## Typing\n", "A typed 0 stays 0", "Keys refused in one burst beep once",
                             "kept for the next screen, as the PC's keyboard buffer keeps\n  it"})
        EXPECT_NE(readme.find(said), std::string::npos) << said;
}

namespace {

// The iconv command line the README and the manual page give for reading a
// report, as a shell runs it (the manual's roff escapes read as man shows them).
std::vector<std::string> DocumentedIconvCommands() {
    std::vector<std::string> commands;
    std::smatch found;
    const std::string readme = ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "README.md");
    if (std::regex_search(readme, found, std::regex("`(iconv -f CP437 [^`]*)`"))) commands.push_back(found[1]);
    const std::string manual = ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "doc/smiapp.1");
    if (std::regex_search(manual, found, std::regex("\\n(iconv \\\\-f CP437 [^\\n]*)"))) {
        std::string line = found[1];
        for (const auto& [roff, shown] : {std::pair{"\\\\-", "-"}, {"\\\\\\(aq", "'"}, {"\\\\e", "\\"}})
            line = std::regex_replace(line, std::regex(roff), shown);
        commands.push_back(line);
    }
    return commands;
}

}  // namespace

// What the README and the manual tell a Linux user to read the report with,
// iconv, and the program's own way give the same text; what is no report is
// refused in one line, with nothing on standard output.
TEST(CommandLine, PrintReportShowsASavedReportInUtf8) {
    ScratchDirectory scratch;
    const std::vector<std::string> iconvCommands = DocumentedIconvCommands();
    ASSERT_EQ(iconvCommands.size(), 2u) << "the README's and the manual's";
    for (const char* fixture : {"typical-run.APP.expected", "filled-form.APP.expected"}) {
        SCOPED_TRACE(fixture);
        const std::string file = "'" + (kFixtures / fixture).string() + "'";
        const Outcome printed = RunShell(kProgram + "--print-report " + file + " 2>&1");
        EXPECT_EQ(printed.status, 0);
        for (const std::string& documented : iconvCommands) {
            SCOPED_TRACE(documented);
            const Outcome iconv = RunShell(std::regex_replace(documented, std::regex("My_BBS\\.APP"), file));
            ASSERT_EQ(iconv.status, 0);
            EXPECT_EQ(printed.output, iconv.output);
        }
    }

    std::string report = ReadWholeFile(kFixtures / "typical-run.APP.expected");
    WriteWholeFile("unix.APP", [&] {
        std::string text = report;
        for (std::size_t at = 0; (at = text.find('\r', at)) != std::string::npos;) text.erase(at, 1);
        return text;
    }());
    WriteWholeFile("empty.APP", "");
    WriteWholeFile("huge.APP", report + std::string(70000, 'x'));
    fs::create_directory("directory.APP");
    struct Case {
        const char* name;
        std::string file;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"converted already", "unix.APP",
         "unix.APP is not an application report: line 1 ends in LF alone, not CR LF"},
        {"empty", "empty.APP", "empty.APP is not an application report: it is empty"},
        {"too large to be one", "huge.APP", "huge.APP is not an application report: it is larger than any report"},
        {"no file", "missing.APP", "cannot read missing.APP: No such file or directory"},
        {"a directory", "directory.APP", "cannot read directory.APP: Is a directory"},
        // Refused unread: a pipe without a writer would never end.
        {"an endless device", "/dev/zero", "/dev/zero is not an application report: it is a device, not a regular file"},
        {"an empty device", "/dev/null", "/dev/null is not an application report: it is a device, not a regular file"},
        {"a named pipe", "fifo.APP", "fifo.APP is not an application report: it is a named pipe, not a regular file"},
        {"a link to a named pipe", "link.APP",
         "link.APP is not an application report: it is a named pipe, not a regular file"},
    };
    ASSERT_EQ(::mkfifo("fifo.APP", 0600), 0);
    fs::create_symlink("fifo.APP", "link.APP");
    ForEachCase(cases, [&](const Case& c) {
        // A program that waits is stopped rather than left to hang the suite.
        const Outcome refused = RunShell("timeout -s KILL 20 " + kProgram + "--print-report " + c.file + " 2>&1 >printed");
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "smiapp: " + c.refusal + "\n");
        EXPECT_EQ(ReadWholeFile("printed"), "");
    });
}

namespace {

// A roff request's arguments as man prints them: ".BR \-h \", \" \-\-help"
// reads "-h, --help".
std::string RoffText(std::string_view line) {
    // Drops the request's name and the blank after it: ".BR x" leaves "x". Without a blank, npos +
    // 1 wraps to 0 and nothing is removed, so ".PP" stays as it is.
    if (line.starts_with(".")) line.remove_prefix(std::min(line.size(), line.find(' ') + 1));
    std::string text;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A quote is dropped itself and only switches whether blanks count. In "\-h \", \"
        // \-\-help" the blank after the comma is kept and the two outside the quotes go.
        if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ' ' && !quoted) {
            continue;  // between arguments, which the font requests join
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            // \e stands for a backslash, and any other escape gives just the character after it,
            // so \- becomes a hyphen. Font changes within a line are not understood: \fB would
            // leave "fB". A backslash that ends the line is kept by the branch below.
            text += line[++i] == 'e' ? '\\' : line[i];
        } else {
            text += line[i];
        }
    }
    return text;
}

// The tags of a section's .TP paragraphs, in order, and the text of each.
struct ManualEntry {
    std::string tag;
    // The paragraph's lines after the tag, each passed through RoffText and followed by a blank.
    std::string text;
};

// Goes through the page line by line with two flags: whether the wanted section is open, and
// whether the next line is a tag. A section that is not there gives an empty list.
std::vector<ManualEntry> ManualSection(const std::string& page, const std::string& section) {
    std::vector<ManualEntry> entries;
    std::istringstream lines(page);
    bool inside = false, tagNext = false;
    for (std::string line; std::getline(lines, line);) {
        // Every .SH line opens or closes the section, and it must match whole: a name in quotes
        // would not be found.
        if (line.starts_with(".SH ")) inside = line == ".SH " + section;
        if (!inside) continue;
        // Only a bare .TP counts; one with an indent after it would be taken as text.
        if (line == ".TP") {
            tagNext = true;
        } else if (tagNext) {
            entries.push_back({RoffText(line), ""});
            tagNext = false;
        } else if (!entries.empty()) {
            // Lines between the section's heading and its first .TP, the heading included, belong
            // to no entry and are skipped.
            entries.back().text += RoffText(line) + " ";
        }
    }
    return entries;
}

std::string ManualPage() { return ReadWholeFile(fs::path(SMIAPP_SOURCE_DIR) / "doc/smiapp.1"); }

}  // namespace

// --help and the manual page list the same options and the same variables,
// from the one table the program reads its options by.
TEST(CommandLine, TheManualPageListsWhatTheHelpLists) {
    const std::string page = ManualPage();
    const std::string help = RunShell(kProgram + "--help").output;

    std::vector<std::string> options, manualOptions;
    for (const OptionFact& option : OptionFacts()) {
        std::string tag = option.letter ? std::string("-") + option.letter + ", " : "";
        tag += "--" + std::string(option.name) + (option.argument.empty() ? "" : " " + std::string(option.argument));
        options.push_back(tag);
        EXPECT_NE(help.find("\n  " + tag + " "), std::string::npos) << tag << " is not in --help:\n" << help;
    }
    for (const ManualEntry& entry : ManualSection(page, "OPTIONS")) manualOptions.push_back(entry.tag);
    EXPECT_EQ(manualOptions, options);

    std::vector<std::string> variables, manualVariables;
    for (const posix::EnvironmentFact& variable : posix::EnvironmentFacts()) {
        variables.emplace_back(variable.names);
        EXPECT_NE(help.find("\n  " + std::string(variable.names) + std::string(variable.form)), std::string::npos)
            << variable.names << " is not in --help:\n" << help;
    }
    for (const ManualEntry& entry : ManualSection(page, "ENVIRONMENT")) manualVariables.push_back(entry.tag);
    EXPECT_EQ(manualVariables, variables);

    EXPECT_NE(page.find(".TH SMIAPP 1 "), std::string::npos);
    const std::string version = VersionText().substr(0, VersionText().size() - 1);
    EXPECT_NE(page.find("\"" + version + "\" \"User Commands\""), std::string::npos)
        << "the page's footer names another version than " << version;
}

// Every colour depth SMIAPP_COLOR takes is in --help and in the manual, and
// the manual says which TERM picks the console's.
TEST(CommandLine, TheColourDepthsAreTheOnesTheTerminalTakes) {
    std::string names;
    for (terminal::ColourDepth depth : {terminal::ColourDepth::TrueColour, terminal::ColourDepth::Palette256,
                                        terminal::ColourDepth::LinuxConsole})
        names += (names.empty() ? "" : "|") + std::string(terminal::ColourDepthName(depth));
    const std::string help = RunShell(kProgram + "--help").output;
    EXPECT_NE(help.find("  SMIAPP_COLOR=" + names + " "), std::string::npos) << help;

    for (const ManualEntry& entry : ManualSection(ManualPage(), "ENVIRONMENT")) {
        if (entry.tag != "SMIAPP_COLOR") continue;
        for (terminal::ColourDepth depth : {terminal::ColourDepth::TrueColour, terminal::ColourDepth::Palette256,
                                            terminal::ColourDepth::LinuxConsole})
            EXPECT_NE(entry.text.find(" " + std::string(terminal::ColourDepthName(depth)) + " "), std::string::npos)
                << terminal::ColourDepthName(depth) << " is not in: " << entry.text;
        EXPECT_NE(entry.text.find("TERM=linux"), std::string::npos) << entry.text;
        EXPECT_EQ(terminal::ChooseColourDepth(nullptr, nullptr, "linux"), terminal::ColourDepth::LinuxConsole);
        return;
    }
    ADD_FAILURE() << "the manual page has no SMIAPP_COLOR";
}

// --help is one screen of a stock terminal: the whole of it shows on 80x24
// before it scrolls away.
TEST(CommandLine, TheHelpFitsOneScreenOf80x24) {
    const std::string help = RunShell(kProgram + "--help").output;
    std::istringstream lines(help);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_LE(line.size(), 80u) << "too wide: " << line;
    EXPECT_LE(count, 24) << help;
    EXPECT_TRUE(help.ends_with("\n"));
}

// The manual page's ENVIRONMENT section is the one the table writes, word for
// word; when the table changes, the section shown here goes into doc/smiapp.1.
TEST(CommandLine, TheManualPagesEnvironmentIsTheTablesOwn) {
    const std::string page = ManualPage(), section = ManualEnvironmentSection();
    const std::size_t start = page.find(".SH ENVIRONMENT\n");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = page.find("\n.SH ", start + 1);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(page.substr(start, end + 1 - start), section) << "doc/smiapp.1 is to read:\n" << section;
}
