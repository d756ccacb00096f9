/*
 * Holds the table of environment variables to three promises: its documentation matches the
 * variables it can read, each is read under its own name, and the sources go through it alone. The
 * first two walk the Variable enumeration; the third searches the source tree as text, so it needs
 * the sources on disk when it runs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/posix/EnvironmentVariables.h"

namespace {

namespace fs = std::filesystem;
using posix::Variable;

// Counts from 0 up to SdlRenderDriver, so that must stay the last enumerator and the values must
// have no gaps; one added after it would go unchecked.
std::vector<Variable> EveryVariable() {
    std::vector<Variable> all;
    for (int v = 0; v <= int(Variable::SdlRenderDriver); ++v) all.push_back(Variable(v));
    return all;
}

// One fact may cover several variables: "A, B" gives "A" and "B". A piece of nothing but spaces
// would make substr throw.
std::vector<std::string> NamesOf(const posix::EnvironmentFact& fact) {
    std::vector<std::string> names;
    std::istringstream list{std::string(fact.names)};
    for (std::string name; std::getline(list, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

}  // namespace

// Every variable read is documented once, and every one documented is read.
TEST(EnvironmentVariables, EachVariableReadIsDocumentedOnce) {
    // Multisets keep repeats, so a name documented twice makes the two sides differ.
    std::multiset<std::string> documented;
    for (const posix::EnvironmentFact& fact : posix::EnvironmentFacts()) {
        EXPECT_FALSE(fact.help.empty()) << fact.names;
        EXPECT_TRUE(fact.manual.ends_with("\n")) << fact.names;
        for (const std::string& name : NamesOf(fact)) documented.insert(name);
    }
    std::multiset<std::string> read;
    for (Variable variable : EveryVariable()) read.insert(std::string(posix::NameOf(variable)));
    EXPECT_EQ(documented, read);
    // Two variables sharing a name that is also documented twice would pass the comparison above;
    // this catches them.
    EXPECT_EQ(std::set<std::string>(read.begin(), read.end()).size(), read.size()) << "a name given twice";
}

TEST(EnvironmentVariables, ReadsTheVariableItNames) {
    for (Variable variable : EveryVariable()) {
        const std::string name(posix::NameOf(variable));
        SCOPED_TRACE(name);
        const char* before = std::getenv(name.c_str());
        // Copied because setenv may invalidate what getenv returned; afterwards the pointer only
        // tells whether the variable was set at all.
        const std::string kept = before ? before : "";

        ::setenv(name.c_str(), "a value", 1);
        EXPECT_STREQ(posix::Read(variable), "a value");
        EXPECT_TRUE(posix::IsSet(variable));
        ::setenv(name.c_str(), "", 1);
        EXPECT_FALSE(posix::IsSet(variable)) << "set to nothing is not set";
        ::unsetenv(name.c_str());
        EXPECT_EQ(posix::Read(variable), nullptr);

        if (before) ::setenv(name.c_str(), kept.c_str(), 1);
    }
}

// The hosts and the program's start-up read the environment through the
// table alone, so that nothing is read that --help and the manual do not
// name; in host/posix too, but for the table's own reader.
TEST(EnvironmentVariables, NoneIsReadBesideTheTable) {
    const fs::path source = SMIAPP_SOURCE_DIR;
    const std::set<fs::path> allowed = {source / "host/posix/EnvironmentVariables.cpp"};
    std::vector<std::string> readers;
    for (const char* folder : {"app", "host", "screen", "fields", "palette", "content", "pc"}) {
        for (const auto& entry : fs::recursive_directory_iterator(source / folder)) {
            const fs::path& path = entry.path();
            if (allowed.count(path)) continue;
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            std::ifstream in(path);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            // A plain text search, so the word in a comment counts too.
            if (text.find("getenv(") != std::string::npos) readers.push_back(path.lexically_relative(source));
        }
    }
    EXPECT_EQ(readers, std::vector<std::string>{});
}
