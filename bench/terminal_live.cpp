// The program as a user meets it, measured from outside: the real executable
// runs on a pseudo terminal of its own, and this driver reads every byte it
// writes (each read stamped with the time it came), keeps a terminal emulator
// (libvterm) up to date with them, types at it like a person would and reads
// the kernel's figures for the process. One whole run, from the logo to the
// credits, gives three sets of figures against their goals:
//   - key to echo: letters and Y/N answers at the form, and Escape in a field;
//     and Escape again on a terminal that speaks the keyboard protocol, in a
//     second, shorter run;
//   - CPU share and wake-ups a second at a pause prompt, at a field waiting for
//     a key, in a fade and on the credits;
//   - how long the fades take and how far apart the frames are.
//
// usage: bench_terminal_live [path to smiapp]
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/AboutPage.h"
#include "content/CreditsText.h"
#include "pc/Cp437.h"
#include "pc/VirtualTime.h"
#include "tests/support/ProcessSample.h"
#include "tests/support/PseudoTerminal.h"
#include "tests/support/TerminalEmulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using namespace std::chrono_literals;

constexpr auto kPatience = 30s;
constexpr auto kSampleInterval = 10ms;
constexpr double kFrameMs = pc::kFramePeriodMs;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::u32string Glyphs(std::string_view text) {
    std::u32string glyphs;
    for (char c : text) glyphs += pc::Cp437CodePoint(std::uint8_t(c));
    return glyphs;
}

// ---- The terminal the program draws on ----

// 80x25, read through libvterm; text to look for is in code page 437.
class Screen : public TerminalEmulator {
public:
    Screen() : TerminalEmulator(80, 25) {}

    bool Shows(std::string_view text) const { return TerminalEmulator::Shows(Glyphs(text)); }
    bool CursorAt(int row, int column) const {
        const VTermPos at = Cursor();
        return cursorVisible && at.row == row && at.col == column;
    }
};

// ---- What the kernel says about the process ----

// What the kernel said of the program, and when.
struct KernelSample {
    Instant at;
    ProcessSample process;
};

// ---- The program on its pseudo terminal ----

// What the terminal answers to the questions the program asks at start: as
// xterm does (where the cursor went, its device attributes), or as kitty does
// (its keyboard protocol's flags first).
enum class Answers { LikeXterm, LikeKitty };

std::string AnswersTo(std::string_view questions, Answers answers) {
    std::string reply = answers == Answers::LikeKitty ? "\x1b[?0u" : "";
    if (questions.find("\x1b[6n") != std::string_view::npos) reply += "\x1b[2;2R";
    return reply + "\x1b[?62;22c";
}

// Reads the terminal's side as soon as anything comes and stamps it, on a
// thread that does nothing else, so that the stamps do not wait for the
// emulator. It answers the questions at start at once, as a terminal would.
// The terminal is read on this thread alone; the other only types at it.
class Reader {
public:
    struct Chunk {
        Instant at;
        std::string bytes;
    };

    Reader(PseudoTerminal& terminal, Answers answers)
        : answers_(answers), thread_([this, &terminal] { Run(terminal); }) {}
    ~Reader() { thread_.join(); }

    // What came, waiting for it until `until`; empty once the program's side
    // closed and the program ended.
    std::vector<Chunk> Take(Instant until, bool& ended) {
        std::unique_lock lock(mutex_);
        arrived_.wait_until(lock, until, [&] { return !chunks_.empty() || ended_; });
        ended = ended_ && chunks_.empty();
        std::vector<Chunk> taken;
        taken.swap(chunks_);
        return taken;
    }

private:
    void Run(PseudoTerminal& terminal) {
        for (;;) {
            const std::string_view bytes = terminal.Pump(std::chrono::milliseconds(50));
            const Instant at = Clock::now();
            if (!bytes.empty()) Answer(terminal, bytes);
            std::lock_guard lock(mutex_);
            if (!bytes.empty()) chunks_.push_back({at, std::string(bytes)});
            if (terminal.Ended()) ended_ = true;
            if (!bytes.empty() || ended_) arrived_.notify_one();
            if (ended_) return;
        }
    }

