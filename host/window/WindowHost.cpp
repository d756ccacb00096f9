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
#include <vector>

#include "host/pixels/Picture.h"
#include "host/pixels/PictureChange.h"
#include "host/window/KeyMap.h"
#include "host/window/Letterbox.h"
#include "host/window/Speaker.h"

namespace window {

namespace {

using namespace std::chrono_literals;

// A sleep shorter than this is not worth a wake-up.
constexpr common::LoopTiming kTiming{.shortestSleep = 1ms, .longestRun = std::nullopt};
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

// The window as the live loop's platform: SDL's clock and event wait, its
// keys, the picture drawn to it, and the speaker.
class WindowPort final : public common::LivePort {
public:
    WindowPort() = default;
    ~WindowPort() { Restore(); }
    WindowPort(const WindowPort&) = delete;
    WindowPort& operator=(const WindowPort&) = delete;

    void OpenWindow();
    void OpenSound();
    void Restore();

    common::WallTime Now() override { return common::WallClock::now(); }
    void Wait(std::optional<common::WallTime> until) override;
    Input TakeInput() override;

    void Draw(const pc::Frame& frame) override;
    // The window draws the cursor's blink, and the text's.
    std::optional<std::uint64_t> NextBlinkOfItsOwn(const pc::Frame& frame) const override {
        return pc::NextBlinkChange(frame, frame.number, pc::CursorBlink::Drawn);
    }

    void SetSpeaker(int hz, common::WallTime at) override {
        toneHz_ = hz;
        if (speaker_) speaker_->SetTone(hz, at);
    }

    void RingBell(common::WallTime at) override {
        if (!speaker_) return;
        speaker_->SetTone(kBellHz, at);
        speaker_->SetTone(toneHz_, at + kBellLength);
    }

private:
    void HandleEvent(const SDL_Event& event);
    void ShowPicture();
    void ToggleFullScreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool videoUp_ = false;
    std::unique_ptr<Speaker> speaker_;
    int toneHz_ = 0;

    pixels::Picture picture_;
    pc::Frame drawn_;  // the frame the window shows
    bool haveDrawn_ = false;
    bool fullScreen_ = false;

    std::vector<pc::KeyEvent> arrived_;  // keys not yet taken
    bool swallowText_ = false;           // the last key pressed was taken: its text is not typed
    bool closed_ = false;
};

void WindowPort::OpenWindow() {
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

void WindowPort::OpenSound() {
    std::string problem;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        problem = SDL_GetError();
    else
        speaker_ = Speaker::Open(problem);
    if (!speaker_) std::fprintf(stderr, "smiapp: no sound, the speaker stays silent: %s\n", problem.c_str());
}

void WindowPort::Restore() {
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

// Sleeps in SDL's event wait, handling events as they come.
void WindowPort::Wait(std::optional<common::WallTime> until) {
    int ms = 60'000;
    if (until) {
        // Whole milliseconds, rounded up: a wait cut short would only wake again at once.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - Now());
        ms = int(std::clamp<std::int64_t>(left.count(), 0, ms));
    }
    if (SDL_Event event; SDL_WaitEventTimeout(&event, ms)) HandleEvent(event);
}

common::LivePort::Input WindowPort::TakeInput() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    Input input;
    input.keys.swap(arrived_);
    input.ended = closed_;
    return input;
}

void WindowPort::Draw(const pc::Frame& frame) {
    if (haveDrawn_ && !pc::LooksDifferent(frame, drawn_, pc::CursorBlink::Drawn)) return;
    drawn_ = frame;
    haveDrawn_ = true;
    pixels::DrawFrame(drawn_, picture_);
    SDL_UpdateTexture(texture_, nullptr, picture_.Bytes(), pixels::Picture::kPitch);
    ShowPicture();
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
                ShowPicture();
            break;
        default:
            break;
    }
}

void WindowPort::ShowPicture() {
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

void WindowPort::ToggleFullScreen() {
    fullScreen_ = !fullScreen_;
    SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
    ShowPicture();
}

class LiveWindowHost final : public WindowHost {
public:
    explicit LiveWindowHost(std::unique_ptr<WindowPort> port)
        : WindowHost(*port, kTiming), port_(std::move(port)) {}

    void Restore() override { port_->Restore(); }

private:
    std::unique_ptr<WindowPort> port_;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::Open() {
    if (!Set("SDL_VIDEODRIVER") && VideoDrivers().empty())
        throw std::runtime_error("no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
    auto port = std::make_unique<WindowPort>();
    port->OpenWindow();
    port->OpenSound();
    return std::make_unique<LiveWindowHost>(std::move(port));
}

}  // namespace window
