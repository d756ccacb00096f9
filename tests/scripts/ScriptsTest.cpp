// The project's scripts as a newcomer meets them, with the tools they call
// (cmake, ctest, dpkg-query, apt-get) replaced by stubs that say what they
// were asked.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/CaseTable.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/RunShell.h"
#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// The body brings its own final newline. The owner's execute permission is what lets a shell find
// the file on PATH and run it.
void WriteScript(const fs::path& path, const std::string& body) {
    WriteWholeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

using Outcome = ShellOutcome;  // standard output and error together

// The redirection is added at the end of the string, so it applies to the last command in it.
// Having both streams in one string lets a test check the order of messages and errors.
Outcome RunScript(const std::string& command) { return RunShell(command + " 2>&1"); }

// Where this machine keeps a tool, for a PATH that holds only what a test gives.
fs::path RealTool(const std::string& name) {
    // The shell's own lookup is used, with the PATH of the test process and not that of the stubs.
    const Outcome found = RunScript("command -v " + name);
    return found.output.substr(0, found.output.find('\n'));
}

// What the machine is like for the scripts.
struct Machine {
    // Decides what the stub of id prints: 0 for root, 1000 for anyone else.
    bool root = true;
    bool tools = true;             // a compiler, make and cmake
    bool onlyTheseTools = false;   // PATH holds the stubs and the shell's tools, no sudo
    // Separated by spaces, as the stub splits the list into words.
    std::string missing;           // the Debian packages dpkg-query calls missing
    bool cmakeFails = false;
    bool aptFails = false;         // apt-get install fails, as when a package is not to be had
};

// These helpers fill the fields by position, so a field added or moved in Machine must be followed
// in all of them.
Machine AsRoot(const std::string& missing = "") { return {true, true, false, missing, false}; }
// Neither root nor sudo: PATH has no sudo on it.
Machine AsUser(const std::string& missing, bool tools = true) { return {false, tools, true, missing, false}; }
// Everything is installed here, so the failure can come from cmake alone.
Machine WhereTheBuildFails() { return {true, true, false, "", true}; }
Machine WhereAptFails(const std::string& missing) { return {true, true, false, missing, false, true}; }

// A directory of stubs put on PATH: dpkg-query answers that every package
// but the missing ones is installed, apt-get says what it was asked, cmake
// makes some noise (and fails if the machine says so; so may apt-get's
// install), ctest prints what
// $CTEST_SAYS names and ends with $CTEST_STATUS; `id -u` says root or not.
class Stubs {
public:
    // The stubs take their answers from environment variables where these can differ from run to
    // run, so a command must start with Environment() for them to behave as the machine says.
    // Whether the user is root and whether there are build tools is settled here, by what is
    // written to the directory.
    Stubs(const fs::path& directory, const Machine& machine)
        : bin_(directory / "bin"), build_(directory / "build"), machine_(machine) {
        fs::create_directories(bin_);
        fs::create_directories(build_);
        // The package asked about is taken from the third argument. A missing one is reported in
        // the output with status 0, so a script has to read the text and cannot go by the exit
        // status.
        WriteScript(bin_ / "dpkg-query",
                    "for p in $MISSING; do [ \"$p\" = \"$3\" ] && { echo 'install ok not-installed'; exit 0; }; done\n"
                    "echo 'install ok installed'\n");
        // Fails on a call that has install among its arguments when APT_FAILS is set; an update
        // still succeeds, which is how a test can see both calls in the output.
        WriteScript(bin_ / "apt-get", "echo \"apt-get $*\"\n"
                                      "case \"$*\" in *install*) [ -z \"${APT_FAILS:-}\" ] ;; esac\n");
        WriteScript(bin_ / "id", machine.root ? "echo 0\n" : "echo 1000\n");
        // Leaving these out hides the tools only if the machine's own PATH is left out too, as
        // AsUser arranges.
        if (machine.tools) {
            // The percentage is printed for --build alone and feeds the progress line that
            // scripts/test shows on a terminal. The last test sets the exit status: any text in
            // CMAKE_FAILS makes both configuring and building fail.
            WriteScript(bin_ / "cmake", "echo \"cmake noise: $*\"\n"
                                        "case \"$1\" in --build) echo '[ 42%] Building CXX object pc/Frame.cpp.o' ;; esac\n"
                                        "[ -z \"${CMAKE_FAILS:-}\" ]\n");
            // The compiler and make need only be found; the cmake stub never calls them.
            WriteScript(bin_ / "make", "exit 0\n");
            WriteScript(bin_ / "c++", "exit 0\n");
        }
        WriteScript(bin_ / "ctest", "cat \"$CTEST_SAYS\"\nexit \"${CTEST_STATUS:-0}\"\n");
        // Stands in the build directory, not on PATH, as the program a build would leave there.
        // Started without arguments it prints a space after the colon, which the expected outputs
        // include.
        WriteScript(build_ / "smiapp", "echo \"smiapp started: $*\"\n");
        // With the real PATH gone, the scripts still need these ordinary tools. A tool that a
        // script newly calls has to be added here, or the cases without root fail.
        if (machine.onlyTheseTools)
            for (const char* tool : {"sh", "cat", "grep", "mktemp", "rm", "dirname", "nproc", "env"})
                fs::create_symlink(RealTool(tool), bin_ / tool);
    }
    // Gives a run of assignments ending in a space, to be put straight before a command. The
    // stubs' directory comes first on PATH, so they win over real tools of the same name. The
    // double-quoted $PATH is expanded later, by the shell that runs the command.
    std::string Environment() const {
        const std::string path = "'" + bin_.string() + "'" + (machine_.onlyTheseTools ? "" : ":\"$PATH\"");
        return "PATH=" + path + " SMIAPP_BUILD_DIR='" + build_.string() + "' MISSING='" + machine_.missing + "' " +
               (machine_.cmakeFails ? "CMAKE_FAILS=1 " : "") + (machine_.aptFails ? "APT_FAILS=1 " : "");
    }
    const fs::path& Build() const { return build_; }

private:
    fs::path bin_, build_;
    Machine machine_;
};

// Ends in a slash so that a script's name, with its arguments, can be added directly.
const std::string kScripts = std::string(SMIAPP_SOURCE_DIR) + "/scripts/";

}  // namespace

