// The project's scripts as a newcomer meets them, with the tools they call
// (cmake, dpkg-query, apt-get) replaced by stubs that say what they were asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

void WriteScript(const fs::path& path, const std::string& body) {
    WriteWholeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

struct Outcome {
    int status = -1;
    std::string output;  // standard output and error together
};

Outcome RunShell(const std::string& command) {
    Outcome outcome;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        while (std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe))
            outcome.output.append(buffer.data(), count);
        const int status = ::pclose(pipe);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return outcome;
}

// A directory of stubs put first on PATH: dpkg-query answers that every
// package but those in $MISSING is installed, apt-get says what it was asked,
// cmake makes some noise and fails when $CMAKE_FAILS is set; `id -u` says root.
class Stubs {
public:
    explicit Stubs(const fs::path& directory) : bin_(directory / "bin"), build_(directory / "build") {
        fs::create_directories(bin_);
        fs::create_directories(build_);
        WriteScript(bin_ / "dpkg-query",
                    "for p in $MISSING; do [ \"$p\" = \"$3\" ] && { echo 'install ok not-installed'; exit 0; }; done\n"
                    "echo 'install ok installed'\n");
        WriteScript(bin_ / "apt-get", "echo \"apt-get $*\"\n");
        WriteScript(bin_ / "id", "echo 0\n");
        WriteScript(bin_ / "cmake", "echo \"cmake noise: $*\"\n[ -z \"${CMAKE_FAILS:-}\" ]\n");
        WriteScript(build_ / "smiapp", "echo \"smiapp started: $*\"\n");
    }
    std::string Environment() const {
        return "PATH='" + bin_.string() + "':\"$PATH\" SMIAPP_BUILD_DIR='" + build_.string() + "' ";
    }

private:
    fs::path bin_, build_;
};

const std::string kScripts = std::string(SMIAPP_SOURCE_DIR) + "/scripts/";

}  // namespace

TEST(Scripts, RunBuildsInOneLineThenStartsTheProgram) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path());
    const Outcome outcome = RunShell(stubs.Environment() + "sh " + kScripts + "run --version");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output, "smiapp: building in " + (scratch.Path() / "build").string() +
                                  "\nsmiapp started: --version\n");
}

TEST(Scripts, RunShowsTheBuildOnlyWhenItFails) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path());
    const Outcome outcome = RunShell(stubs.Environment() + "CMAKE_FAILS=1 sh " + kScripts + "run");
    EXPECT_NE(outcome.status, 0);
    EXPECT_TRUE(outcome.output.starts_with("smiapp: building in ")) << outcome.output;
    EXPECT_NE(outcome.output.find("cmake noise: -S"), std::string::npos) << outcome.output;
    EXPECT_TRUE(outcome.output.ends_with("smiapp: the build failed\n")) << outcome.output;
    EXPECT_EQ(outcome.output.find("smiapp started"), std::string::npos) << outcome.output;
}

TEST(Scripts, SetupSaysWhatItWillInstallBeforeInstalling) {
    ScratchDirectory scratch;
    Stubs stubs(scratch.Path());
    const Outcome outcome = RunShell(stubs.Environment() + "MISSING='tmux man-db' sh " + kScripts + "setup");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.output,
              "smiapp: installing these Debian packages: tmux man-db\n"
              "apt-get update -qq\n"
              "apt-get install -y -qq tmux man-db\n");

    const Outcome nothing = RunShell(stubs.Environment() + "sh " + kScripts + "setup");
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.output, "") << "all there: nothing to say";
}