    // The questions end with the request for the device attributes.
    void Answer(PseudoTerminal& terminal, std::string_view bytes) {
        if (answered_) return;
        asked_ += bytes;
        if (asked_.find("\x1b[c") == std::string::npos) return;
        terminal.Type(AnswersTo(asked_, answers_));
        answered_ = true;
        asked_.clear();
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Chunk> chunks_;
    bool ended_ = false;
    Answers answers_;
    std::string asked_;
    bool answered_ = false;
    std::thread thread_;
};

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class LiveRun {
public:
    LiveRun(const std::string& binary, const std::filesystem::path& directory, Answers answers = Answers::LikeXterm)
        : terminal_("cd " + Quoted(directory.string()) + " && exec " + Quoted(binary),
                    {{"TERM", "xterm-256color"},
                     {"COLORTERM", "truecolor"},
                     {"ESCDELAY", "25"},
                     {"SSH_CONNECTION", std::nullopt},
                     {"SSH_TTY", std::nullopt},
                     {"TMUX", std::nullopt}}),
          reader_(std::make_unique<Reader>(terminal_, answers)) {
        Sample();
    }
    ~LiveRun() {
        // The reader reads until the program has ended.
        if (!ended_) ::kill(terminal_.Pid(), SIGTERM);
        reader_.reset();
    }

    const Screen& Terminal() const { return screen_; }
    const std::vector<Instant>& Frames() const { return frames_; }
    const std::vector<KernelSample>& Samples() const { return samples_; }
    const std::string& Stream() const { return stream_; }

    Instant Send(std::string_view bytes) {
        const Instant at = Clock::now();
        terminal_.Type(bytes);
        return at;
    }

    // Reads until `done` holds; the time of the bytes that made it hold.
    Instant WaitFor(const std::function<bool()>& done, const char* what) {
        const Instant deadline = Clock::now() + kPatience;
        if (done()) return Clock::now();
        while (Clock::now() < deadline && !ended_) {
            if (auto at = Pump(deadline, done)) return *at;
        }
        Fail((std::string("waited in vain for ") + what).c_str());
    }

    // Reads whatever comes for `duration`.
    void Idle(Clock::duration duration) {
        const Instant until = Clock::now() + duration;
        while (Clock::now() < until && !ended_) Pump(until, nullptr);
    }

    bool WaitForExit() {
        const Instant deadline = Clock::now() + kPatience;
        while (!ended_ && Clock::now() < deadline) Pump(deadline, nullptr);
        return ended_ && DescribeStatus(terminal_.Status()) == ExitedWith(0);
    }

    [[noreturn]] void Fail(const char* why) const {
        std::fprintf(stderr, "bench_terminal_live: %s; the screen:\n%s", why, screen_.Dump().c_str());
        std::exit(1);
    }

private:
    // Takes in what came up to `until` or the next sample of the process;
    // with `done`, the stamp of the chunk after which it first held.
    std::optional<Instant> Pump(Instant until, const std::function<bool()>& done) {
        if (Clock::now() >= nextSample_) Sample();
        bool ended = false;
        std::optional<Instant> heldAt;
        for (const Reader::Chunk& chunk : reader_->Take(std::min(until, nextSample_), ended)) {
            screen_.Feed(chunk.bytes.data(), chunk.bytes.size());
            NoteFrames(chunk.bytes, chunk.at);
            stream_ += chunk.bytes;
            if (done && !heldAt && done()) heldAt = chunk.at;
        }
        ended_ = ended_ || ended;
        return heldAt;
    }

    // Every frame the terminal host sends begins a synchronized update.
    void NoteFrames(std::string_view bytes, Instant at) {
        static constexpr std::string_view kBegin = "\x1b[?2026h";
        std::string text = tail_ + std::string(bytes);
        for (std::size_t from = 0; (from = text.find(kBegin, from)) != std::string::npos; from += kBegin.size())
            frames_.push_back(at);
        tail_ = text.substr(text.size() - std::min(text.size(), kBegin.size() - 1));
    }

    void Sample() {
        if (auto sample = SampleProcess(terminal_.Pid())) samples_.push_back({Clock::now(), *sample});
        nextSample_ = Clock::now() + kSampleInterval;
    }

    PseudoTerminal terminal_;
    std::unique_ptr<Reader> reader_;
    bool ended_ = false;
    Screen screen_;
    std::string tail_, stream_;
    std::vector<Instant> frames_;
    std::vector<KernelSample> samples_;
    Instant nextSample_{};
};

// ---- Figures ----

struct Spread {
    double median = 0, p90 = 0, worst = 0;
    std::size_t count = 0;
};

Spread SpreadOf(std::vector<double> values) {
    Spread spread;
    spread.count = values.size();
    if (values.empty()) return spread;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size() - 1) + 0.5))]; };
    spread.median = at(0.5);
    spread.p90 = at(0.9);
    spread.worst = values.back();
    return spread;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct Window {
    const char* name;
    Instant from, to;
    double cpuGoalPercent;     // at most
    double wakeGoal;           // at most, a second; 0 for "changed frames plus a few"
};

