/*
 * Looks up environment variables by enumerator instead of by spelled-out name, and keeps the help
 * texts that describe them. A lookup runs from IsSet through Read to NameOf, which indexes the
 * name table, and ends in the C library's getenv; nothing is cached, so each call sees the
 * environment as it then stands. The help table is separate: no lookup consults it, and nothing
 * ties its names to the name table, so a variable that is added or renamed has to be changed in
 * both.
 */
#include "host/posix/EnvironmentVariables.h"

#include <array>
#include <cstdlib>

namespace posix {

namespace {

// In the order of the enumeration.
constexpr std::array<std::string_view, 16> kNames = {
    "TERM",   "SMIAPP_COLOR", "SMIAPP_CHARSET", "SMIAPP_CALLER_LIMITS", "COLORTERM", "ESCDELAY",        "SSH_CONNECTION",
    "SSH_TTY", "TMPDIR",      "LC_ALL",         "LC_CTYPE",  "LANG",            "DISPLAY",
    "WAYLAND_DISPLAY",        "SDL_VIDEODRIVER", "SDL_RENDER_DRIVER",
};
// Ties the table's length to the enumeration's last value, so that an enumerator put in before it
// stops the build until the table grows too. Only the length is compared: two names in the wrong
// order still compile, and each would then be read in the other's place.
static_assert(kNames.size() == std::size_t(Variable::SdlRenderDriver) + 1);

// Each row gives the name or names, the form of the value, a one-line summary and a longer text in
// man page markup. Variables that act together share a row, so eleven rows cover the sixteen
// names. In the long texts a macro such as .B has to start its own line, hence the \n before it,
// and .BR sets its arguments in bold and roman by turns with no space between: ".BR linux )" gives
// a bold word with a plain bracket right after it. A hyphen to be typed as a minus is written \\-.
constexpr EnvironmentFact kFacts[] = {
    {"TERM", "", "names a terminal with colour: not unset, not dumb",
     "Must name a terminal with colour and cursor movement.\n"
     "Unset, empty or\n"
     ".B dumb\n"
     "is refused with exit status 1.\n"},
    {"SMIAPP_COLOR", "=truecolor|256|linux", "the colour depth (else by TERM, COLORTERM)",
     "The colour depth to draw with:\n"
     ".B truecolor\n"
     "(24-bit colour),\n"
     ".B 256\n"
     "(the 256 colours every terminal has) or\n"
     ".B linux\n"
     "(the Linux console's 16 colours, set as the VGA palette stands, so that fades\n"
     "are exact there; the console's own palette is put back on the way out).\n"
     "Any other value is refused with exit status 1.\n"
     "Without it,\n"
     ".B TERM=linux\n"
     "(or another name beginning with\n"
     ".BR linux )\n"
     "picks the console's mode, and otherwise\n"
     ".B COLORTERM\n"
     "decides.\n"},
    {"SMIAPP_CHARSET", "=utf-8|cp437", "assumed to be UTF-8, or code page 437: not asked",
     "Set to\n"
     ".BR utf\\-8 ,\n"
     "it tells the program that the terminal decodes UTF-8, which is then not asked\n"
     "at start: for a terminal that does not answer, or whose answer is wrong.\n"
     "Set to\n"
     ".BR cp437 ,\n"
     "it says the terminal is a BBS terminal (SyncTERM's CTerm and its kind, as\n"
     "over ssh): every glyph is drawn as its code page 437 byte, in the 16 ANSI\n"
     "colours with bright backgrounds and the palette set as the VGA's stands, and\n"
     "typed bytes are code page 437 characters.\n"
     "CTerm's answer, or a\n"
     ".B TERM\n"
     "of\n"
     ".BR syncterm ,\n"
     ".BR ansi\\-bbs ,\n"
     ".BR pcansi ,\n"
     ".B cterm\n"
     "or\n"
     ".BR ansi ,\n"
     "picks the same.\n"
     "Any other value is refused with exit status 1.\n"},
    {"SMIAPP_CALLER_LIMITS", "=IDLE,SESSION", "seconds without a key, and in all",
     "With\n"
     ".B \\-\\-telnet\n"
     "or\n"
     ".BR \\-\\-door :\n"
     "two numbers of seconds,\n"
     ".IB IDLE , SESSION\\fR:\n"
     "how long a session may go without a key, and how long it may last in all\n"
     "(600,3600 by default; a door's time left cuts the second shorter).\n"
     "Anything else is refused with exit status 1.\n"},
    {"COLORTERM", "", "truecolor or 24bit: 24-bit colour, else 256",
     "Without\n"
     ".BR SMIAPP_COLOR ,\n"
     ".B truecolor\n"
     "or\n"
     ".B 24bit\n"
     "here means 24-bit colour; otherwise the program draws with 256 colours.\n"},
    {"ESCDELAY", "=ms", "a lone Escape's wait (25 ms, 100 over SSH)",
     "How many milliseconds a lone Escape waits for the rest of a key sequence:\n"
     "25 by default, 100 when\n"
     ".B SSH_CONNECTION\n"
     "or\n"
     ".B SSH_TTY\n"
     "is set, at most 2000.\n"
     "A value that is not a whole number is refused with exit status 1.\n"
     "Under\n"
     ".BR tmux (1),\n"
     "also set tmux's own\n"
     ".B escape-time\n"
     "low.\n"},
    {"SSH_CONNECTION, SSH_TTY", "", "either set: the longer Escape wait",
     "Either set makes the Escape wait of\n"
     ".B ESCDELAY\n"
     "the longer one of an SSH link.\n"},
    {"TMPDIR", "", "where a report that cannot be written goes",
     "Where a report that cannot be written is saved instead.\n"},
    {"LC_ALL, LC_CTYPE, LANG", "", "the locale, if the terminal says no code set",
     "The first of them that is set gives the locale.\n"
     "When it does not name UTF-8, a byte 0xBD or 0xAD from the terminal that is\n"
     "no part of a UTF-8 character is taken as Alt\\-= or Alt\\-\\-, as xterm sends\n"
     "them by default in such a locale.\n"
     "For a terminal that does not say whether it decodes UTF-8, a locale that names\n"
     "another code set than UTF-8 says it does not, and the program exits with\n"
     "status 1; the C locale, or none, says nothing.\n"
     "Wherever a terminal understands it, the program asks for Alt to be sent as\n"
     "Escape and the key instead, and gives the terminal's own setting back on the\n"
     "way out.\n"},
    {"DISPLAY, WAYLAND_DISPLAY", "", "the display that --window opens on",
     "The display that\n"
     ".B \\-\\-window\n"
     "opens its window on: X11 where\n"
     ".B DISPLAY\n"
     "is set, Wayland where\n"
     ".B WAYLAND_DISPLAY\n"
     "is.\n"
     "With neither set, and no\n"
     ".BR SDL_VIDEODRIVER ,\n"
     "it says so and exits with status 2.\n"},
    {"SDL_VIDEODRIVER, SDL_RENDER_DRIVER", "", "SDL's window system and renderer",
     "Set, they choose SDL's window system and its renderer for\n"
     ".BR \\-\\-window ,\n"
     "as SDL reads them.\n"
     "Without them the window system is the one the display names, and the\n"
     "renderer the display's GL, or SDL's own software renderer where GL would be\n"
     "drawn on the CPU (as under Xvfb).\n"},
};

}  // namespace

// The enumerator's value is the index, with no range check: only the enumeration's own values may
// be passed.
std::string_view NameOf(Variable variable) { return kNames[std::size_t(variable)]; }

// getenv needs a terminated string, which a string_view does not promise; data() serves here
// because every name in the table is a whole string literal. The result is null when the variable
// is unset, and otherwise points into the environment itself, so a caller that changes the
// environment later should copy the value first.
const char* Read(Variable variable) { return std::getenv(NameOf(variable).data()); }

bool IsSet(Variable variable) {
    const char* value = Read(variable);
    // A variable set to nothing counts as unset, so DISPLAY= gives false, while any text gives
    // true, even "0". Read still tells the two apart, by null or an empty string.
    return value && *value;
}

// The span views a constant table that lasts as long as the program, so callers may keep it; the
// rows come in the order written above.
std::span<const EnvironmentFact> EnvironmentFacts() { return kFacts; }

}  // namespace posix
