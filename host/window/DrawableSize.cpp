/*
 * Finds a window's real pixel size by asking the X server for its geometry, and falls back on
 * SDL's own figure where the window is not on X11, the display is lost or the question fails.
 */
#include "host/window/DrawableSize.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include "host/window/DisplayLoss.h"

namespace window {

namespace {

Size SdlSize(SDL_Window* window) {
    Size size;
    SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
    return size;
}

// Xlib's XGetGeometry, from the library SDL has loaded already, as
// DisplayLoss.cpp takes Xlib's functions.
using GetGeometry = int (*)(Display*, ::Window, ::Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);

GetGeometry XlibGetGeometry() {
    // Looked up once and kept, a null too; DrawableSize comes here only after SDL has named the
    // window an X11 one.
    static const GetGeometry function = [] {
        void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!xlib) return GetGeometry{};
        const auto found = reinterpret_cast<GetGeometry>(::dlsym(xlib, "XGetGeometry"));
        ::dlclose(xlib);  // SDL still holds it
        return found;
    }();
    return function;
}

}  // namespace

Size DrawableSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // DisplayLost() comes first, so that a dead connection is asked nothing.
    if (DisplayLost() || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return SdlSize(window);
    const GetGeometry getGeometry = XlibGetGeometry();
    ::Window root = 0;
    // XGetGeometry fills all of these; only width and height are used.
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!getGeometry ||
        !getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth))
        return SdlSize(window);
    return {int(width), int(height)};
}

}  // namespace window