void PrintWindow(const LiveRun& run, const Window& window) {
    auto nearest = [&](Instant t) {
        const auto& samples = run.Samples();
        return *std::min_element(samples.begin(), samples.end(), [&](const KernelSample& a, const KernelSample& b) {
            return std::abs(Ms(a.at - t)) < std::abs(Ms(b.at - t));
        });
    };
    const KernelSample a = nearest(window.from), b = nearest(window.to);
    const double seconds = Ms(b.at - a.at) / 1000.0;
    const double cpu = 100.0 * double(b.process.cpuNs - a.process.cpuNs) / 1e9 / seconds;
    const double wakes = double(b.process.wakeUps - a.process.wakeUps) / seconds;
    const auto frames = std::count_if(run.Frames().begin(), run.Frames().end(),
                                      [&](Instant t) { return t >= a.at && t < b.at; });
    const double framesPerSecond = double(frames) / seconds;
    constexpr double kAFew = 5;
    const double wakeBound = window.wakeGoal > 0 ? window.wakeGoal : framesPerSecond + kAFew;
    std::printf("  %-26s %5.1f s  CPU %6.3f %% (goal <= %.1f %%: %-6s)  wake-ups %6.1f/s (goal <= %5.1f: %-6s)"
                "  frames sent %5.1f/s\n",
                window.name, seconds, cpu, window.cpuGoalPercent, Verdict(cpu <= window.cpuGoalPercent), wakes,
                wakeBound, Verdict(wakes <= wakeBound), framesPerSecond);
}

// Frame periods between two frames, to the nearest whole number.
long PeriodsBetween(Instant a, Instant b) { return std::lround(Ms(b - a) / kFrameMs); }

// Runs of frames sent at a steady pace of one or two frame periods: the fades
// (a fade-in steps every other frame), and the credits' ramp.
std::vector<std::vector<Instant>> FrameRuns(const std::vector<Instant>& frames, Instant from, Instant to) {
    std::vector<std::vector<Instant>> runs;
    long pace = 0;
    for (Instant t : frames) {
        if (t < from || t >= to) continue;
        const long periods = runs.empty() ? 0 : PeriodsBetween(runs.back().back(), t);
        const bool joins = !runs.empty() && periods >= 1 && periods <= 2 && (runs.back().size() < 2 || periods == pace);
        if (!joins) runs.emplace_back();
        if (joins) pace = periods;
        runs.back().push_back(t);
    }
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const auto& r) { return r.size() < 16; }), runs.end());
    return runs;
}

