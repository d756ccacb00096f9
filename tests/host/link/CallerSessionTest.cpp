// smiapp --telnet and --door from the caller's side: a scripted BBS terminal
// on the other end of the connection, and the reports it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "pc/BiosKeys.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/CtermScreen.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ScriptedCaller.h"
#include "tests/support/TerminalEmulator.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kFixture = fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures/typical-run.APP.expected";

// A whole run in the three parts a caller stops at: the first form, the
// sending instructions, the credits, each with a text that shows it is
// there; then the key that ends it.
struct RunPart {
    const char* screen;
    std::string keys;
    std::u32string shows;
};
std::vector<RunPart> WholeRun() {
    return {{"the form", "123456", U"Enter your BBS Name:"},
            {"the sending instructions", TypedKeys(QuestionnaireKeys()), U"send My_BBS.APP to"},
            {"the credits", "k", U"cODED bY"}};
}
constexpr const char* kLastKey = "x";

std::vector<fs::path> Entries(const fs::path& directory) {
    std::vector<fs::path> entries;
    if (fs::is_directory(directory))
        for (const auto& entry : fs::directory_iterator(directory)) entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

ScriptedCaller::Options TelnetCaller(const fs::path& reports, const fs::path& errors) {
    ScriptedCaller::Options options;
    options.arguments = {"--telnet", "--reports", reports.string()};
    options.errors = errors.string();
    options.environment = {{"SMIAPP_CALLER_LIMITS", std::nullopt}, {"SMIAPP_CHARSET", std::nullopt}};
    return options;
}

bool SameRgb(VTermColor shown, pc::Rgb expected) {
    return shown.rgb.red == expected.red && shown.rgb.green == expected.green && shown.rgb.blue == expected.blue;
}

// Cell for cell: the glyph where it shows, the ink of a glyph that shows, the
// paper of every cell but a full block's (whose paper does not show).
::testing::AssertionResult SameScreen(const CtermScreen& caller, const TerminalEmulator& terminal,
                                      const std::set<int>& moving) {
    int wrong = 0;
    std::string report;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        if (moving.count(row)) continue;  // an animation, caught at another moment in each
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            const VTermScreenCell cell = terminal.Cell(row, column);
            const VTermColor ink = terminal.ToRgb(cell.fg), paper = terminal.ToRgb(cell.bg);
            const char32_t glyph = terminal.Glyph(row, column), shown = caller.Glyph(row, column);
            const bool invisible = ink.rgb.red == paper.rgb.red && ink.rgb.green == paper.rgb.green &&
                                   ink.rgb.blue == paper.rgb.blue;
            const bool blank = glyph == U' ' || glyph == U'\u00A0' || invisible;
            std::string problem;
            if (!invisible && shown != glyph) problem += " glyph";
            if (!blank && !SameRgb(ink, caller.Foreground(row, column))) problem += " ink";
            if (glyph != U'\u2588' && !SameRgb(paper, caller.Background(row, column))) problem += " paper";
            if (!problem.empty() && ++wrong <= 5)
                report += "\n  (" + std::to_string(row) + "," + std::to_string(column) + "):" + problem;
        }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " cells differ" << report << "\ncaller:\n"
                                         << caller.Dump() << "terminal:\n" << terminal.Dump();
}

// Palette entry 15's colours as OSC 4 set them, in order.
std::vector<std::string> WhiteSettings(const std::string& data) {
    std::vector<std::string> settings;
    for (std::size_t at = data.find("\x1b]4;"); at != std::string::npos; at = data.find("\x1b]4;", at + 1)) {
        const std::size_t end = data.find("\x1b\\", at);
        const std::string osc = data.substr(at, end - at) + ";";
        const std::size_t white = osc.find(";15;rgb:");
        if (white != std::string::npos) settings.push_back(osc.substr(white + 8, 8));
    }
    return settings;
}


// A screen's rows as glyphs and colours, to tell which change on their own.
using Rows = std::vector<std::u32string>;

std::pair<pc::Rgb, pc::Rgb> ColoursOf(const CtermScreen& screen, int row, int column) {
    return {screen.Foreground(row, column), screen.Background(row, column)};
}
std::pair<pc::Rgb, pc::Rgb> ColoursOf(const TerminalEmulator& screen, int row, int column) {
    const VTermScreenCell cell = screen.Cell(row, column);
    const VTermColor ink = screen.ToRgb(cell.fg), paper = screen.ToRgb(cell.bg);
    return {{ink.rgb.red, ink.rgb.green, ink.rgb.blue}, {paper.rgb.red, paper.rgb.green, paper.rgb.blue}};
}

