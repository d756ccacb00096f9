// The program in a real window: smiapp --window on an X server of the test's
// own (Xvfb), typed at with real X key events (xdotool), its picture read back
// from the server's screen memory and its sound from SDL's disk audio driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/pixels/Picture.h"
#include "host/window/Letterbox.h"
#include "host/window/SquareWave.h"
#include "tests/app/QuestionnaireKeys.h"
#include "tests/support/CaseTable.h"
#include "tests/support/HeadlessRun.h"
#include "tests/support/ScratchDirectory.h"
#include "tools/XvfbServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 60s;  // generous: a loaded machine may be slow to start things
constexpr int kSampleRate = 48000;  // what the window asks of SDL's audio, as 16-bit mono

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds poll = 50ms) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(poll);
    }
    return done();
}

// Where the window's sound goes: to a file (SDL's disk driver), or to what
// the machine has, as a user's run finds it.
enum class SoundOut { Recorded, TheMachines };

// smiapp --window in a directory of its own, its output in files beside it.
class WindowProgram {
public:
    WindowProgram(const fs::path& directory, const std::string& display, SoundOut sound = SoundOut::Recorded)
        : directory_(directory) {
        fs::create_directories(directory_ / "run");
        const std::string run = (directory_ / "run").string(), out = Path("stdout"), err = Path("stderr"),
                          audio = Path("audio.raw");
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (display.empty()) {
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", display.c_str(), 1);
        }
        if (sound == SoundOut::Recorded) {
            ::setenv("SDL_AUDIODRIVER", "disk", 1);
            ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        } else {
            ::unsetenv("SDL_AUDIODRIVER");
        }
        if (SMIAPP_SANITIZED) {
            // Libraries we do not own leak at exit: D-Bus a buffer (suppressed,
            // and the suppressions not listed on the stderr the tests read),
            // Mesa's GL a block in a module gone by then (kept out: SDL's own
            // software renderer draws instead, as it does under Xvfb anyway).
            ::setenv("LSAN_OPTIONS",
                     "print_suppressions=0:suppressions=" SMIAPP_SOURCE_DIR "/tests/host/window/ThirdPartyLeaks.supp", 1);
            ::setenv("SDL_RENDER_DRIVER", "software", 1);
            ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        }
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        if (::chdir(run.c_str()) != 0 || !std::freopen(out.c_str(), "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr))
            ::_exit(120);
        ::execl(SMIAPP_BINARY, SMIAPP_BINARY, "--window", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ~WindowProgram() {
        if (pid_ <= 0 || status_) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    pid_t Pid() const { return pid_; }
    std::optional<int> Exited() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }
    std::optional<int> WaitForExit() {
        WaitFor([&] { return Exited().has_value(); });
        return status_;
    }
    std::string Path(const std::string& name) const { return (directory_ / name).string(); }
    fs::path RunDirectory() const { return directory_ / "run"; }

private:
    fs::path directory_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

class XvfbWindow : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_.emplace(scratch_.Path() / "x", 1024, 768);
        if (!xvfb_->Running()) GTEST_SKIP() << "Xvfb cannot be started here: " << xvfb_->Problem();
        ASSERT_EQ(std::system("xdotool --version >/dev/null 2>&1"), 0) << "xdotool is missing (scripts/setup installs it)";
    }

    std::string Xdotool(const std::string& arguments) const {
        return Output("DISPLAY=" + xvfb_->Display() + " xdotool " + arguments);
    }

    // The window's id once it is mapped, focused for the keys to come.
    std::string WaitForWindow() const {
        std::string id;
        WaitFor([&] {
            id = Xdotool("search --onlyvisible --name '^smiapp$'");
            return !id.empty();
        });
        while (!id.empty() && id.back() == '\n') id.pop_back();
        if (!id.empty()) Xdotool("windowfocus --sync " + id);
        return id;
    }

    // Where the window's inside is on the screen.
    window::Rect Geometry(const std::string& id) const {
        window::Rect rect;
        const std::string shell = Xdotool("getwindowgeometry --shell " + id);
        std::sscanf(shell.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &rect.x, &rect.y, &rect.width,
                    &rect.height);
        return rect;
    }

    // The keys of a script as X key events: characters typed, the rest by name.
    void TypeInWindow(const std::vector<ScriptPart>& parts) const {
        std::string text;
        auto flush = [&] {
            if (!text.empty()) Xdotool("type --delay 2 -- " + Quoted(text));
            text.clear();
        };
        for (const ScriptPart& part : parts)
            for (const headless::ScriptEvent& event : part.events) {
                const pc::KeyValue key = event.event.key;
                const char* name = key == pc::key::Enter ? "Return"
                                   : key == pc::key::Right ? "Right"
                                   : key == pc::ExtendedKey(45) ? "alt+x"
                                                                : nullptr;
                if (name) {
                    flush();
                    Xdotool(std::string("key ") + name);
                } else if (pc::CharacterOf(key) >= 0x20 && pc::CharacterOf(key) < 0x7F) {
                    text += char(pc::CharacterOf(key));
                } else {
                    ADD_FAILURE() << "no X key for " << key;
                }
            }
        flush();
    }

    // Whether the window at `at` comes to show one of the pictures; `fewest`
    // says how close it came.
    bool WindowComesToShow(const std::vector<pixels::Picture>& pictures, const window::Rect& at,
                           std::size_t& fewest) const;

    ScratchDirectory scratch_;
    std::optional<XvfbServer> xvfb_;
};

// How many pixels of the window differ from the picture.
std::size_t Differences(const XwdScreen& screen, const window::Rect& at, const pixels::Picture& picture) {
    std::size_t differing = 0;
    for (int y = 0; y < pixels::Picture::kHeight; ++y)
        for (int x = 0; x < pixels::Picture::kWidth; ++x) {
            const pc::Rgb rgb = picture.At(x, y);
            const std::uint32_t expected = std::uint32_t(rgb.red) << 16 | rgb.green << 8 | rgb.blue;
            differing += screen.At(at.x + x, at.y + y) != expected;
        }
    return differing;
}

// The frame as a window draws it, in each phase of blinking (the cursor turns
// every 8 frames, blinking characters every 16).
std::vector<pixels::Picture> PicturesOf(pc::Frame frame) {
    std::vector<pixels::Picture> pictures(4);
    for (std::size_t phase = 0; phase < pictures.size(); ++phase) {
        frame.number = phase * pc::kCursorBlinkFrames;
        pixels::DrawFrame(frame, pictures[phase]);
    }
    return pictures;
}

// A run of sound between silences in a recording.
struct Sound {
    std::size_t start, length;
    double hz;
    int peak;
    int first, last;  // its first and last samples
};

std::vector<Sound> SoundsIn(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kSilenceBetween = 480;  // 10 ms
    std::vector<Sound> sounds;
    std::size_t i = 0;
    while (i < samples.size()) {
        while (i < samples.size() && samples[i] == 0) ++i;
        if (i == samples.size()) break;
        const std::size_t start = i;
        std::size_t end = i, rising = 0, firstRise = 0, lastRise = 0;
        int peak = 0;
        for (std::size_t quiet = 0; i < samples.size() && quiet < kSilenceBetween; ++i) {
            quiet = samples[i] == 0 ? quiet + 1 : 0;
            if (samples[i] != 0) end = i;
            peak = std::max(peak, std::abs(int(samples[i])));
            if (i > start && samples[i - 1] <= 0 && samples[i] > 0) {
                if (rising++ == 0) firstRise = i;
                lastRise = i;
            }
        }
        const double hz = rising > 1 ? double(rising - 1) * kSampleRate / double(lastRise - firstRise) : 0;
        sounds.push_back({start, end + 1 - start, hz, peak, samples[start], samples[end]});
    }
    return sounds;
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    return samples;
}

const fs::path kFixtures = fs::path(SMIAPP_SOURCE_DIR) / "tests/app/fixtures";

// The whole run as the window is typed at: the first answer, with a Right at
// its end (refused: a beep) and an Alt key the field ignores (its letter must
// not be typed as well); then, much later, the rest.
constexpr double kPauseMs = 60'000;

std::vector<ScriptPart> FirstPart() {
    return {Keys("123456"), QuestionnaireKeys()[0], pc::key::Right, pc::ExtendedKey(45)};
}

std::vector<ScriptPart> RestOfTheRun() {
    const std::vector<ScriptPart> answers = QuestionnaireKeys();
    std::vector<ScriptPart> rest(answers.begin() + 1, answers.end());
    rest.push_back(Keys(" x"));  // the instructions, the credits
    return rest;
}

// The same run headless: how it ended, the frame shown once the first part
// is in, and how many beeps the run gives.
struct HeadlessWholeRun {
    int status = -1;
    std::string haltReport;
    pc::Frame form;
    int beeps = 0;
};

HeadlessWholeRun RunHeadless() {
    ScratchDirectory headlessDirectory;
    std::vector<ScriptPart> script = FirstPart();
    for (const ScriptPart& part : RestOfTheRun()) script.push_back(At(kPauseMs, part));
    HeadlessRun run(script);
    HeadlessWholeRun result;
    result.status = run.RunProgramToEnd();
    result.haltReport = run.HaltReport();
    for (const pc::Frame& frame : run.Frames())
        if (frame.time < pc::Ticks(kPauseMs * pc::kTicksPerMillisecond)) result.form = frame;
    result.beeps = run.Beeps();
    return result;
}

// The names of a process's threads.
std::vector<std::string> ThreadNames(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = ReadWholeFile(task.path() / "comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

}  // namespace

bool XvfbWindow::WindowComesToShow(const std::vector<pixels::Picture>& pictures, const window::Rect& at,
                                   std::size_t& fewest) const {
    fewest = SIZE_MAX;
    return WaitFor(
        [&] {
            const XwdScreen screen(xvfb_->ScreenFile());
            if (!screen.Valid()) return false;
            for (const pixels::Picture& picture : pictures) fewest = std::min(fewest, Differences(screen, at, picture));
            return fewest == 0;
        },
        100ms);
}

// The whole run as typed in the window: the picture pixel-exact to the frames,
// a refused key's beep in the recorded sound, the report as in the terminal.
TEST_F(XvfbWindow, AWholeRunTypedInTheWindow) {
    const std::vector<ScriptPart> firstPart = FirstPart(), rest = RestOfTheRun();

    // What the frames show at that point, and how many beeps the run gives.
    pc::Frame formFrame;
    int beeps = 0;
    {
        const HeadlessWholeRun run = RunHeadless();
        ASSERT_EQ(run.status, 0) << run.haltReport;
        formFrame = run.form;
        beeps = run.beeps;
        ASSERT_EQ(ScreenView(formFrame).Text(2, 24, 6), "My BBS") << ScreenView(formFrame).Dump();
    }
    const std::vector<pixels::Picture> expected = PicturesOf(formFrame);

    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    const window::Rect at = Geometry(id);
    ASSERT_EQ(at.width, pixels::Picture::kWidth) << "the window opens at scale 1 on a 1024x768 screen";
    ASSERT_EQ(at.height, pixels::Picture::kHeight);

    TypeInWindow(firstPart);
    std::size_t fewest = SIZE_MAX;
    const bool same = WindowComesToShow(expected, at, fewest);
    EXPECT_TRUE(same) << "the window never showed the form screen as the frames have it; at best "
                      << fewest << " pixels differ";

    TypeInWindow(rest);
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << ReadWholeFile(program.Path("stderr"));
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
    EXPECT_EQ(ReadWholeFile(program.RunDirectory() / "My_BBS.APP"), ReadWholeFile(kFixtures / "typical-run.APP.expected"));

    // Each beep of the run, 300 Hz for 200 ms at the wave's level, starting
    // and ending near zero.
    const std::vector<Sound> sounds = SoundsIn(ReadSamples(program.Path("audio.raw")));
    ASSERT_GT(beeps, 0);
    ASSERT_EQ(int(sounds.size()), beeps);
    for (const Sound& sound : sounds) {
        SCOPED_TRACE("the sound at " + std::to_string(sound.start * 1000 / kSampleRate) + " ms");
        EXPECT_NEAR(sound.hz, 300.0, 1.0);
        EXPECT_NEAR(double(sound.length) * 1000 / kSampleRate, 200.0, 15.0) << "ms";
        EXPECT_EQ(sound.peak, window::SquareWave::kLevel);
        EXPECT_LE(std::abs(sound.first), window::SquareWave::kLevel / 20);
        EXPECT_LE(std::abs(sound.last), window::SquareWave::kLevel / 20);
    }
}

TEST_F(XvfbWindow, CtrlCStopsTheProgramAsInTheTerminal) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    Xdotool("key ctrl+c");
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 255);
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "^C\r\n");
    EXPECT_TRUE(fs::is_empty(program.RunDirectory())) << "no report";
}

// A window whose input ended without a Ctrl-C (closed, its display gone, a
// hang-up of the terminal it was started from) leaves no "^C" there: the one
// a stop by Ctrl-Break leaves goes nowhere.
TEST_F(XvfbWindow, EndedWithoutACtrlCItWritesNothingToStandardOutput) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    ::kill(program.Pid(), SIGHUP);
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 255);
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
    EXPECT_TRUE(fs::is_empty(program.RunDirectory())) << "no report";
}