void PrintRun(const char* name, const std::vector<Instant>& frames) {
    std::vector<double> intervals, errors;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        intervals.push_back(Ms(frames[i] - frames[i - 1]));
        errors.push_back(intervals.back() - double(PeriodsBetween(frames[i - 1], frames[i])) * kFrameMs);
    }
    const auto outside = std::count_if(errors.begin(), errors.end(), [](double ms) { return std::abs(ms) > 1.0; });
    const Spread spread = SpreadOf(intervals);
    const double least = *std::min_element(intervals.begin(), intervals.end());
    const double duration = Ms(frames.back() - frames.front());
    const double worstError = std::abs(*std::max_element(errors.begin(), errors.end(), [](double a, double b) {
        return std::abs(a) < std::abs(b);
    }));
    std::printf("  %-14s %4zu frames, %7.1f ms = %6.2f frame periods; intervals min %5.2f median %5.2f max %5.2f ms;"
                " worst %5.2f ms off the period, %2zd of %3zu by more than 1 ms: %s\n",
                name, frames.size(), duration, duration / kFrameMs, least, spread.median, spread.worst, worstError,
                outside, intervals.size(), Verdict(outside == 0));
}

// What the frames in the stream hold: nothing at all between the
// synchronized-output marks, or only cursor moves, shape and visibility.
struct FrameContents {
    int frames = 0, empty = 0, cursorOnly = 0;
};

FrameContents ClassifyFrames(const std::string& stream) {
    static constexpr std::string_view kBegin = "\x1b[?2026h", kEnd = "\x1b[?2026l";
    FrameContents contents;
    for (std::size_t at = stream.find(kBegin); at != std::string::npos; at = stream.find(kBegin, at + 1)) {
        const std::size_t from = at + kBegin.size(), to = stream.find(kEnd, from);
        if (to == std::string::npos) break;
        ++contents.frames;
        const std::string_view body(stream.data() + from, to - from);
        bool drawsCells = false;
        for (std::size_t i = 0; i < body.size() && !drawsCells;) {
            if (body[i] == '\x1b' && i + 1 < body.size() && body[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < body.size() && !(body[end] >= 0x40 && body[end] <= 0x7E)) ++end;
                if (end < body.size() && body[end] == 'm') drawsCells = true;  // a pen for cells to come
                i = end + 1;
            } else {
                drawsCells = body[i] != '\r' && body[i] != '\n';
                ++i;
            }
        }
        contents.empty += body.empty();
        contents.cursorOnly += !body.empty() && !drawsCells;
    }
    return contents;
}

// How late this machine wakes a process that sleeps until a deadline: the
// floor under any frame interval measured here (one late wake spoils two).
std::vector<double> TimerLateness() {
    std::vector<double> late;
    const Instant start = Clock::now();
    for (int frame = 1; frame <= 280; ++frame) {
        const Instant due = start + std::chrono::nanoseconds(std::int64_t(kFrameMs * 1e6 * frame));
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now());
        const timespec limit{0, long(std::max<std::int64_t>(0, wait.count()))};
        ::ppoll(nullptr, 0, &limit, nullptr);
        late.push_back(Ms(Clock::now() - due));
    }
    return late;
}

// ---- The run ----

struct Latencies {
    std::vector<double> letters, yesNo, escape;
};

class Typist {
public:
    // `escape`: what the terminal sends for the Escape key.
    explicit Typist(LiveRun& run, std::string escape = "\x1b") : run_(run), escape_(std::move(escape)), random_(15) {}

    // A pause of a typist's length, so that keys fall at every point of a frame.
    void Pause() { run_.Idle(std::chrono::milliseconds(std::uniform_int_distribution<int>(90, 260)(random_))); }