template <class Screen>
Rows RowsOf(const Screen& screen) {
    Rows rows;
    for (int row = 0; row < pc::kScreenRows; ++row) {
        std::u32string cells;
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            cells += screen.Glyph(row, column);
            for (const pc::Rgb rgb : {ColoursOf(screen, row, column).first, ColoursOf(screen, row, column).second})
                cells += char32_t(rgb.red << 16 | rgb.green << 8 | rgb.blue);
        }
        rows.push_back(cells);
    }
    return rows;
}
// The screen has settled on the one that shows `text`: three looks half a
// second apart show it, and differ in no more than the rows of an animation
// (a pause prompt's), which are given.
struct Settling {
    std::vector<Rows> looks;
    std::optional<std::set<int>> Look(Rows rows, bool shows) {
        if (!shows) {
            looks.clear();
            return std::nullopt;
        }
        looks.push_back(std::move(rows));
        if (looks.size() < 3) return std::nullopt;
        if (looks.size() > 3) looks.erase(looks.begin());
        std::set<int> moving;
        for (int row = 0; row < pc::kScreenRows; ++row)
            if (looks[0][row] != looks[1][row] || looks[1][row] != looks[2][row]) moving.insert(row);
        if (moving.size() > 2) return std::nullopt;
        return moving;
    }
};
constexpr auto kLookApart = 500ms;

std::optional<std::set<int>> WaitForScreen(ScriptedCaller& caller, const std::u32string& text) {
    const auto end = std::chrono::steady_clock::now() + ScriptedCaller::kPatience;
    Settling settling;
    while (std::chrono::steady_clock::now() < end && !caller.Status()) {
        const auto next = std::chrono::steady_clock::now() + kLookApart;
        while (std::chrono::steady_clock::now() < next) caller.Pump(20ms);
        CtermScreen screen;
        screen.Feed(caller.Data());
        if (auto moving = settling.Look(RowsOf(screen), screen.Shows(text))) return moving;
    }
    CtermScreen screen;
    screen.Feed(caller.Data());
    ADD_FAILURE() << "the caller's screen did not settle on the text"
                  << (caller.Status() ? ", the program " + DescribeStatus(*caller.Status()) : std::string()) << ":\n"
                  << screen.Dump();
    return std::nullopt;
}

std::optional<std::set<int>> WaitForScreen(PseudoTerminal& terminal, const std::u32string& text) {
    const auto end = std::chrono::steady_clock::now() + kPseudoTerminalPatience;
    Settling settling;
    while (std::chrono::steady_clock::now() < end && !terminal.Ended()) {
        const auto next = std::chrono::steady_clock::now() + kLookApart;
        while (std::chrono::steady_clock::now() < next) terminal.Pump(20ms);
        TerminalEmulator screen(80, 25);
        screen.KeepAlternateScreen();
        screen.Feed(terminal.Output());
        if (auto moving = settling.Look(RowsOf(screen), screen.Shows(text))) return moving;
    }
    ADD_FAILURE() << "the terminal's screen did not settle on the text";
    return std::nullopt;
}

}  // namespace

