#pragma once

#include <SDL.h>

namespace window {

struct Size {
    int width = 0, height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The size in pixels the window's drawable really has, which is not always
// SDL's: SDL takes a window sent full screen for as large as the screen as
// soon as it asks, but with no window manager to carry that out on X the
// window keeps its size, and with one it gets the new size only later. On X
// the server is asked; elsewhere, and once the display is lost, SDL's size
// is all there is.
Size DrawableSize(SDL_Window* window);

// Where the picture may go in an output that SDL takes for `sdl` but of
// which only `drawable` shows: the part both have.
inline Size ShownPart(Size sdl, Size drawable) {
    return {drawable.width > 0 && drawable.width < sdl.width ? drawable.width : sdl.width,
            drawable.height > 0 && drawable.height < sdl.height ? drawable.height : sdl.height};
}

}  // namespace window