    // A key whose echo is `glyph` in the cell where the cursor, or `cell`, stands.
    double Echoed(std::string_view key, char32_t glyph, std::optional<VTermPos> cell = std::nullopt) {
        const VTermPos at = cell ? *cell : run_.Terminal().Cursor();
        const Instant sent = run_.Send(key);
        const Instant shown = run_.WaitFor([&] { return run_.Terminal().Glyph(at.row, at.col) == glyph; }, "an echo");
        Pause();
        return Ms(shown - sent);
    }

    // A key that ends the field on `row`: the cursor goes on to another row.
    double EndsField(std::string_view key, const std::function<bool()>& alsoShown = [] { return true; }) {
        const int row = run_.Terminal().Cursor().row;
        const Instant sent = run_.Send(key);
        const Instant shown = run_.WaitFor([&] { return run_.Terminal().Cursor().row != row && alsoShown(); },
                                           "the next field");
        Pause();
        return Ms(shown - sent);
    }

    // A letter, then Escape: "You pressed escape!" starts the row below, and
    // the cursor goes on to the next question.
    void LetterThenEscape(Latencies& latencies) {
        latencies.letters.push_back(Echoed("q", U'q'));
        const int below = run_.Terminal().Cursor().row + 1;
        latencies.escape.push_back(EndsField(escape_, [&] { return run_.Terminal().Glyph(below, 0) == U'Y'; }));
    }

private:
    LiveRun& run_;
    std::string escape_;
    std::mt19937 random_;
};

// The Y/N questions of the declarations screen: where each answer is drawn.
struct YesNoCell {
    int column, row;  // 1-based, as the program places its prompts
    const char* prompt;
};
constexpr YesNoCell kDeclarations[] = {
    {2, 2, "Do you have the experience to set up a net? [Y/N] "},
    {2, 3, "Do you have the necessary softwre to set up? [Y/N] "},
    {2, 4, "Have you read the rules? [Y/N] "},
    {2, 5, "Do you realize you can be dismissed at any time? [Y/N] "},
    {2, 6, "Do you realize that Varrik's decisions are final? [Y/N] "},
    {4, 8, "PD Shit: "},
    {4, 9, "XXX GIFs and Pics:  "},
    {4, 10, "Warez/Elite Files:  "},
    {4, 11, "Virus Development:  "},
    {4, 12, "H/P/A/C:  "},
    {4, 13, "ANSi:  "},
};

// Rows of the board screen (1-based) and whether each asks a number.
constexpr struct {
    int row;
    bool number;
} kBoardFields[] = {{3, false},  {4, false},  {5, true},   {6, false},  {7, false},  {8, false},
                    {9, false},  {10, true},  {11, false}, {12, false}, {13, false}, {14, true},
                    {15, true},  {16, false}, {17, false}, {18, false}, {19, false}};


// From the board screen's second field to the end of the mail screen: a
// letter and Escape in most fields.
void AnswerTheBoardAndMailScreens(LiveRun& run, Typist& typist, Latencies& latencies) {
    const Screen& screen = run.Terminal();
    for (const auto& f : kBoardFields) {
        if (f.number)
            typist.EndsField("\r");
        else if (f.row == 19) {
            latencies.letters.push_back(typist.Echoed("h", U'h'));
            typist.EndsField("\r");
        } else
            typist.LetterThenEscape(latencies);
    }

    run.WaitFor([&] { return screen.Shows("What front end mailer do you run:") && screen.CursorAt(1, 36); },
                "the mail screen");
    for (int field = 0; field < 3; ++field) typist.LetterThenEscape(latencies);
    latencies.yesNo.push_back(typist.Echoed("y", pc::Cp437CodePoint(0xFB)));
    for (int line = 0; line < 9; ++line) {
        if (line % 3 == 2) {
            latencies.letters.push_back(typist.Echoed("w", U'w'));
            if (line == 8)
                run.Send("\r");  // the last one: on to the next screen
            else
                typist.EndsField("\r");
        } else {
            typist.LetterThenEscape(latencies);
        }
    }
}