// Ended at the sending instructions, every answer in, the window still
// leaves the report, equal to the terminal's for the same answers, and says
// so: a hang-up (the terminal it was started from closed) or a terminate,
// which the process hands the window as the input's end, as a window
// manager's close would be (Xvfb has none). A fatal signal writes it on the
// way out, no hidden file left. Each ends as in the terminal.
TEST_F(XvfbWindow, EndedAtTheSendingInstructionsItWritesTheReportFirst) {
    struct Case {
        const char* name;
        int signal;
        int status;  // as the test's WindowProgram reports it: 128 + a signal that ended it
        const char* line;
    } cases[] = {
        {"SIGHUP", SIGHUP, 255, "\nsmiapp: the input ended at the sending instructions; "},
        {"SIGTERM", SIGTERM, 128 + SIGTERM, "\nsmiapp: the input ended at the sending instructions; "},
        {"SIGUSR1", SIGUSR1, 128 + SIGUSR1, "\nsmiapp: ended by a signal; "},
    };
    std::vector<ScriptPart> answers = QuestionnaireKeys();
    answers.insert(answers.begin(), Keys("123456"));
    pc::Frame instructions;
    {
        ScratchDirectory headlessDirectory;
        HeadlessRun run(answers);
        EXPECT_THROW(run.RunProgramToEnd(), headless::ScriptExhausted) << "it waits at the instructions";
        for (const pc::Frame& frame : run.Frames())
            if (ScreenView(frame).RowTrimmed(2).starts_with("send My_BBS.APP")) instructions = frame;
        ASSERT_TRUE(ScreenView(instructions).RowTrimmed(2).starts_with("send My_BBS.APP"));
    }
    pixels::Picture expected;
    pixels::DrawFrame(instructions, expected);

    ForEachCase(cases, [&](const Case& c) {
        WindowProgram program(scratch_.Path() / c.name, xvfb_->Display());
        const std::string id = WaitForWindow();
        ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
        const window::Rect at = Geometry(id);
        TypeInWindow(answers);
        // The instructions' text, above the pause prompt's marquee.
        const bool shown = WaitFor([&] {
            const XwdScreen screen(xvfb_->ScreenFile());
            if (!screen.Valid()) return false;
            for (int y = 0; y < 10 * 16; ++y)
                for (int x = 0; x < pixels::Picture::kWidth; ++x) {
                    const pc::Rgb rgb = expected.At(x, y);
                    if (screen.At(at.x + x, at.y + y) != (std::uint32_t(rgb.red) << 16 | rgb.green << 8 | rgb.blue))
                        return false;
                }
            return true;
        }, 100ms);
        ASSERT_TRUE(shown) << "the sending instructions never showed";
        ::kill(program.Pid(), c.signal);
        const std::optional<int> status = program.WaitForExit();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        EXPECT_EQ(*status, c.status);
        EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
        EXPECT_EQ(ReadWholeFile(program.RunDirectory() / "My_BBS.APP"),
                  ReadWholeFile(kFixtures / "typical-run.APP.expected"));
        EXPECT_EQ(fs::directory_iterator(program.RunDirectory())->path().filename(), "My_BBS.APP");
        EXPECT_EQ(std::distance(fs::directory_iterator(program.RunDirectory()), fs::directory_iterator()), 1)
            << "no hidden file left";
        // SDL's disk audio speaks up first, and a sanitizer's summary may follow.
        const std::string errors = ReadWholeFile(program.Path("stderr"));
        EXPECT_NE(errors.find(std::string(c.line) + "wrote My_BBS.APP (48 lines, code page 437, CR LF)\n"),
                  std::string::npos)
            << errors;
    });
}

