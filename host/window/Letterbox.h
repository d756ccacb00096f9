#pragma once

namespace window {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Where the 720x400 picture goes in an output of `width` x `height` pixels:
// scaled by the largest whole number that fits, centred, the rest black. An
// output smaller than the picture gets it shrunk to fit, its aspect kept.
Rect PictureRect(int width, int height);

// The whole-number scale at which a window for the picture fits in a usable
// display area of `width` x `height`, at least 1.
int WindowScale(int width, int height);

}  // namespace window
