#pragma once

#include <SDL.h>

namespace window {

// Xlib ends the whole process when the X server goes away, with a line of
// its own and status 1. Watched, a lost display says so in one line and
// DisplayLost() turns true: the window then ends as a closed one does, through
// the program's own stop. An Xlib older than 1.7 cannot leave the end to the
// program: there the line is written and the process ends at once, with the
// status of a closed window. Nothing is watched on other window systems.
// Once the display is lost, nothing more is to be asked of it: SDL's end of
// the window would ask Xlib to sync with the server, which ends the process.
void WatchTheDisplay(SDL_Window* window);
bool DisplayLost();

}  // namespace window
