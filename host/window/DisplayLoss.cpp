#include "host/window/DisplayLoss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace window {

namespace {

// A closed window stops the program as Ctrl-Break does.
constexpr int kClosedWindowStatus = 255;
constexpr char kLostLine[] = "smiapp: the display went away\n";

std::atomic<bool> lost{false};
// The display whose end is left to the program, by an exit handler of its own.
std::atomic<Display*> watched{nullptr};

void NoteTheLoss() {
    if (lost.exchange(true)) return;
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLostLine, sizeof kLostLine - 1);
}

// Xlib calls the first for any display whose connection broke, and exits when
// it returns unless the display has an exit handler of its own, the second.
// Both may come again for each call SDL still makes on the dead connection.
// SDL keeps a second connection of its own, out of reach, which it seldom uses.
extern "C" int OnLostConnection(Display* display) {
    NoteTheLoss();
    if (display != watched) ::_exit(kClosedWindowStatus);
    return 0;
}

extern "C" void OnLostConnectionExit(Display*, void*) { NoteTheLoss(); }

}  // namespace

// Xlib's functions come from the library SDL has loaded already, so that the
// program needs no link of its own to it.
void WatchTheDisplay(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib) return;
    using SetIoErrorHandler = int (*(*)(int (*)(Display*)))(Display*);
    using SetIoErrorExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);
    const auto setHandler = reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
    const auto setExitHandler = reinterpret_cast<SetIoErrorExitHandler>(::dlsym(xlib, "XSetIOErrorExitHandler"));
    if (setExitHandler) {
        setExitHandler(info.info.x11.display, &OnLostConnectionExit, nullptr);
        watched = info.info.x11.display;
    }
    if (setHandler) setHandler(&OnLostConnection);
    ::dlclose(xlib);  // as SDL still holds it, this only drops the count taken here
}

bool DisplayLost() { return lost; }

}  // namespace window