// Asking GL whether it draws on the CPU (Mesa's llvmpipe does under Xvfb, and
// starts a thread a core for it) leaves none of its threads behind.
TEST_F(XvfbWindow, OpensWithNoThreadLeftFromAskingGl) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    std::string named;
    const std::vector<std::string> threads = ThreadNames(program.Pid());
    for (const std::string& name : threads) named += " " + name;
    EXPECT_LE(threads.size(), 2u) << "the program's own thread and the recorded sound's, not:" << named;
}

// Where GL would draw on the CPU, as under Xvfb, the window draws with SDL's
// software renderer and has no GL library mapped at all: Mesa's, once loaded,
// stays, LLVM and all.
TEST_F(XvfbWindow, DrawingOnTheCpuKeepsNoGlLibraryLoaded) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    const std::string maps = ReadWholeFile("/proc/" + std::to_string(program.Pid()) + "/maps");
    ASSERT_NE(maps.find("libSDL2"), std::string::npos) << "the program's own mappings, read while it runs";
    for (const char* library : {"libGL.so", "libGLX", "libEGL", "libLLVM", "_dri.so", "libgallium"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
}

// On a machine without a sound card, as this one, the user reads the
// program's one line about it, and none of the sound library's own.
TEST_F(XvfbWindow, NoSoundCardIsOneLineOfTheProgramsOwn) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display(), SoundOut::TheMachines);
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    Xdotool("key ctrl+c");
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 255);
    const std::string said = ReadWholeFile(program.Path("stderr"));
    EXPECT_LE(Lines(said).size(), 1u) << said;
    for (const std::string& line : Lines(said)) EXPECT_EQ(line.rfind("smiapp: ", 0), 0u) << line;
}

