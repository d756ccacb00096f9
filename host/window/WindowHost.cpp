#include "host/window/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "host/window/FrameLook.h"
#include "host/window/KeyMap.h"
#include "host/window/Letterbox.h"
#include "host/window/Speaker.h"
#include "pc/Pacer.h"

namespace window {

namespace {

using namespace std::chrono_literals;

// A sleep shorter than this is not worth a wake-up.
constexpr auto kSleepThreshold = 1ms;
// While nothing on the screen can change, look at the clock now and then anyway.
constexpr auto kLongestSleep = 500ms;
constexpr auto kFramePeriod = std::chrono::nanoseconds(
    std::int64_t(pc::kTicksPerFrame) * 1000 / pc::kTicksPerMicrosecond);
// The BIOS's bell pitch, cut short.
constexpr int kBellHz = 896;
constexpr auto kBellLength = 100ms;

constexpr int kPictureWidth = pixels::Picture::kWidth;
constexpr int kPictureHeight = pixels::Picture::kHeight;

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The window systems to try, by the displays the environment names: never a
// console's frame buffer taken over, nor a window system that is not there
// asked and made to complain. SDL_VIDEODRIVER, if set, chooses instead.
std::string VideoDrivers() {
    std::string drivers;
    if (Set("DISPLAY")) drivers = "x11";
    if (Set("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

std::string DisplayName() {
    if (Set("DISPLAY")) return std::string("display ") + std::getenv("DISPLAY");
    if (Set("WAYLAND_DISPLAY")) return std::string("display ") + std::getenv("WAYLAND_DISPLAY");
    return "the display";
}

// A GL renderer that draws on the CPU (Mesa's llvmpipe, as under Xvfb or in a
// virtual machine) costs several times what SDL's own software renderer does.
bool DrawsGlOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string_view(info.name).substr(0, 6) != "opengl") return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string_view rendererName(reinterpret_cast<const char*>(name));
    for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (rendererName.find(software) != std::string_view::npos) return true;
    return false;
}

// Synced to the display where it can be; the software renderer, drawing to a
// plain window surface, where GL would only be emulated. SDL_RENDER_DRIVER chooses, if set.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && !Set("SDL_RENDER_DRIVER") && DrawsGlOnTheCpu(renderer)) {
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}

class LiveWindowHost final : public WindowHost {
public:
    LiveWindowHost() = default;
    ~LiveWindowHost() override { Restore(); }

    void OpenWindow();
    void OpenSound();

    void Present(const pc::Frame& frame) override {
        pending_ = frame;
        havePending_ = true;
        haveFrame_ = true;
        lastTime_ = frame.time;
        lastNumber_ = frame.number;
    }

    void SetTone(int hz, pc::Ticks at) override {
        toneHz_ = hz;
        if (speaker_) speaker_->SetTone(hz, WallTimeOf(at));
    }

    void Bell() override {
        if (!speaker_) return;
        const pc::WallTime now = pc::WallClock::now();
        speaker_->SetTone(kBellHz, now);
        speaker_->SetTone(toneHz_, now + kBellLength);
    }

    pc::Ticks Service(pc::KeyboardLine& keyboard, pc::Ticks now) override;

    void Restore() override;

private:
    pc::WallTime WallTimeOf(pc::Ticks at) {
        const pc::WallTime wall = pc::WallClock::now();
        return wall + pacer_.Ahead(at, wall);
    }

    pc::Ticks NextFrameEnd(pc::Ticks now) const;
    bool ScreenSettled() const;
    pc::Ticks NextBlinkChange() const;

    bool SleepUntil(pc::WallTime wakeAt, bool wakeOnInput);
    void HandleEvent(const SDL_Event& event);
    void DrawLatest(pc::WallTime due);
    void ShowPicture();
    void ToggleFullScreen();
    void Deliver(pc::KeyboardLine& keyboard);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoUp_ = false;
    std::unique_ptr<Speaker> speaker_;
    int toneHz_ = 0;