// Up to the first field of the form, a key for each screen before it.
void GoToTheForm(LiveRun& run) {
    const Screen& screen = run.Terminal();
    run.WaitFor([&] { return screen.ShowsAnything(); }, "the logo");
    run.Idle(1500ms);
    run.Send("1");
    run.WaitFor([&] { return screen.Shows(AboutTitle); }, "the page about the network");
    run.Idle(2000ms);
    for (int page = 0; page < 5; ++page) {
        run.Send("x");
        run.Idle(2500ms);
    }
    run.WaitFor([&] { return screen.Shows("Enter your BBS Name:") && screen.CursorAt(1, 23); }, "the form");
}

// The second run, on a terminal that answers as kitty does: the program
// pushes the protocol's disambiguate flag, and Escape comes as CSI 27 u.
std::vector<double> EscapeOnAKeyboardProtocolTerminal(const std::string& binary,
                                                      const std::filesystem::path& directory) {
    LiveRun run(binary, directory, Answers::LikeKitty);
    Typist typist(run, "\x1b[27u");
    GoToTheForm(run);
    if (run.Stream().find("\x1b[>1u") == std::string::npos) run.Fail("the keyboard protocol's flag was not pushed");
    Latencies latencies;
    for (char c : std::string("Kitty")) latencies.letters.push_back(typist.Echoed(std::string(1, c), char32_t(c)));
    typist.EndsField("\r");
    AnswerTheBoardAndMailScreens(run, typist, latencies);
    return latencies.escape;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string binary = argc > 1 ? argv[1] : SMIAPP_BINARY;
    const auto directory = std::filesystem::temp_directory_path() / ("smiapp-live-" + std::to_string(::getpid()));
    std::filesystem::create_directories(directory);
    std::printf("smiapp on a pseudo terminal, measured from outside: %s\n", binary.c_str());
    const std::vector<double> late = TimerLateness();
    const Spread timer = SpreadOf(late);
    std::printf("this machine wakes a sleep due every frame late by: median %.2f ms, p90 %.2f ms, worst %.2f ms;"
                " %zd of %zu by more than 1 ms\n\n",
                timer.median, timer.p90, timer.worst,
                std::count_if(late.begin(), late.end(), [](double ms) { return ms > 1.0; }), late.size());

    Latencies latencies;
    std::vector<double> kittyEscape;
    std::vector<Window> windows;
    Instant fadesFrom, fadesTo, creditsFrom, creditsTo;
    {
        LiveRun run(binary, directory);
        Typist typist(run);
        const Screen& screen = run.Terminal();

        // The logo fades in, then the pause prompt runs its marquee.
        fadesFrom = run.WaitFor([&] { return screen.ShowsAnything(); }, "the logo");
        run.Idle(1500ms);
        const Instant prompt = Clock::now();
        run.Idle(4s);
        windows.push_back({"pause prompt", prompt, Clock::now(), 0.3, 0});

        // A key: the logo fades out, the page about the network fades in.
        const Instant fade = run.Send("1");
        run.Idle(850ms);
        windows.push_back({"fade out", fade, Clock::now(), 1.0, 0});
        run.WaitFor([&] { return screen.Shows(AboutTitle); }, "the page about the network");
        run.Idle(2000ms);
        fadesTo = Clock::now();
        for (int page = 0; page < 5; ++page) {
            run.Send("x");
            run.Idle(2500ms);
        }
        run.WaitFor([&] { return screen.Shows("Enter your BBS Name:") && screen.CursorAt(1, 23); }, "the form");

        // The first field, waiting; then typed into.
        run.Idle(500ms);
        const Instant field = Clock::now();
        run.Idle(4s);
        windows.push_back({"form field waiting", field, Clock::now(), 0.1, 10});
        const std::string name = "LoremIpsumDolorSitAmetConsecteturAdipisc";  // no blanks: a blank shows no echo
        for (char c : name) latencies.letters.push_back(typist.Echoed(std::string(1, c), char32_t(c)));
        typist.EndsField("\r");

        AnswerTheBoardAndMailScreens(run, typist, latencies);

        run.WaitFor([&] { return screen.Shows(kDeclarations[0].prompt); }, "the declarations");
        const char* answers = "yYnNyYnnyNY";
        for (int i = 0; i < 10; ++i) {  // the last answer is cleared away at once, with the screen
            const YesNoCell& q = kDeclarations[i];
            const char letter = char(std::toupper(answers[i]));
            const VTermPos cell{q.row - 1, q.column - 1 + int(std::strlen(q.prompt))};
            latencies.yesNo.push_back(typist.Echoed(std::string(1, answers[i]), char32_t(letter), cell));
        }

        run.Send(std::string(1, answers[10]));
        run.WaitFor([&] { return screen.Shows(" to Ochre Vex on Tarnished Hollow"); }, "the sending instructions");
        run.Idle(1s);
        run.Send(" ");
        creditsFrom = run.WaitFor([&] { return screen.Shows(CreditsText[2].Str()); }, "the credits");
        run.Idle(1600ms);
        windows.push_back({"credits, bars brightening", creditsFrom + 100ms, Clock::now(), 1.0, 0});
        const Instant settled = creditsFrom + 2500ms;
        run.Idle(settled - Clock::now() + 4s);
        windows.push_back({"credits, bars all white", settled, Clock::now(), 1.0, 0});
        creditsTo = Clock::now();
        run.Send("x");
        if (!run.WaitForExit()) run.Fail("the program did not end well");

        std::printf("Key to echo (goals: letters and Y/N median <= 5 ms, worst <= 16.3 ms; Escape worst <= 25 + 16.3 ms)\n");
        auto line = [](const char* name, const std::vector<double>& ms, double medianGoal, double worstGoal) {
            const Spread s = SpreadOf(ms);
            std::printf("  %-8s %3zu keys  median %6.2f ms  p90 %6.2f ms  worst %6.2f ms   median %s, worst %s\n", name,
                        s.count, s.median, s.p90, s.worst, Verdict(s.median <= medianGoal),
                        Verdict(s.worst <= worstGoal));
        };
        line("letters", latencies.letters, 5, 16.3);
        line("Y/N", latencies.yesNo, 5, 16.3);
        line("Escape", latencies.escape, 1e9, 25 + 16.3);
        kittyEscape = EscapeOnAKeyboardProtocolTerminal(binary, directory);
        std::printf("On a terminal that speaks the keyboard protocol (goal: Escape <= 2 ms, the worst too)\n");
        line("Escape", kittyEscape, 2, 2);

        std::printf("\nCPU share and wake-ups (goals: pause prompt <= 0.3 %%; a field waiting <= 0.1 %% and <= 10/s;"
                    " fades and credits <= 1 %%; wake-ups <= frames sent + a few)\n");
        for (const Window& window : windows) PrintWindow(run, window);

        std::printf("\nFades and frame intervals (goal: every interval on the credits within 1 ms of 14.27 ms; a fade-in"
                    " steps every other frame)\n");
        for (const auto& fade : FrameRuns(run.Frames(), fadesFrom, fadesTo)) PrintRun("fade", fade);
        for (const auto& ramp : FrameRuns(run.Frames(), creditsFrom, creditsTo)) PrintRun("credits' bars", ramp);

        const FrameContents contents = ClassifyFrames(run.Stream());
        std::printf("\nFrames sent in the run (goal: none empty)\n  %d frames: %d empty (%s), %d holding only the"
                    " cursor (a move, its shape or its visibility)\n",
                    contents.frames, contents.empty, Verdict(contents.empty == 0), contents.cursorOnly);
    }
    std::filesystem::remove_all(directory);
    return 0;
}