namespace {

// The frame shown once a script's keys are in, and the program waits for more.
pc::Frame FrameAfter(const std::vector<ScriptPart>& script) {
    ScratchDirectory headlessDirectory;
    HeadlessRun run(script);
    EXPECT_THROW(run.RunProgramToEnd(), headless::ScriptExhausted);
    return run.Frames().back();
}

}  // namespace

// Alt+Enter there and back: the picture is laid out for the size the window
// has, not the one asked for. Xvfb runs no window manager, so the window
// keeps its size while SDL takes it for as large as the screen. A key typed
// after each Alt+Enter shows when the window has taken it.
TEST_F(XvfbWindow, FullScreenAndBackLaysThePictureOutForTheWindowAsItIs) {
    std::vector<ScriptPart> script = FirstPart();
    const std::vector<pixels::Picture> before = PicturesOf(FrameAfter(script));
    script.push_back(Keys("s"));
    const std::vector<pixels::Picture> fullScreen = PicturesOf(FrameAfter(script));
    script.push_back(Keys("t"));
    const std::vector<pixels::Picture> back = PicturesOf(FrameAfter(script));

    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    const window::Rect at = Geometry(id);
    // The pointer out of the way: back from the full screen its arrow shows.
    Xdotool("mousemove 0 0");
    TypeInWindow(FirstPart());
    std::size_t fewest = 0;
    ASSERT_TRUE(WindowComesToShow(before, at, fewest)) << "at best " << fewest << " pixels differ";

    Xdotool("key alt+Return");
    TypeInWindow({Keys("s")});
    const window::Rect full = Geometry(id);
    const window::Rect laidOut = window::PictureRect(full.width, full.height);
    ASSERT_EQ(laidOut.width, pixels::Picture::kWidth) << "a screen this size shows the picture at scale 1";
    EXPECT_TRUE(WindowComesToShow(fullScreen, {full.x + laidOut.x, full.y + laidOut.y, laidOut.width, laidOut.height},
                                  fewest))
        << "full screen in a window of " << full.width << "x" << full.height << ", at best " << fewest
        << " pixels differ";

    Xdotool("key alt+Return");
    TypeInWindow({Keys("t")});
    EXPECT_TRUE(WindowComesToShow(back, at, fewest)) << "back from the full screen, at best " << fewest
                                                     << " pixels differ";
    EXPECT_EQ(Geometry(id), at);
}

