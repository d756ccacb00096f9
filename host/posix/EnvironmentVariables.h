#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Every environment variable the program reads, in one table: the hosts read
// them through it, and --help and the manual page are written from it, so a
// variable cannot be read without being documented, nor documented in two
// ways.
namespace posix {

enum class Variable : std::uint8_t {
    Term,
    SmiappColor,
    SmiappCharset,
    SmiappCallerLimits,
    ColorTerm,
    EscDelay,
    SshConnection,
    SshTty,
    TmpDir,
    LcAll,
    LcCtype,
    Lang,
    Display,
    WaylandDisplay,
    SdlVideoDriver,
    SdlRenderDriver,
};

std::string_view NameOf(Variable variable);

// The variable's value, or null where it is unset.
const char* Read(Variable variable);

// Whether the variable is set to something, not to nothing.
bool IsSet(Variable variable);

// One entry of --help and of the manual page: a variable, or several that say
// one thing.
struct EnvironmentFact {
    std::string_view names;   // "LC_ALL, LC_CTYPE, LANG"
    std::string_view form;    // what --help shows after the names ("=ms"), or empty
    std::string_view help;    // --help's one line
    std::string_view manual;  // the manual page's paragraph, in roff, its lines each ending in '\n'
};

std::span<const EnvironmentFact> EnvironmentFacts();

}  // namespace posix