TEST(Scripts, RunBuildsInOneLineThenStartsTheProgram) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path(), AsRoot());
    // The script itself comes from the source tree, while SMIAPP_BUILD_DIR sends its build to the
    // scratch directory. The exact comparison below also proves that cmake's noise is held back
    // and that --version reaches the program.
    const Outcome outcome = RunScript(stubs.Environment() + "sh " + kScripts + "run --version");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "smiapp: building in " + (scratch.Path() / "build").string() +
                                  "\nsmiapp started: --version\n");
}

TEST(Scripts, RunShowsTheBuildOnlyWhenItFails) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path(), WhereTheBuildFails());
    const Outcome outcome = RunScript(stubs.Environment() + "sh " + kScripts + "run");
    EXPECT_NE(outcome.status, 0);
    EXPECT_TRUE(outcome.output.starts_with("smiapp: building in ")) << outcome.output;
    // The noise of the configuring step, held back in a good run, has to come out when cmake
    // fails, or the reader would not learn why.
    EXPECT_NE(outcome.output.find("cmake noise: -S"), std::string::npos) << outcome.output;
    EXPECT_TRUE(outcome.output.ends_with("smiapp: the build failed\n")) << outcome.output;
    // A program left by an earlier build is present in the build directory, yet must not be
    // started after a failed one.
    EXPECT_EQ(outcome.output.find("smiapp started"), std::string::npos) << outcome.output;
}