// A caller whose terminal answers as CTerm is drawn in code page 437 bytes,
// and sees what the terminal host shows, cell for cell, at each screen where
// a caller stops; its report is the terminal's, in a directory of its own.
TEST(CallerSession, ACtermCallerSeesWhatTheTerminalShows) {
    ScratchDirectory scratch;
    const fs::path reports = scratch.Path() / "reports", local = scratch.Path() / "local";
    fs::create_directories(local);
    ScriptedCaller caller(TelnetCaller(reports, scratch.Path() / "caller.errors"));
    PseudoTerminal terminal("cd '" + local.string() + "' && exec '" SMIAPP_BINARY "'",
                            {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"SMIAPP_COLOR", std::nullopt},
                             {"SMIAPP_CHARSET", "utf-8"}, {"ESCDELAY", std::nullopt}});
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Shows("\x1b[?1049h") || t.Ended(); }));

    for (const RunPart& part : WholeRun()) {
        SCOPED_TRACE(part.screen);
        caller.Type(part.keys);
        terminal.Type(part.keys);
        const auto callerMoving = WaitForScreen(caller, part.shows);
        const auto terminalMoving = WaitForScreen(terminal, part.shows);
        ASSERT_TRUE(callerMoving && terminalMoving);
        std::set<int> moving = *callerMoving;
        moving.insert(terminalMoving->begin(), terminalMoving->end());
        CtermScreen shown;
        shown.Feed(caller.Data());
        TerminalEmulator reference(80, 25);
        reference.KeepAlternateScreen();
        reference.Feed(terminal.Output());
        EXPECT_TRUE(SameScreen(shown, reference, moving));
        EXPECT_TRUE(shown.doorway);
        EXPECT_EQ(shown.strayBytes, 0);
    }
    caller.Type(kLastKey);
    terminal.Type(kLastKey);
    ASSERT_TRUE(caller.PumpUntilEnded());
    ASSERT_TRUE(PumpUntil({&terminal}, [](PseudoTerminal& t) { return t.Ended(); }));
    EXPECT_EQ(DescribeStatus(*caller.Status()), ExitedWith(0));

    const std::string data = caller.Data();
    EXPECT_FALSE(HasUtf8Graphics(data)) << "code page 437 only";
    // The logo fades in from black: entry 15 steps up at each fade step, to white.
    const std::vector<std::string> white = WhiteSettings(data);
    ASSERT_FALSE(white.empty());
    const auto black = std::find(white.begin(), white.end(), "00/00/00");
    const auto full = std::find(black, white.end(), "ff/ff/ff");
    ASSERT_NE(full, white.end());
    EXPECT_GE(full - black, 32) << "a palette setting at each fade step";
    EXPECT_TRUE(std::is_sorted(black, full + 1));
    EXPECT_TRUE(data.ends_with("\x1b]104\x1b\\\x1b[=255l\x1b[?33l\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h"))
        << "the palette, the modes and the screen given back";

    const std::vector<fs::path> sessions = Entries(reports);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_TRUE(sessions[0].filename().string().ends_with("-local")) << sessions[0];
    EXPECT_EQ(Entries(sessions[0]), std::vector<fs::path>{sessions[0] / "My_BBS.APP"});
    EXPECT_EQ(ReadWholeFile(sessions[0] / "My_BBS.APP"), ReadWholeFile(kFixture));
    EXPECT_EQ(ReadWholeFile(local / "My_BBS.APP"), ReadWholeFile(kFixture));
    const std::string log = ReadWholeFile(scratch.Path() / "caller.errors");
    EXPECT_TRUE(log.starts_with("smiapp: caller local, ")) << log;
    EXPECT_NE(log.find(", the program ended, report in " + (sessions[0] / "My_BBS.APP").string() + "\n"),
              std::string::npos)
        << log;
}

// Callers that end a session some other way: the report is written where
// every answer is in, and nowhere else; each session says how it ended.
TEST(CallerSession, HowASessionEnds) {
    enum class Ending { HangUp, Terminate, Idle };
    struct Case {
        const char* name;
        std::size_t partsTyped;  // of the whole run, each once the screen before shows
        Ending ending;
        int status;
        int signal;  // that ended the process, or 0 where it exited with `status`
        bool report;
        const char* ended;
    };
    const Case cases[] = {
        {"a hang-up at the sending instructions", 2, Ending::HangUp, 255, 0, true, "hung up"},
        {"a hang-up at the form", 1, Ending::HangUp, 255, 0, false, "hung up"},
        // As on every host: the report written, then the process ends by the signal.
        {"SIGTERM at the sending instructions", 2, Ending::Terminate, 255, SIGTERM, true, "ended by a signal"},
        {"no key at all", 0, Ending::Idle, 255, 0, false, "3 seconds without a key"},
    };
    // One at a time: a caller that is not read from stops the program's writes.
    ScratchDirectory scratch;
    ForEachCase(cases, [&](const Case& c) {
        ScriptedCaller::Options options =
            TelnetCaller(scratch.Path() / c.name, scratch.Path() / (std::string(c.name) + ".errors"));
        options.environment["SMIAPP_CALLER_LIMITS"] = c.ending == Ending::Idle ? "3,600" : "600,3600";
        ScriptedCaller caller(options);
        for (std::size_t part = 0; part < c.partsTyped; ++part) {
            caller.Type(WholeRun()[part].keys);
            ASSERT_TRUE(WaitForScreen(caller, WholeRun()[part].shows).has_value())
                << ReadWholeFile(scratch.Path() / (std::string(c.name) + ".errors"));
        }
        if (c.ending == Ending::HangUp) caller.HangUp();
        if (c.ending == Ending::Terminate) ::kill(caller.Pid(), SIGTERM);
        ASSERT_TRUE(caller.PumpUntilEnded());
        EXPECT_EQ(DescribeStatus(*caller.Status()), c.signal ? KilledBy(c.signal) : ExitedWith(c.status));
        const std::vector<fs::path> sessions = Entries(scratch.Path() / c.name);
        ASSERT_EQ(sessions.size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_EQ(ReadWholeFile(sessions[0] / "My_BBS.APP"), ReadWholeFile(kFixture));
        }
        const std::string log = ReadWholeFile(scratch.Path() / (std::string(c.name) + ".errors"));
        EXPECT_NE(log.find(std::string(", ") + c.ended + (c.report ? ", report in " : ", no report")),
                  std::string::npos)
            << log;
        if (c.ending == Ending::Idle) {
            EXPECT_NE(caller.Data().find("The session ends: 3 seconds without a key.\r\n"), std::string::npos);
        }
    });
}

