/*
 * Reads the program's options with getopt_long and produces the texts that describe them: usage
 * line, help, version and the manual's environment section. The table kOptions feeds the parser as
 * well as the help and usage, so a new option is described as soon as it is accepted.
 * ReadCommandLine reports a bad command line as a Refuse action with its reason and prints nothing
 * itself. WriteAnswer is the way out for the finished texts and turns a failed write into an exit
 * status.
 */
#include "app/CommandLine.h"

#include <getopt.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/posix/EnvironmentVariables.h"

namespace {

// Help and usage list the options in this order. A letter of 0 means there is no short form, and
// an empty argument means the option takes no value.
constexpr std::array<OptionFact, 7> kOptions = {{
    {CommandAction::Help, "help", 'h', "", "print this help and exit"},
    {CommandAction::Version, "version", 0, "", "print the version and exit"},
    {CommandAction::RunInWindow, "window", 0, "", "run in a window, the PC speaker's beeps played"},
    {CommandAction::PrintReport, "print-report", 0, "FILE", "print a saved report in UTF-8 and exit"},
    {CommandAction::ServeTelnet, "telnet", 0, "", "serve a telnet caller on stdin and stdout (inetd)"},
    {CommandAction::ServeDoor, "door", 0, "FILE", "serve the caller that a DOOR32.SYS file names"},
    {CommandAction::Reports, "reports", 0, "DIR", "with --telnet or --door: where callers' reports go"},
}};

constexpr std::size_t kHelpColumn = 30;  // where an entry's help begins, unless its name is wider

// The options that serve a caller stand on a usage line of their own.
constexpr bool ForCallers(CommandAction action) {
    return action == CommandAction::ServeTelnet || action == CommandAction::ServeDoor ||
           action == CommandAction::Reports;
}

void AppendEntry(std::string& out, const std::string& name, std::string_view help) {
    const std::string entry = "  " + name;
    // "  -h, --help" is 12 characters, so 18 blanks bring the help to column 30. An entry over 28
    // gets two blanks instead, which also keeps the subtraction from wrapping below zero.
    out += entry + std::string(entry.size() + 2 > kHelpColumn ? 2 : kHelpColumn - entry.size(), ' ');
    out.append(help);
    out += '\n';
}

std::string OptionNames(const OptionFact& option) {
    std::string names;
    if (option.letter) names += std::string("-") + option.letter + ", ";
    names += "--" + std::string(option.name);
    if (!option.argument.empty()) names += " " + std::string(option.argument);
    return names;
}

// Long options are numbered from 256 up, clear of the character codes of short ones: Help is found
// by 'h' as well as by 256 + 3 = 259. The test for a letter keeps a value of 0 from matching
// options without one.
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
    // With "--reports" as the last word, optopt is 256 + 8 = 264 and the result ':', so the
    // message asks for a directory. "--help=x" leaves 259 with '?', so it is told that it takes no
    // value.
    const OptionFact* option = FindOption(optopt);
    if (result == ':' && option)
        return Refused("option '--" + std::string(option->name) + "' needs " +
                       (option->argument == "FILE"  ? "a file name"
                        : option->argument == "DIR" ? "a directory"
                                                    : "a value"));
    if (option && optopt >= 256) return Refused("option '--" + std::string(option->name) + "' takes no value");
    if (optopt > 0 && optopt < 256) return Refused(std::string("unknown option '-") + char(optopt) + "'");
    // getopt_long has already stepped past the word, hence the - 1. The value is cut off:
    // "--colour=red" is reported as '--colour'.
    const std::string_view word = argv[optind - 1];
    return Refused("unknown option '" + std::string(word.substr(0, word.find('='))) + "'");
}

}  // namespace

std::span<const OptionFact> OptionFacts() { return kOptions; }

