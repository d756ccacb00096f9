#include "host/window/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/pixels/PaintedPicture.h"
#include "host/pixels/Picture.h"
#include "host/posix/EnvironmentVariables.h"
#include "host/posix/Process.h"
#include "host/window/DisplayLoss.h"
#include "host/window/GlProbe.h"
#include "host/window/KeyMap.h"
#include "host/window/Letterbox.h"
#include "host/window/Presenter.h"
#include "host/window/SdlLibrary.h"
#include "host/window/Speaker.h"
#include "pc/Bell.h"

namespace window {

namespace {

using namespace std::chrono_literals;

// A sleep shorter than this is not worth a wake-up.
constexpr loop::LoopTiming kTiming{.shortestSleep = 1ms, .longestRun = std::nullopt};
constexpr std::chrono::milliseconds kBellLength{pc::kBellMilliseconds};

constexpr int kPictureWidth = pixels::Picture::kWidth;
constexpr int kPictureHeight = pixels::Picture::kHeight;

// The window systems to try, by the displays the environment names: never a
// console's frame buffer taken over, nor a window system that is not there
// asked and made to complain. SDL_VIDEODRIVER, if set, chooses instead.
std::string VideoDrivers() {
    std::string drivers;
    if (posix::IsSet(posix::Variable::Display)) drivers = "x11";
    if (posix::IsSet(posix::Variable::WaylandDisplay)) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

std::string DisplayName() {
    for (posix::Variable display : {posix::Variable::Display, posix::Variable::WaylandDisplay})
        if (posix::IsSet(display)) return std::string("display ") + posix::Read(display);
    return "the display";
}

// The window as the live loop's platform: SDL's clock and event wait, its
// keys, the picture drawn to it, and the speaker.
class WindowPort final : public loop::LivePort {
public:
    WindowPort() = default;
    ~WindowPort() { Restore(); }
    WindowPort(const WindowPort&) = delete;
    WindowPort& operator=(const WindowPort&) = delete;

    void OpenWindow();
    void StartVideo();
    void OpenSound();
    void Restore();
    bool Closed() const { return closed_ || signalledEnd_ || DisplayLost(); }

    // The window draws the cursor's blink, and each scan line in its colours.
    loop::PortSight Sight() const override { return {.drawsCursorBlink = true, .scanLines = true}; }

    loop::WallTime Now() override { return loop::WallClock::now(); }
    Input Wait(std::optional<loop::WallTime> until) override;
    Input TakeInput() override;

    void Draw(const pc::Frame& frame, const loop::FrameChange& change) override;

    void SetSpeaker(int hz, loop::WallTime at) override {
        toneHz_ = hz;
        if (speaker_) speaker_->SetTone(hz, at);
    }

    void RingBell(loop::WallTime at) override {
        if (!speaker_) return;
        speaker_->SetTone(pc::kBellHz, at);
        speaker_->SetTone(toneHz_, at + kBellLength);
    }

private:
    void HandleEvent(const SDL_Event& event);
    void HandleWaitingEvents();
    Input Arrived();
    void ToggleFullScreen();

    SDL_Window* window_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool videoUp_ = false;
    std::unique_ptr<Speaker> speaker_;
    int toneHz_ = 0;

    pixels::PaintedPicture picture_;
    bool fullScreen_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0;  // the window's size before it went full screen

    std::vector<pc::KeyEvent> arrived_;  // keys not yet taken
    bool swallowText_ = false;           // the last key pressed was taken: its text is not typed
    bool closed_ = false;
    bool signalledEnd_ = false;
};

void WindowPort::OpenWindow() {
    // The signals are the process's, which hands them on as events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!posix::IsSet(posix::Variable::SdlVideoDriver)) SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDrivers().c_str());
    // A form to fill in, not a game: the screen saver may come, the desktop's
    // compositor stays.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Where GL would draw on the CPU, SDL's own software renderer draws. What
    // it draws goes straight to the window, not through a GL texture that
    // would be laid out for SDL's size of the window rather than the window's.
    const bool software = !posix::IsSet(posix::Variable::SdlRenderDriver) && GlDrawsOnTheCpu();
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (software || (asked && std::string_view(asked) == "software"))
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    StartVideo();

    int scale = 1;
    if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = WindowScale(usable.w * 9 / 10, usable.h * 9 / 10);
    window_ = SDL_CreateWindow("smiapp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth * scale,
                               kPictureHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kPictureWidth / 4, kPictureHeight / 4);
    WatchTheDisplay(window_);

    if (software) presenter_ = SurfacePresenter(window_);
    if (!presenter_) presenter_ = RendererPresenter(window_);
    // Black until the first frame, as a monitor warming up.
    presenter_->ShowAll(picture_.Pixels());
    SDL_StartTextInput();
}

void WindowPort::StartVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error("cannot open a window on " + DisplayName() + " (SDL: " + SDL_GetError() + ")");
    videoUp_ = true;
}

void WindowPort::OpenSound() {
    std::string problem;
    speaker_ = Speaker::Open(problem);
    if (!speaker_) std::fprintf(stderr, "smiapp: no sound, the speaker stays silent: %s\n", problem.c_str());
}

void WindowPort::Restore() {
    speaker_.reset();
    if (DisplayLost()) {
        // The window went with the display: only the sound is let go.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    presenter_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoUp_) SDL_Quit();
    videoUp_ = false;
}

// Sleeps in SDL's event wait, handling events as they come; wakes to let
// the sound device go when it has been silent a while. A wait that timed out
// has just pumped the display's events.
loop::LivePort::Input WindowPort::Wait(std::optional<loop::WallTime> until) {
    if (speaker_) {
        speaker_->Rest(Now());
        if (const std::optional<loop::WallTime> rest = speaker_->RestDue()) until = until ? std::min(*until, *rest) : *rest;
    }
    int ms = 60'000;
    if (until) {
        // Whole milliseconds, rounded up: a wait cut short would only wake again at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Now());
        ms = int(std::clamp<std::int64_t>(left.count(), 0, ms));
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) {
        HandleEvent(event);
        HandleWaitingEvents();
    }
    return Arrived();
}

loop::LivePort::Input WindowPort::TakeInput() {
    HandleWaitingEvents();
    return Arrived();
}

// Events are pumped from the display once for all of them: each pump reads
// the display's connection again.
void WindowPort::HandleWaitingEvents() {
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(event);
}

loop::LivePort::Input WindowPort::Arrived() {
    // A signal cuts SDL's wait short; what it meant is the process's to say.
    const posix::Process::Events events = posix::Process::TakeEvents();
    arrived_.insert(arrived_.end(), std::size_t(events.interrupts), pc::BreakEvent);
    signalledEnd_ = signalledEnd_ || events.inputEnded;
    Input input;
    input.keys.swap(arrived_);
    // A display that went away ends the window as closing it does, and so does a hang-up or a terminate.
    input.ended = Closed();
    return input;
}

// Only the scan lines that changed are drawn and sent to the texture; a frame
// that draws like the last is not presented at all.
void WindowPort::Draw(const pc::Frame& frame, const loop::FrameChange& change) {
    const std::vector<pixels::LineSpan> lines = picture_.Paint(frame, change.before);
    if (!lines.empty()) presenter_->ShowLines(picture_.Pixels(), lines);
}

void WindowPort::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_KEYDOWN: {
            const KeyDown key = KeyDownEvent(event.key.keysym.sym, event.key.keysym.mod);
            swallowText_ = key.Taken();
            if (key.toggleFullScreen && !event.key.repeat) ToggleFullScreen();
            if (key.event) arrived_.push_back(*key.event);
            break;
        }
        case SDL_KEYUP:
            swallowText_ = false;
            break;
        case SDL_TEXTINPUT:
            if (swallowText_) {
                swallowText_ = false;
                break;
            }
            for (const pc::KeyEvent& key : TextInputEvents(event.text.text)) arrived_.push_back(key);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                presenter_->ShowAll(picture_.Pixels());
            break;
        default:
            break;
    }
}

// Leaving the full screen, SDL goes on taking the window for as large as the
// screen until a window manager says otherwise, and where none does (or
// before it does) the picture would stay laid out for the screen, cut off:
// the window is given its own size again, which SDL then reads back.
void WindowPort::ToggleFullScreen() {
    if (!fullScreen_) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullScreen_) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
    presenter_->ShowAll(picture_.Pixels());
}

class LiveWindowHost final : public WindowHost {
public:
    explicit LiveWindowHost(std::unique_ptr<WindowPort> port)
        : WindowHost(*port, kTiming), port_(std::move(port)) {}

    void Restore() override { port_->Restore(); }
    bool Closed() const override { return port_->Closed(); }

private:
    std::unique_ptr<WindowPort> port_;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open() {
    if (!posix::IsSet(posix::Variable::SdlVideoDriver) && VideoDrivers().empty())
        throw std::runtime_error("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    LoadSdl();
    auto port = std::make_unique<WindowPort>();
    port->OpenWindow();
    port->OpenSound();
    return std::make_unique<LiveWindowHost>(std::move(port));
}

}  // namespace window