// scripts/run asks only for what the program needs; scripts/test adds the
// test stack. Without root or sudo, what is missing is named in one line, and
// the program is built where it can be.
TEST(Scripts, EachScriptInstallsOnlyWhatItNeeds) {
    // The directory differs from case to case, so the table holds a placeholder that is replaced
    // just before the comparison.
    const std::string building = "smiapp: building in <build>\n";
    struct Case {
        const char* name;
        Machine machine;
        std::string command;
        int status;
        std::string output;
    };
    // Missing packages have three outcomes here. Root installs those the script's group needs and
    // goes on; a user with a compiler is told what is missing and still gets a program; a user
    // without one gets status 1 and no build. A package outside the group, such as tmux for run,
    // is not mentioned. An unknown option gives the usage line and status 2.
    const std::vector<Case> cases = {
        {"run, all there", AsRoot(), "run", 0, building + "smiapp started: \n"},
        {"run, the test stack missing", AsRoot("tmux man-db libgtest-dev"), "run", 0,
         building + "smiapp started: \n"},
        // The package manager's own output only if it fails.
        {"run, as root, SDL2 missing", AsRoot("tmux libsdl2-dev"), "run", 0,
         "smiapp: installing these Debian packages: libsdl2-dev\n" + building + "smiapp started: \n"},
        {"run, no root, all there", AsUser("tmux"), "run", 0,
         building + "smiapp started: \n"},
        {"run, no root, SDL2 missing: built without the window",
         AsUser("libsdl2-dev console-data"), "run", 0,
         "smiapp: these Debian packages are missing; as root, run: apt-get install libsdl2-dev console-data\n" +
             building + "smiapp started: \n"},
        {"run, no root, no compiler",
         AsUser("g++ cmake", false), "run", 1,
         "smiapp: these Debian packages are missing; as root, run: apt-get install g++ cmake\n"},
        {"setup, all the program needs there", AsRoot("tmux xvfb"), "setup", 0, ""},
        {"setup --test", AsRoot("tmux man-db"), "setup --test", 0,
         "smiapp: installing these Debian packages: tmux man-db\n"},
        {"setup --test, the install fails", WhereAptFails("tmux"), "setup --test", 1,
         "smiapp: installing these Debian packages: tmux\n"
         "apt-get update -qq\n"
         "apt-get install -y -qq tmux\n"
         "smiapp: installing the Debian packages failed\n"},
        {"setup --package", AsRoot("lintian tmux"), "setup --package", 0,
         "smiapp: installing these Debian packages: lintian\n"},
        {"setup --test, no root", AsUser("libvterm-dev"),
         "setup --test", 1, "smiapp: these Debian packages are missing; as root, run: apt-get install libvterm-dev\n"},
        {"setup, a group it does not know", AsRoot(), "setup --tests", 2,
         "usage: scripts/setup [--test] [--clang] [--fuzz] [--screenshots] [--web] [--web-test] [--package]\n"},
    };
    ForEachCase(cases, [](const Case& c) {
        // Each case has a directory of its own, since the stubs written for one machine would
        // otherwise remain for the next, such as a compiler in the case that must have none.
        ScratchDirectory scratch;
        Stubs stubs(scratch.Path(), c.machine);
        const Outcome outcome = RunScript(stubs.Environment() + "sh " + kScripts + c.command);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.output, std::regex_replace(c.output, std::regex("<build>"), stubs.Build().string()));
    });
}

namespace {

// What ctest says of a run where all pass, and of one where one fails.
const std::string kCtestPassing =
    "Test project /somewhere/build\n"
    "      Start   1: Console.WritesText\n"
    "      Start   2: Scripts.Run\n"
    "1/3 Test   #1: Console.WritesText ..............   Passed    0.01 sec\n"
    "      Start   3: Layers.PcSeesNoHost\n"
    "2/3 Test   #3: Layers.PcSeesNoHost .............   Passed    1.20 sec\n"
    "3/3 Test   #2: Scripts.Run .....................   Passed   12.34 sec\n"
    "\n"
    "100% tests passed, 0 tests failed out of 3\n"
    "\n"
    "Total Test time (real) =  12.40 sec\n";
// The failing test's own output stands between its result line and the blank line before the
// summary. One line of it ends in the word Passed, so a filter that dropped every line with that
// word would lose part of the failure.
const std::string kCtestFailing =
    "Test project /somewhere/build\n"
    "      Start   1: Console.WritesText\n"
    "      Start   2: Scripts.Run\n"
    "1/2 Test   #1: Console.WritesText ..............   Passed    0.01 sec\n"
    "2/2 Test   #2: Scripts.Run .....................***Failed    0.50 sec\n"
    "Running main() from gmock_main.cc\n"
    "ScriptsTest.cpp:120: Failure\n"
    "Expected equality of these values: Passed\n"
    "\n"
    "50% tests passed, 1 tests failed out of 2\n"
    "\n"
    "Total Test time (real) =   0.52 sec\n"
    "\n"
    "The following tests FAILED:\n"
    "\t  2 - Scripts.Run (Failed)\n"
    "Errors while running CTest\n";

}  // namespace