CommandLine ReadCommandLine(int argc, char** argv) {
    std::string shortOptions = ":";  // a missing argument is told apart from an unknown option
    std::vector<option> longOptions;
    for (const OptionFact& fact : kOptions) {
        const int argument = fact.argument.empty() ? no_argument : required_argument;
        // getopt_long reads the name as a C string, so the names in kOptions must stay literals,
        // whose terminating zero data() reaches.
        longOptions.push_back({fact.name.data(), argument, nullptr, int(fact.action) + 256});
        if (fact.letter) shortOptions += fact.letter;
    }
    // getopt_long finds the end of the table by this entry of zeros.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    CommandLine command;
    // Keeps getopt_long from printing its own messages; Misread words them instead.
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
            // Returning here leaves later words unread and skips the checks below, so "--telnet
            // --help" gives the help without asking for --reports.
            return {option->action, "", "", "", ""};
        case CommandAction::PrintReport:
            command = {CommandAction::PrintReport, optarg, "", "", ""};
            break;
        case CommandAction::Reports:
            command.reports = optarg;
            break;
        case CommandAction::ServeDoor:
            command.dropFile = optarg;
            // Printing a report wins over the running modes in either order. Among those modes the
            // last one given wins: "--telnet --door FILE" serves the door.
            if (command.action != CommandAction::PrintReport) command.action = option->action;
            break;
        default:
            if (command.action != CommandAction::PrintReport) command.action = option->action;
            break;
        }
    }
    // GNU getopt_long moves words that are not options behind the options, so a stray word is
    // found here wherever it stood.
    if (optind < argc) return Refused("unexpected argument '" + std::string(argv[optind]) + "'");
    // Checked after the loop, since --reports may come before or after the mode it belongs to. An
    // empty directory counts as none.
    if (ServesACaller(command) && command.reports.empty())
        return Refused(std::string("option '--") + (command.action == CommandAction::ServeDoor ? "door" : "telnet") +
                       "' needs --reports DIR");
    if (!ServesACaller(command) && !command.reports.empty())
        return Refused("option '--reports' is for --telnet and --door");
    return command;
}

std::string UsageLine() {
    std::string own, modes, then;
    for (const OptionFact& option : kOptions) {
        std::string entry = option.letter ? std::string("-") + option.letter + " | " : "";
        entry += "--" + std::string(option.name);
        if (!option.argument.empty()) entry += " " + std::string(option.argument);
        // Sorts the entries into three lists: the user's own options, the two caller modes, and
        // --reports, which stands outside the parentheses because both modes need it.
        std::string& line = !ForCallers(option.action)                    ? own
                            : option.action == CommandAction::Reports ? then
                                                                        : modes;
        line += (line.empty() ? "" : " | ") + entry;
    }
    return "usage: smiapp [" + own + "]\n       smiapp (" + modes + ") " + then + "\n";
}

// One screen of a stock terminal, 80x24: an entry a line, the details in the manual.
std::string HelpText() {
    std::string text = "smiapp - the ShadeMesh International (SMi) application generator\n" + UsageLine() +
                       "Runs in a terminal of at least 80x25 and writes the report here.\n"
                       "\n";
    for (const OptionFact& option : kOptions) AppendEntry(text, OptionNames(option), option.help);
    for (const posix::EnvironmentFact& variable : posix::EnvironmentFacts())
        AppendEntry(text, std::string(variable.names) + std::string(variable.form), variable.help);
    text += "Exit status: 0 done, 255 Ctrl-C, 1 no terminal or a bad setting, 2 a bad option\n";
    return text;
}

std::string ManualEnvironmentSection() {
    std::string section = ".SH ENVIRONMENT\n";
    for (const posix::EnvironmentFact& variable : posix::EnvironmentFacts()) {
        section += ".TP\n";
        // One name bold; several bold, set apart by roman commas.
        std::string_view names = variable.names;
        if (names.find(',') == std::string_view::npos) {
            section += ".B " + std::string(names) + "\n";
        } else {
            // .BR sets its arguments in bold and roman by turns, so names and separators must
            // alternate: "A, B" becomes .BR A ", " B.
            section += ".BR";
            for (std::size_t start = 0;;) {
                const std::size_t comma = names.find(", ", start);
                section += " " + std::string(names.substr(start, comma - start));
                if (comma == std::string_view::npos) break;
                section += " \", \"";
                start = comma + 2;
            }
            section += "\n";
        }
        // No line end is added here, so the text must bring its own: roff knows the next .TP only
        // at the start of a line.
        section += variable.manual;
    }
    return section;
}

std::string VersionText() { return "smiapp " SMIAPP_VERSION "\n"; }

int WriteAnswer(std::FILE* out, std::string_view text, std::string_view what) {
    // A short write skips the flush, so errno still holds the write's error when the message is
    // made. Without the flush, a full disk could go unnoticed, because small texts just wait in
    // the buffer.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    // The error of a write that failed, or of the flush that finds out.
    const bool flushed = written && std::fflush(out) == 0;
    if (flushed) return 0;
    std::fprintf(stderr, "smiapp: cannot write %.*s: %s\n", int(what.size()), what.data(), std::strerror(errno));
    return 1;
}
