#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "host/pixels/Picture.h"

namespace window {

// How the picture reaches the window, which shows it as Letterbox.h lays it
// out for the window's size at the moment it is shown.
class Presenter {
public:
    virtual ~Presenter() = default;

    // The picture changed on `lines`: shows them.
    virtual void ShowLines(const pixels::Picture& picture, const std::vector<pixels::LineSpan>& lines) = 0;
    // Shows the whole window again: it was exposed, or its size changed.
    virtual void ShowAll(const pixels::Picture& picture) = 0;
};

// Straight to the window's own surface, for a CPU that draws: only the
// changed lines are converted, scaled and sent to the display. None when
// the window has no surface of its own.
std::unique_ptr<Presenter> SurfacePresenter(SDL_Window* window);

// Through an SDL renderer, a GPU's: the changed lines go to its texture, and
// each present draws the whole window. Throws std::runtime_error with a line
// for the user when it cannot draw.
std::unique_ptr<Presenter> RendererPresenter(SDL_Window* window);

}  // namespace window