// The X server killed under a running window: the run ends as when the window
// is closed, through the program's own stop, with its one line and not Xlib's.
TEST_F(XvfbWindow, ADisplayThatGoesAwayEndsTheRunAsAClosedWindow) {
    WindowProgram program(scratch_.Path() / "window", xvfb_->Display());
    const std::string id = WaitForWindow();
    ASSERT_FALSE(id.empty()) << "no window appeared\n" << ReadWholeFile(program.Path("stderr"));
    xvfb_.reset();
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 255);
    std::vector<std::string> said;  // but for SDL's disk driver saying where the sound goes
    for (const std::string& line : Lines(ReadWholeFile(program.Path("stderr"))))
        if (line.rfind("CRITICAL: ", 0) != 0) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>{"smiapp: the display went away"});
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
    EXPECT_TRUE(fs::is_empty(program.RunDirectory())) << "no report";
}

// Without a display: one line on stderr, exit status 2, nothing else done.
TEST(WindowWithoutDisplay, SaysSoInOneLineAndExitsWithTwo) {
    ScratchDirectory scratch;
    WindowProgram program(scratch.Path(), "");
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    const std::string said = ReadWholeFile(program.Path("stderr"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
    EXPECT_NE(said.find("display"), std::string::npos) << said;
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
    EXPECT_TRUE(fs::is_empty(program.RunDirectory()));
}

// SDL2 is loaded when the window opens: a library that cannot be loaded is
// one line of the program's own and exit status 2, as no display is.
TEST(WindowWithoutSdl, SaysWhyInOneLineAndExitsWithTwo) {
    ScratchDirectory scratch;
    const fs::path libraries = scratch.Path() / "libraries";
    fs::create_directories(libraries);
    std::ofstream(libraries / "libSDL2-2.0.so.0") << "not a library\n";
    ::setenv("LD_LIBRARY_PATH", libraries.c_str(), 1);
    WindowProgram program(scratch.Path() / "window", ":99");  // never reached
    ::unsetenv("LD_LIBRARY_PATH");
    const std::optional<int> status = program.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 2);
    const std::string said = ReadWholeFile(program.Path("stderr"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("smiapp: cannot load SDL2", 0), 0u) << said;
    EXPECT_NE(said.find("libSDL2-2.0.so.0"), std::string::npos) << said;
    EXPECT_EQ(ReadWholeFile(program.Path("stdout")), "");
    EXPECT_TRUE(fs::is_empty(program.RunDirectory()));
}