// A green run says little: that it builds, that it tests, and ctest's
// summary, whose last line CI reads. A red one shows each failure in full.
TEST(Scripts, TestSaysLittleWhenAllPass) {
    const std::string& passing = kCtestPassing;
    const std::string& failing = kCtestFailing;
    const std::string header = "smiapp: building in build\nsmiapp: running the tests\n";
    struct Case {
        const char* name;
        std::string ctestSays;
        int ctestStatus;
        std::string output;
    };
    // From ctest's output the Start lines and the result lines of passing tests are dropped, and
    // the rest is kept in order. That leaves the summary in a green run and the failure's details
    // in a red one.
    const std::vector<Case> cases = {
        {"all pass", passing, 0,
         header +
             "Test project /somewhere/build\n"
             "\n"
             "100% tests passed, 0 tests failed out of 3\n"
             "\n"
             "Total Test time (real) =  12.40 sec\n"},
        {"one fails", failing, 8,
         header +
             "Test project /somewhere/build\n"
             "2/2 Test   #2: Scripts.Run .....................***Failed    0.50 sec\n"
             "Running main() from gmock_main.cc\n"
             "ScriptsTest.cpp:120: Failure\n"
             "Expected equality of these values: Passed\n"
             "\n"
             "50% tests passed, 1 tests failed out of 2\n"
             "\n"
             "Total Test time (real) =   0.52 sec\n"
             "\n"
             "The following tests FAILED:\n"
             "\t  2 - Scripts.Run (Failed)\n"
             "Errors while running CTest\n"},
    };
    // scripts/test works from the top of its tree: a copy of it, with its setup.
    ScratchDirectory scratch;
    // One set of stubs and one tree serve both cases; what differs, ctest's words and status, is
    // handed over anew for each run.
    Stubs stubs(scratch.Path(), AsRoot());
    fs::create_directories(scratch.Path() / "tree/scripts");
    // The setup script is copied as well because scripts/test relies on it.
    for (const char* script : {"test", "setup"}) fs::copy_file(kScripts + script, scratch.Path() / "tree/scripts" / script);
    ForEachCase(cases, [&](const Case& c) {
        WriteWholeFile(scratch.Path() / "ctest-says", c.ctestSays);
        // The variables stand before sh and so reach the ctest stub through the script's
        // environment.
        const Outcome outcome = RunScript(stubs.Environment() + "CTEST_SAYS='" + (scratch.Path() / "ctest-says").string() +
                                         "' CTEST_STATUS=" + std::to_string(c.ctestStatus) + " sh '" +
                                         (scratch.Path() / "tree/scripts/test").string() + "'");
        // The script passes on ctest's own status, 8 in the failing case, and does not turn it
        // into 1.
        EXPECT_EQ(outcome.status, c.ctestStatus);
        EXPECT_EQ(outcome.output, c.output);
    });

    // The stubs describe a machine where cmake works, so the failure is switched on by hand for
    // this one run.
    const Outcome broken = RunScript(stubs.Environment() + "CMAKE_FAILS=1 sh '" +
                                    (scratch.Path() / "tree/scripts/test").string() + "'");
    EXPECT_EQ(broken.status, 1);
    // The last cmake call shown is the configuring one, with no --build after it: the script stops
    // at the first step that fails.
    EXPECT_TRUE(broken.output.ends_with("cmake noise: -S . -B build -DBUILD_TESTING=ON -DSMIAPP_BENCHMARKS=ON\n"
                                        "smiapp: the build failed\n"))
        << broken.output;
}

// On a terminal: one line, updated in place as the build and the tests go
// on, and when all pass that line, ending in ctest's summary, is all. A
// failure still shows in full.
TEST(Scripts, TestOnATerminalKeepsToOneLine) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path(), AsRoot());
    fs::create_directories(scratch.Path() / "tree/scripts");
    for (const char* script : {"test", "setup"}) fs::copy_file(kScripts + script, scratch.Path() / "tree/scripts" / script);
    // Runs the script with a pseudo-terminal as its output, so that it takes the path meant for a
    // person watching. With exec the script replaces the shell that starts it, and the status read
    // at the end is the script's own.
    const auto onATerminal = [&](const std::string& ctestSays, int status) {
        WriteWholeFile(scratch.Path() / "ctest-says", ctestSays);
        PseudoTerminal terminal(stubs.Environment() + "CTEST_SAYS='" + (scratch.Path() / "ctest-says").string() +
                                "' CTEST_STATUS=" + std::to_string(status) + " exec sh '" +
                                (scratch.Path() / "tree/scripts/test").string() + "'");
        // The wait is checked first, since status and output are complete only once the script has
        // ended.
        EXPECT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
        EXPECT_EQ(DescribeStatus(terminal.Status()), ExitedWith(status));
        return terminal.Output();
    };

    const std::string passed = onATerminal(kCtestPassing, 0);
    // Updates return to the start of the line and erase it, so however many there are, the one
    // newline is the one that follows the last of them.
    EXPECT_EQ(std::count(passed.begin(), passed.end(), '\n'), 1) << passed;
    // The carriage return and the erase sequence come before each new text. The terminal turns the
    // final newline into a carriage return and a newline, which is why the expected strings have
    // both.
    EXPECT_TRUE(passed.ends_with("\r\x1b[Ksmiapp: 100% tests passed, 0 tests failed out of 3\r\n")) << passed;
    // The 42% is taken from the line the cmake stub prints for --build, and 3 of 3 from the result
    // lines of the passing run.
    for (const char* shown : {"\r\x1b[Ksmiapp: building in build, 42%", "\r\x1b[Ksmiapp: testing, 3 of 3 tests"})
        EXPECT_NE(passed.find(shown), std::string::npos) << shown << " in " << passed;

    const std::string failed = onATerminal(kCtestFailing, 8);
    // The failure begins with a line break, which closes the line being updated; without it the
    // details would be written over the progress text.
    for (const char* shown : {"\r\x1b[Ksmiapp: testing, 2 of 2 tests, 1 failed",
                              "\r\n2/2 Test   #2: Scripts.Run .....................***Failed    0.50 sec\r\n"
                              "Running main() from gmock_main.cc\r\n"
                              "ScriptsTest.cpp:120: Failure\r\n",
                              "\r\n50% tests passed, 1 tests failed out of 2\r\n",
                              "The following tests FAILED:\r\n\t  2 - Scripts.Run (Failed)\r\n"})
        EXPECT_NE(failed.find(shown), std::string::npos) << shown << " in " << failed;
    EXPECT_EQ(failed.find("Console.WritesText"), std::string::npos) << "a passing test says nothing";
}

