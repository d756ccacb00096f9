// What the program says before it takes the terminal, if it takes it at all:
// its options, and the settings it refuses. Each case runs on a terminal of
// its own, standard error caught in a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: smiapp [-h | --help | --version | --window]\n";
constexpr const char* kHelpStart = "smiapp - the ShadeMesh International (SMi) application generator\n";
constexpr const char* kNeedsATerminal = ": needs a terminal with colour and cursor movement\n";

struct CommandCase {
    const char* name;
    const char* arguments;
    PseudoTerminal::Environment environment;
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
        {"one too many", "--help extra", {}, 2, "", std::string("smiapp: unexpected argument 'extra'\n") + kUsage},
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
    };
    return cases;
}

// What a terminal shows as "\r\n" is the program's "\n".
std::string Lines(std::string text) {
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

TEST(CommandLine, OptionsAndRefusedSettings) {
    ScratchDirectory scratch;
    const std::vector<CommandCase>& cases = Cases();
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
    std::vector<PseudoTerminal*> all;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        PseudoTerminal::Environment environment = {{"TERM", "xterm-256color"},
                                                   {"SMIAPP_COLOR", std::nullopt},
                                                   {"ESCDELAY", std::nullopt}};
        for (const auto& [name, value] : cases[i].environment) environment[name] = value;
        terminals.push_back(std::make_unique<PseudoTerminal>(
            "exec '" SMIAPP_BINARY "' " + std::string(cases[i].arguments) + " 2>'" +
                (scratch.Path() / std::to_string(i)).string() + "'",
            environment));
        all.push_back(terminals.back().get());
    }
    const bool ended = PumpUntil(all, [](PseudoTerminal& t) { return t.Ended(); });

    std::size_t row = 0;
    ForEachCase(cases, [&](const CommandCase& c) {
        const std::size_t index = row++;
        const PseudoTerminal& terminal = *terminals[index];
        ASSERT_TRUE(ended) << "the program waits: it took the terminal";
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(c.status));
        const std::string output = Lines(terminal.Output());
        if (c.output == "help") {
            EXPECT_TRUE(output.starts_with(kHelpStart)) << output;
            EXPECT_NE(output.find(std::string("\n") + kUsage), std::string::npos) << output;
            EXPECT_NE(output.find("assumed to be UTF-8"), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, c.output) << "nothing drawn, nothing of the terminal changed";
        }
        EXPECT_EQ(terminal.Modes(), terminal.ModesBefore());
        EXPECT_EQ(ReadWholeFile(scratch.Path() / std::to_string(index)), c.errors);
    });
}
