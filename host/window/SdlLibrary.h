#pragma once

// SDL2 is loaded when a window opens, not linked: the program's other hosts
// (a BBS caller's process above all) map none of SDL's forty-odd libraries,
// nor pay their start-up. The SDL functions the window calls are defined in
// SdlLibrary.cpp, each handing on to SDL's own once it is loaded.

namespace window {

// Loads SDL2 and finds every function the window calls; throws, saying why,
// if it cannot. Once loaded it stays loaded.
void LoadSdl();

}  // namespace window