namespace {

// The status code of a GET of `path` from the loopback address, and the body.
std::pair<int, std::string> Get(int port, const std::string& path) {
    // Code 0 means no usable answer: the connection was refused, or what came back has no HTTP
    // status line. The path is sent exactly as given, with no escaping, so a test can send
    // malformed ones.
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order.
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        return {0, ""};
    }
    // HTTP/1.0 without keep-alive has the server close the connection after its answer, and that
    // close is what ends the reading loop below.
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    (void)!::write(connection, request.data(), request.size());
    std::string response;
    char buffer[4096];
    // Appending by count keeps zero bytes, which the body of the .wasm file contains.
    for (ssize_t count; (count = ::read(connection, buffer, sizeof buffer)) > 0;) response.append(buffer, count);
    ::close(connection);
    std::smatch status;
    // The match refers to characters inside the response, so the response must stay unchanged
    // until the code has been converted.
    if (!std::regex_search(response, status, std::regex("^HTTP/1\\.[01] ([0-9]{3})"))) return {0, response};
    // The first blank line ends the headers; the body starts four bytes further on, after both
    // line ends.
    const std::size_t body = response.find("\r\n\r\n");
    return {std::stoi(status[1]), body == std::string::npos ? "" : response.substr(body + 4)};
}

}  // namespace