// A board starts a process for each caller: it maps only what a caller's
// session needs, none of the window's libraries (SDL and its display and
// sound libraries, forty-odd, several megabytes of each process's memory).
TEST(CallerSession, ACallersProcessMapsNoWindowLibrary) {
    ScratchDirectory scratch;
    ScriptedCaller caller(TelnetCaller(scratch.Path() / "reports", scratch.Path() / "caller.errors"));
    caller.Type(WholeRun()[0].keys);
    ASSERT_TRUE(WaitForScreen(caller, WholeRun()[0].shows).has_value());
    const std::string maps = ReadWholeFile("/proc/" + std::to_string(caller.Pid()) + "/maps");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;  // the maps were read
    for (const char* library : {"libSDL2", "libX11", "libwayland-client", "libpulse", "libasound"}) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    }
}

// Callers that are no terminal at all: each session ends cleanly within its
// limits (a flood of keys may well hold a Ctrl-C), leaves no report, and
// costs bounded memory.
TEST(CallerSession, BadCallers) {
    enum class Behaviour { Random, Negotiates, Nothing, StopsReading };
    struct Case {
        const char* name;
        Behaviour behaviour;
        std::optional<std::pair<int, int>> window = std::pair{80, 25};
        std::size_t terminalTypeLength = 8;
        bool answers = true;  // the probe and the negotiation
    };
    const Case cases[] = {
        {"1 MB of random bytes", Behaviour::Random},
        {"an endless option negotiation", Behaviour::Negotiates},
        {"a window of 0x0", Behaviour::Nothing, std::pair{0, 0}},
        {"a window of 65535x65535", Behaviour::Nothing, std::pair{65535, 65535}},
        {"a terminal type of 1 MB", Behaviour::Nothing, std::pair{80, 25}, std::size_t(1) << 20},
        {"connects and sends nothing", Behaviour::Nothing, std::nullopt, 0, false},
        {"stops reading", Behaviour::StopsReading},
    };
    // Twice what a caller takes; the sanitizers' shadow memory makes a process
    // several times larger, and there the bound stands that far above the
    // quiet caller's own peak.
    constexpr long kMostKilobytes = 16 * 1024;
    const auto quiet = std::size_t(std::find_if(std::begin(cases), std::end(cases),
                                                [](const Case& c) { return !c.answers; }) - std::begin(cases));
    constexpr auto kLimits = "2,10";  // seconds without a key, in all
    constexpr auto kWithin = std::chrono::seconds(10 + 5 + 20);  // the session, a stalled write, a busy machine

    ScratchDirectory scratch;
    std::vector<std::unique_ptr<ScriptedCaller>> callers;
    for (const Case& c : cases) {
        ScriptedCaller::Options options =
            TelnetCaller(scratch.Path() / c.name, scratch.Path() / (std::string(c.name) + ".errors"));
        options.environment["SMIAPP_CALLER_LIMITS"] = kLimits;
        options.windowSize = c.window;
        options.terminalType = c.terminalTypeLength ? std::string(c.terminalTypeLength, 'x') : "";
        if (!c.answers) options.deviceAttributes.clear();
        options.silent = !c.answers;
        callers.push_back(std::make_unique<ScriptedCaller>(options));
    }
    // All at once, each read from (but the one that stops) while any runs.
    std::mt19937 random(27);
    std::string noise(1 << 20, '\0');
    for (char& byte : noise) byte = char(random());
    std::string negotiation;
    for (int i = 0; i < 4096; ++i) negotiation += "\xff\xfb\x27\xff\xfc\x27\xff\xfd\x07\xff\xfe\x07";
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < callers.size(); ++i) {
        if (cases[i].behaviour == Behaviour::StopsReading) callers[i]->StopReading();
        if (cases[i].behaviour == Behaviour::Random) callers[i]->Send(noise);
    }
    for (bool running = true; running && std::chrono::steady_clock::now() - start < kWithin;) {
        running = false;
        for (std::size_t i = 0; i < callers.size(); ++i) {
            if (callers[i]->Status()) continue;
            running = true;
            if (cases[i].behaviour == Behaviour::Negotiates) callers[i]->Send(negotiation);
            callers[i]->Pump(5ms);
        }
    }
    std::size_t row = 0;
    ForEachCase(cases, [&](const Case& c) {
        const ScriptedCaller& caller = *callers[row++];
        ASSERT_TRUE(caller.Status()) << "still running after " << kWithin.count() << " s";
        EXPECT_TRUE(WIFEXITED(*caller.Status())) << DescribeStatus(*caller.Status());
        EXPECT_TRUE(Entries(scratch.Path() / c.name).empty()) << "no report, and no directory for one";
        EXPECT_LE(caller.PeakKilobytes(),
                  SMIAPP_SANITIZED ? callers[quiet]->PeakKilobytes() + kMostKilobytes / 2 : kMostKilobytes);
        const std::string log = ReadWholeFile(scratch.Path() / (std::string(c.name) + ".errors"));
        EXPECT_TRUE(log.starts_with("smiapp: caller local, ")) << log;
        EXPECT_TRUE(log.ends_with(", no report\n")) << log;
    });
}

