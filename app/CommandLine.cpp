#include "app/CommandLine.h"

#include <getopt.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::array<OptionFact, 7> kOptions = {{
    {CommandAction::Help, "help", 'h', "", "print this help and exit\n"},
    {CommandAction::Version, "version", 0, "", "print the version and exit\n"},
    {CommandAction::RunInWindow, "window", 0, "",
     "run it in a window of its own instead, drawn as a\n"
     "VGA draws it, with the PC speaker's beeps;\n"
     "Alt+Enter toggles full screen, and Ctrl-C,\n"
     "Ctrl-Break or closing the window stop it\n"},
    {CommandAction::PrintReport, "print-report", 0, "FILE",
     "write a saved report to standard output in UTF-8,\n"
     "each line ending in LF, and exit; a file that is\n"
     "not a report is refused\n"},
    {CommandAction::ServeTelnet, "telnet", 0, "",
     "serve one caller over a telnet connection on\n"
     "standard input and output, as inetd or systemd\n"
     "(Accept=yes) hand it; needs --reports\n"},
    {CommandAction::ServeDoor, "door", 0, "FILE",
     "run as a BBS door for the caller a DOOR32.SYS\n"
     "file names, on its connection; needs --reports\n"},
    {CommandAction::Reports, "reports", 0, "DIR",
     "with --telnet or --door: each caller's report goes\n"
     "into a new directory of its own in DIR, named by\n"
     "the time and the caller\n"},
}};

constexpr std::array<EnvironmentFact, 9> kEnvironment = {{
    {"TERM", "",
     "must name a terminal with colour and cursor\n"
     "movement: neither unset nor \"dumb\"\n"},
    {"SMIAPP_COLOR", "=truecolor|256|linux",
     "colour depth to draw with; by default the Linux\n"
     "console's palette when TERM=linux, else as\n"
     "COLORTERM says\n"},
    {"SMIAPP_CHARSET", "=utf-8|cp437",
     "the terminal decodes UTF-8, and is not asked at\n"
     "start (for one that does not answer, or wrongly);\n"
     "or it is a BBS terminal of code page 437 bytes\n"},
    {"SMIAPP_CALLER_LIMITS", "=IDLE,SESSION",
     "with --telnet or --door: the seconds a session may\n"
     "go without a key, and last in all (600,3600)\n"},
    {"COLORTERM", "",
     "truecolor or 24bit: draw with 24-bit colour;\n"
     "otherwise with 256 colours\n"},
    {"ESCDELAY", "=ms",
     "how long a lone Escape waits for the rest of a\n"
     "key sequence (25 ms; 100 ms over SSH). Under tmux,\n"
     "also set tmux's own escape-time low\n"},
    {"SSH_CONNECTION, SSH_TTY", "", "either set: the longer Escape wait of an SSH link\n"},
    {"TMPDIR", "",
     "where a report that cannot be written is saved\n"
     "instead (else /tmp)\n"},
    {"LC_ALL, LC_CTYPE, LANG", "",
     "when none names UTF-8, a lone byte 0xBD or 0xAD\n"
     "is xterm's Alt = or Alt - (its 8-bit Meta); and\n"
     "for a terminal that does not say whether it\n"
     "decodes UTF-8, a locale of another code set\n"
     "says it does not\n"},
}};

constexpr std::size_t kHelpColumn = 30;  // where an entry's help begins

// Names and help in two columns; a name too wide has its help start below it.
void AppendEntry(std::string& out, const std::string& name, std::string_view help) {
    out += "  " + name;
    std::size_t column = 2 + name.size();
    if (column + 2 > kHelpColumn) {
        out += '\n';
        column = 0;
    }
    for (std::size_t start = 0; start < help.size();) {
        const std::size_t end = help.find('\n', start);
        out.append(kHelpColumn - column, ' ');
        out.append(help.substr(start, end - start));
        out += '\n';
        column = 0;
        start = end + 1;
    }
}

std::string OptionNames(const OptionFact& option) {
    std::string names;
    if (option.letter) names += std::string("-") + option.letter + ", ";
    names += "--" + std::string(option.name);
    if (!option.argument.empty()) names += " " + std::string(option.argument);
    return names;
}

const OptionFact* FindOption(int value) {
    for (const OptionFact& option : kOptions)
        if (int(option.action) + 256 == value || (option.letter && option.letter == value)) return &option;
    return nullptr;
}

CommandLine Refused(std::string why) { return {CommandAction::Refuse, "", std::move(why), "", ""}; }

// getopt_long's report of a word it could not take, in our own words. It
// tells the cases apart by what it leaves in optopt: the option's value for a
// missing or unwanted argument, the letter of an unknown short option, 0 for
// an unknown long one (whose word it has passed).
CommandLine Misread(int result, char** argv) {
    const OptionFact* option = FindOption(optopt);
    if (result == ':' && option)
        return Refused("option '--" + std::string(option->name) + "' needs " +
                       (option->argument == "FILE"  ? "a file name"
                        : option->argument == "DIR" ? "a directory"
                                                    : "a value"));
    if (option && optopt >= 256) return Refused("option '--" + std::string(option->name) + "' takes no value");
    if (optopt > 0 && optopt < 256) return Refused(std::string("unknown option '-") + char(optopt) + "'");
    const std::string_view word = argv[optind - 1];
    return Refused("unknown option '" + std::string(word.substr(0, word.find('='))) + "'");
}

}  // namespace