// scripts/web serves the page's files and nothing else of the build
// tree, neither its cache (which holds this machine's paths) nor the
// browser test's node packages; while it builds it says one line.
TEST(Scripts, WebServesThePageAndNothingElse) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path(), AsRoot());
    const fs::path tree = scratch.Path() / "tree";
    fs::create_directories(tree / "scripts");
    // The web script is copied with the two others it depends on, so that its build-web directory
    // lies in the scratch tree and not in the source tree.
    for (const char* script : {"web", "build-web", "setup"}) fs::copy_file(kScripts + script, tree / "scripts" / script);
    fs::create_directories(tree / "build-web/test-node/node_modules/pngjs");
    // The first entry must stay index.html, as the request for / is compared with it. The .wasm
    // content is given with its length because it has zero bytes in it, at which a plain literal
    // would be cut off.
    const std::vector<std::pair<std::string, std::string>> page = {
        {"index.html", "<!doctype html><title>smiapp</title>"}, {"smiapp.js", "createSmiapp()"},
        {"smiapp.wasm", std::string("\0asm\1\0\0\0", 8)}, {"manifest.webmanifest", "{\"name\": \"smiapp\"}"},
        {"service-worker.js", "'use strict';"}, {"icon.svg", "<svg/>"}, {"icon.png", "\x89PNG"}};
    for (const auto& [name, content] : page) WriteWholeFile(tree / "build-web" / name, content);
    // This file and the next lie in the directory being served from, so a server that simply
    // handed out the directory would give them away and fail the test.
    WriteWholeFile(tree / "build-web/CMakeCache.txt", "CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone/smiapp\n");
    WriteWholeFile(tree / "build-web/test-node/node_modules/pngjs/package.json", "{}");

    int output[2];
    // Both ends close on exec, and the copies that dup2 makes in the child do not. The server
    // therefore holds just its standard output and error, and the pipe ends when it does.
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    // Port 0 lets the system choose a free port, so that test runs side by side do not collide;
    // the real number is read from the server's message. With exec no shell stays in between, and
    // the signals sent below reach the script itself.
    const std::string command = stubs.Environment() + "PORT=0 exec sh '" + (tree / "scripts/web").string() + "'";
    // The command string is built before the fork, leaving the child only the redirections and the
    // exec. If the exec fails, the child leaves with 127 and runs none of the test's own cleanup.
    const pid_t server = ::fork();
    if (server == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string said;
    // Holds positions inside the collected output, not copies. What it matched must be used before
    // more is appended to that string.
    std::smatch address;
    const std::regex serving("smiapp: the page is at http://127\\.0\\.0\\.1:([0-9]+)/ \\(Ctrl-C stops\\)\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The search comes before the look at the clock, so text that arrived with the last read is
    // still examined. When no match is found, the result is left empty, which the code below takes
    // as not serving.
    while (!std::regex_search(said, address, serving) && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{output[0], POLLIN, 0};
        // A wait of 100 ms at a time lets the deadline be noticed even if the server says nothing
        // at all.
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[1024];
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        // End of output before the message means the server has gone, so there is no point in
        // waiting out the 30 seconds.
        if (count <= 0) break;
        said.append(buffer, count);
    }

    // A server that did not come up may not react to an interrupt, and the wait for it below has
    // no time limit, so it is killed outright.
    if (address.empty()) {
        ::kill(server, SIGKILL);
    } else {
        // The whole output so far must be these two lines, so any noise from cmake makes the
        // comparison fail.
        EXPECT_EQ(said, "smiapp: building the page in " + tree.string() + "/build-web\n" + address.str(0))
            << "the build's own output is not shown";
        const int port = std::stoi(address[1]);
        for (const auto& [name, content] : page) EXPECT_EQ(Get(port, "/" + name), std::make_pair(200, content));
        EXPECT_EQ(Get(port, "/").first, 200);
        EXPECT_EQ(Get(port, "/").second, page[0].second);
        // These are files that exist beside the page, a directory, a way out through the parent,
        // and a path that is not part of the page. All get the same 404, which does not reveal
        // whether something is there.
        for (const char* outside : {"/CMakeCache.txt", "/test-node/", "/test-node/node_modules/pngjs/package.json",
                                    "/../CMakeCache.txt", "/site/index.html"})
            EXPECT_EQ(Get(port, outside).first, 404) << outside;
        // Paths no page asks for, each answered and none the end of the connection.
        const std::string odd[] = {"/%00",           std::string("/index.html\0", 12), "/index.html%00",
                                   "/%ff",           "/%2e%2e/CMakeCache.txt",        "//CMakeCache.txt",
                                   "/smiapp.js%2f",  "/index.html/",                  "/" + std::string(5000, 'a'),
                                   "/%",             "/\x01",                          "*"};
        for (const std::string& path : odd) {
            // A dropped connection gives 0 here and fails the check, so the server has to answer
            // even a path with a zero byte in it or one of 5001 characters.
            const int answer = Get(port, path).first;
            EXPECT_TRUE(answer == 400 || answer == 404) << "answered " << answer << " to " << path;
        }
        // Shows that none of the odd requests ended the server or left it stuck.
        EXPECT_EQ(Get(port, "/index.html").first, 200) << "it still serves after the odd paths";
        ::kill(server, SIGINT);
    }
    int status = 0;
    ::waitpid(server, &status, 0);
    // Only now: the server logs each request to it.
    for (char buffer[4096];;) {
        // Reads up to the end of the pipe, which is reached because the server has ended and this
        // process closed its own writing end earlier.
        const ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count <= 0) break;
        said.append(buffer, count);
    }
    ::close(output[0]);
    // The fatal check waits until the child has been collected and the pipe closed; placed
    // earlier, it would leave the function with both still open.
    ASSERT_FALSE(address.empty()) << "scripts/web did not serve: " << said;
    // Python heads the report of an uncaught exception with this word, so its absence covers the
    // odd requests and the interrupt alike.
    EXPECT_EQ(said.find("Traceback"), std::string::npos) << said;
    // The script must exit by itself with status 0; being ended by the signal would not count as a
    // normal exit.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Ctrl-C ends it quietly";
}