// A door: the session runs on the socket the drop file names, the report in a
// directory named by the caller's handle; plain ASCII is refused to the caller.
TEST(CallerSession, Doors) {
    struct Case {
        const char* name;
        const char* emulation;
        int status;
        bool report;
        const char* toTheCaller;  // a line the caller is told
    };
    const Case cases[] = {
        {"an ANSI caller", "1", 0, true, ""},
        {"a plain ASCII caller", "0", 1, false, "This door needs ANSI graphics: set your terminal to ANSI and call again.\r\n"},
    };
    ScratchDirectory scratch;
    ForEachCase(cases, [&](const Case& c) {
        const fs::path reports = scratch.Path() / c.name, drop = scratch.Path() / (std::string(c.name) + ".sys");
        WriteWholeFile(drop, std::string("2\r\n3\r\n38400\r\nMystic 1.12\r\n17\r\nJane Sysop\r\nDark Jane\r\n100\r\n30\r\n") +
                                 c.emulation + "\r\n3\r\n");
        ScriptedCaller::Options options = TelnetCaller(reports, scratch.Path() / (std::string(c.name) + ".errors"));
        options.arguments = {"--door", drop.string(), "--reports", reports.string()};
        options.doorHandle = 3;
        ScriptedCaller caller(options);
        std::string typed;
        for (const RunPart& part : WholeRun()) typed += part.keys;
        caller.Type(typed + kLastKey);
        ASSERT_TRUE(caller.PumpUntilEnded());
        EXPECT_EQ(DescribeStatus(*caller.Status()), ExitedWith(c.status));
        EXPECT_EQ(caller.Output().find("\xff\xfb"), std::string::npos) << "the BBS negotiated already";
        const std::vector<fs::path> sessions = Entries(reports);
        ASSERT_EQ(sessions.size(), c.report ? 1u : 0u);
        if (c.report) {
            EXPECT_TRUE(sessions[0].filename().string().ends_with("-Dark_Jane")) << sessions[0];
            EXPECT_EQ(ReadWholeFile(sessions[0] / "My_BBS.APP"), ReadWholeFile(kFixture));
            EXPECT_TRUE(ReadWholeFile(scratch.Path() / (std::string(c.name) + ".errors"))
                            .starts_with("smiapp: caller Dark Jane, "));
        }
        if (*c.toTheCaller) {
            EXPECT_EQ(caller.Data(), c.toTheCaller);
        }
    });
}

// A fatal signal ends the process by it, the caller's terminal given back first.
TEST(CallerSession, AFatalSignalGivesTheCallerBack) {
    ScratchDirectory scratch;
    ScriptedCaller caller(TelnetCaller(scratch.Path() / "reports", scratch.Path() / "errors"));
    caller.Type(WholeRun()[0].keys);
    ASSERT_TRUE(WaitForScreen(caller, WholeRun()[0].shows).has_value());
    ::kill(caller.Pid(), SIGUSR1);
    ASSERT_TRUE(caller.PumpUntilEnded());
    EXPECT_EQ(DescribeStatus(*caller.Status()), KilledBy(SIGUSR1));
    EXPECT_TRUE(caller.Data().ends_with("\x1b]104\x1b\\\x1b[=255l\x1b[?33l\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h"));
}