    pc::Pacer pacer_;
    pixels::Picture picture_;
    pc::Frame pending_;  // the latest frame handed over
    pc::Frame drawn_;    // the frame the window shows
    bool havePending_ = false;
    bool haveDrawn_ = false;
    bool haveFrame_ = false;     // the latest frame handed over, drawn or not, ...
    pc::Ticks lastTime_ = 0;     // ... ended then
    std::uint64_t lastNumber_ = 0;
    bool fullScreen_ = false;

    std::deque<pc::KeyEvent> arrived_;  // keys not yet given to the PC
    pc::Ticks deliverAt_ = 0;           // ... and the virtual time they arrived at
    bool inputCame_ = false;
    bool swallowText_ = false;          // the last key pressed was taken: its text is not typed
    bool closed_ = false;
    bool waiting_ = false;              // the program is blocked in a key read ...
    pc::Ticks waitingSince_ = 0;        // ... since then
};

void LiveWindowHost::OpenWindow() {
    if (!Set("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, VideoDrivers().c_str());
    // A form to fill in, not a game: the screen saver may come, the desktop's
    // compositor stays.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        throw std::runtime_error("cannot open a window on " + DisplayName() + " (SDL: " + SDL_GetError() + ")");
    videoUp_ = true;

    int scale = 1;
    if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = WindowScale(usable.w * 9 / 10, usable.h * 9 / 10);
    window_ = SDL_CreateWindow("smiapp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kPictureWidth * scale,
                               kPictureHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kPictureWidth / 4, kPictureHeight / 4);

    renderer_ = CreateRenderer(window_);
    if (!renderer_) throw std::runtime_error(std::string("cannot draw in a window: ") + SDL_GetError());
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, kPictureWidth,
                                 kPictureHeight);
    if (!texture_) throw std::runtime_error(std::string("cannot draw in a window: ") + SDL_GetError());

    // Black until the first frame, as a monitor warming up.
    SDL_UpdateTexture(texture_, nullptr, picture_.Bytes(), pixels::Picture::kPitch);
    ShowPicture();
    SDL_StartTextInput();
}

void LiveWindowHost::OpenSound() {
    std::string problem;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        problem = SDL_GetError();
    else
        speaker_ = Speaker::Open(problem);
    if (!speaker_) std::fprintf(stderr, "smiapp: no sound, the speaker stays silent: %s\n", problem.c_str());
}

void LiveWindowHost::Restore() {
    speaker_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoUp_) SDL_Quit();
    videoUp_ = false;
}

// Frames end where the beam leaves the picture, one frame period apart.
pc::Ticks LiveWindowHost::NextFrameEnd(pc::Ticks now) const {
    const pc::Ticks last =
        haveFrame_ ? lastTime_ : pc::Ticks(pc::kVisibleLines) * pc::kTicksPerLine - pc::kTicksPerFrame;
    if (now < last) return last;
    return last + (now - last) / pc::kTicksPerFrame * pc::kTicksPerFrame + pc::kTicksPerFrame;
}

// While the program waits for a key the screen holds still, once a frame
// that the beam began after the wait began has shown it.
bool LiveWindowHost::ScreenSettled() const {
    return waiting_ && haveFrame_ && ShowsScreenOf(lastTime_, waitingSince_);
}

// After that only blinking changes the picture.
pc::Ticks LiveWindowHost::NextBlinkChange() const {
    // The latest frame looks like the one drawn, or is still to be drawn.
    const pc::Frame& last = havePending_ ? pending_ : drawn_;
    const std::optional<std::uint64_t> next = pc::NextBlinkChange(last, lastNumber_, pc::CursorBlink::Drawn);
    if (!next) return pc::kNever;
    return lastTime_ + pc::Ticks(*next - lastNumber_) * pc::kTicksPerFrame;
}

pc::Ticks LiveWindowHost::Service(pc::KeyboardLine& keyboard, pc::Ticks now) {
    if (now >= deliverAt_) Deliver(keyboard);
    const bool waiting = keyboard.ProgramWaitsForKey();
    if (waiting && !waiting_) waitingSince_ = now;
    waiting_ = waiting;

    // Up to the wall-clock time of `now`, and the picture as it stands then.
    pc::WallTime wall = pc::WallClock::now();
    const pc::WallTime due = wall + pacer_.Ahead(now, wall);
    SleepUntil(due, false);
    DrawLatest(due);

    if (!ScreenSettled()) {
        // Busy, or the screen still to show as the wait found it: on to the
        // next frame, keys as of now.
        Deliver(keyboard);
        return NextFrameEnd(now);
    }
    const pc::Ticks change = NextBlinkChange();

    // Blocked in a key read with the screen settled: no virtual time passes
    // until a key comes, which lands at the time it came, or the screen blinks.
    const pc::WallTime wakeAt =
        change == pc::kNever ? pc::WallClock::now() + kLongestSleep : due + pc::ToDuration(change - now);
    const bool input = SleepUntil(wakeAt, true);
    wall = pc::WallClock::now();
    const pc::Ticks reached = wall > due ? now + pc::ToTicks(wall - due) : now;
    if (!input) return change == pc::kNever ? std::max(reached, now + 1) : change;
    if (reached <= now) {
        Deliver(keyboard);
        return NextFrameEnd(now);
    }
    deliverAt_ = reached;
    return reached;
}

void LiveWindowHost::Deliver(pc::KeyboardLine& keyboard) {
    // A key may change the screen: a wait after it starts anew.
    if (!arrived_.empty()) waiting_ = false;
    while (!arrived_.empty()) {
        keyboard.Deliver(arrived_.front());
        arrived_.pop_front();
    }
    deliverAt_ = 0;
    inputCame_ = false;
    if (closed_ && !keyboard.BreakPending()) keyboard.Deliver(pc::EndOfInputEvent);
}

// Sleeps in SDL's event wait, handling events as they come; returns early when
// asked to and a key came, or the window was closed.
bool LiveWindowHost::SleepUntil(pc::WallTime wakeAt, bool wakeOnInput) {
    SDL_Event event;
    for (;;) {
        while (SDL_PollEvent(&event)) HandleEvent(event);
        if (wakeOnInput && inputCame_) return true;
        const auto left = wakeAt - pc::WallClock::now();
        if (left < kSleepThreshold) return inputCame_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (SDL_WaitEventTimeout(&event, int(std::min<std::int64_t>(ms, 60'000)))) HandleEvent(event);
    }
}

void LiveWindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            inputCame_ = true;
            break;
        case SDL_KEYDOWN: {
            const KeyDown key = KeyDownEvent(event.key.keysym.sym, event.key.keysym.mod);
            swallowText_ = key.Taken();
            if (key.toggleFullScreen && !event.key.repeat) ToggleFullScreen();
            if (key.event) {
                arrived_.push_back(*key.event);
                inputCame_ = true;
            }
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
            for (const pc::KeyEvent& key : TextInputEvents(event.text.text)) {
                arrived_.push_back(key);
                inputCame_ = true;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                ShowPicture();
            break;
        default:
            break;
    }
}

// The latest frame, if it looks different from what the window shows. Behind
// the wall clock by more than a frame (a present held up by the display), the
// PC catches up first, and a later frame is drawn instead.
void LiveWindowHost::DrawLatest(pc::WallTime due) {
    if (!havePending_) return;
    if (pc::WallClock::now() - due > kFramePeriod) return;
    havePending_ = false;
    if (haveDrawn_ && !pc::LooksDifferent(pending_, drawn_, pc::CursorBlink::Drawn)) return;
    std::swap(drawn_, pending_);
    haveDrawn_ = true;
    pixels::DrawFrame(drawn_, picture_);
    SDL_UpdateTexture(texture_, nullptr, picture_.Bytes(), pixels::Picture::kPitch);
    ShowPicture();
}

void LiveWindowHost::ShowPicture() {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const Rect at = PictureRect(width, height);
    const SDL_Rect target{at.x, at.y, at.width, at.height};
    // Whole-number scales keep every pixel square; only a shrunk picture is smoothed.
    SDL_SetTextureScaleMode(texture_, at.width < kPictureWidth ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void LiveWindowHost::ToggleFullScreen() {
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
    ShowPicture();
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open() {
    if (!Set("SDL_VIDEODRIVER") && VideoDrivers().empty())
        throw std::runtime_error("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    auto host = std::make_unique<LiveWindowHost>();
    host->OpenWindow();
    host->OpenSound();
    return host;
}

}  // namespace window
