// The program in xterm under a virtual X server, as a user starts it: in a
// UTF-8 locale xterm decodes UTF-8 and the program runs; with no locale it
// takes each byte for a character of its own, and the program says so and
// stops, rather than filling the screen with junk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/CaseTable.h"
#include "tests/support/ScratchDirectory.h"
#include "tools/XvfbServer.h"

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

TEST(XtermCharset, AskedOfTheTerminalItself) {
    if (std::system("command -v xterm >/dev/null 2>&1") != 0) GTEST_SKIP() << "xterm is not installed";
    ScratchDirectory scratch;
    XvfbServer xvfb(scratch.Path() / "x", 1024, 768);
    if (!xvfb.Running()) GTEST_SKIP() << "Xvfb cannot be started here: " << xvfb.Problem();

    struct XtermCase {
        const char* name;
        const char* locale;  // for xterm, and so for the program
        std::string status;  // the program's, stopped with SIGINT after 3 s if it runs
        std::string refusal;
    };
    const XtermCase cases[] = {
        {"a UTF-8 locale", "LANG=C.UTF-8", "255", ""},
        {"no locale: 8-bit characters", "", "1",
         "smiapp: terminal not UTF-8: use a UTF-8 locale, --window or SMIAPP_CHARSET=cp437\n"},
    };
    // Both at once, each in a directory of its own.
    std::string both;
    for (const XtermCase& c : cases) {
        const fs::path directory = scratch.Path() / c.name;
        fs::create_directories(directory);
        const std::string program = "cd " + Quoted(directory.string()) +
                                    " && timeout --foreground --preserve-status -s INT 3 " + Quoted(SMIAPP_BINARY) +
                                    " 2>refusal; echo $? > status";
        both += "env -u LANG -u LC_ALL -u LC_CTYPE " + std::string(c.locale) + " DISPLAY=" + xvfb.Display() +
                " timeout 60 xterm -e sh -c " + Quoted(program) + " & ";
    }
    ASSERT_EQ(std::system((both + "wait").c_str()), 0);

    ForEachCase(cases, [&](const XtermCase& c) {
        const fs::path directory = scratch.Path() / c.name;
        EXPECT_EQ(ReadWholeFile(directory / "status"), c.status + "\n");
        EXPECT_EQ(ReadWholeFile(directory / "refusal"), c.refusal);
    });
}