std::span<const OptionFact> OptionFacts() { return kOptions; }
std::span<const EnvironmentFact> EnvironmentFacts() { return kEnvironment; }

CommandLine ReadCommandLine(int argc, char** argv) {
    std::string shortOptions = ":";  // a missing argument is told apart from an unknown option
    std::vector<option> longOptions;
    for (const OptionFact& fact : kOptions) {
        const int argument = fact.argument.empty() ? no_argument : required_argument;
        longOptions.push_back({fact.name.data(), argument, nullptr, int(fact.action) + 256});
        if (fact.letter) shortOptions += fact.letter;
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CommandLine command;
    opterr = 0;
    optind = 0;  // from the start, and its state anew
    for (;;) {
        const int result = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr);
        if (result == -1) break;
        const OptionFact* option = result == '?' || result == ':' ? nullptr : FindOption(result);
        if (!option) return Misread(result, argv);
        switch (option->action) {
        case CommandAction::Help:
        case CommandAction::Version:
            return {option->action, "", "", "", ""};
        case CommandAction::PrintReport:
            command = {CommandAction::PrintReport, optarg, "", "", ""};
            break;
        case CommandAction::Reports:
            command.reports = optarg;
            break;
        case CommandAction::ServeDoor:
            command.dropFile = optarg;
            if (command.action != CommandAction::PrintReport) command.action = option->action;
            break;
        default:
            if (command.action != CommandAction::PrintReport) command.action = option->action;
            break;
        }
    }
    if (optind < argc) return Refused("unexpected argument '" + std::string(argv[optind]) + "'");
    if (ServesACaller(command) && command.reports.empty())
        return Refused(std::string("option '--") + (command.action == CommandAction::ServeDoor ? "door" : "telnet") +
                       "' needs --reports DIR");
    if (!ServesACaller(command) && !command.reports.empty())
        return Refused("option '--reports' is for --telnet and --door");
    return command;
}

std::string UsageLine() {
    std::string usage = "usage: smiapp [";
    for (const OptionFact& option : kOptions) {
        if (usage.back() != '[') usage += " | ";
        if (option.letter) usage += std::string("-") + option.letter + " | ";
        usage += "--" + std::string(option.name);
        if (!option.argument.empty()) usage += " " + std::string(option.argument);
    }
    return usage + "]\n";
}

std::string HelpText() {
    std::string text =
        "smiapp - the ShadeMesh International (SMi) application generator\n"
        "\n" +
        UsageLine() +
        "\n"
        "Run it in a terminal of at least 80x25. It shows the network's logo and rules,\n"
        "asks its questions on three form screens and writes the application report,\n"
        "named after the board (for example My_BBS.APP), in the current directory.\n"
        "At start it asks the terminal whether it decodes UTF-8, and stops if not; with\n"
        "SMIAPP_CHARSET=utf-8 the terminal is assumed to be UTF-8 without asking.\n"
        "The report is in code page 437 with CR LF, as on DOS: smiapp --print-report\n"
        "My_BBS.APP or iconv -f CP437 -t UTF-8 My_BBS.APP shows it here.\n"
        "\n"
        "Ctrl-C stops it (exit status 255) when it next reads a key or writes, so a\n"
        "fade under way ends first; a second Ctrl-C stops it at once.\n"
        "Ctrl-Z suspends it, as in any terminal program; fg brings it back.\n"
        "\n"
        "Options:\n";
    for (const OptionFact& option : kOptions) AppendEntry(text, OptionNames(option), option.help);
    text += "\nEnvironment:\n";
    for (const EnvironmentFact& variable : kEnvironment)
        AppendEntry(text, std::string(variable.names) + std::string(variable.form), variable.help);
    text +=
        "\n"
        "Exit status: 0 after a normal run, 255 after Ctrl-C, 1 without a terminal to\n"
        "run in or on one that does not decode UTF-8, with a bad setting, for a file\n"
        "that is not a report or an answer that cannot be written, 2 for a bad option\n"
        "or when no window can be opened, otherwise the error number of a failed\n"
        "report (the report names it). With --telnet and --door the same, and 1 when\n"
        "the caller cannot be served (a door refused, no reports directory).\n"
        "See smiapp(1).\n";
    return text;
}

std::string VersionText() { return "smiapp " SMIAPP_VERSION "\n"; }

int WriteAnswer(std::FILE* out, std::string_view text, std::string_view what) {
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The error of a write that failed, or of the flush that finds out.
    const bool flushed = written && std::fflush(out) == 0;
    if (flushed) return 0;
    std::fprintf(stderr, "smiapp: cannot write %.*s: %s\n", int(what.size()), what.data(), std::strerror(errno));
    return 1;
}
