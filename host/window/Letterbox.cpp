/*
 * Whole-number division finds the largest scale that fits both ways; zero means the output is
 * smaller than the picture and calls for a proportional shrink.
 */
#include "host/window/Letterbox.h"

#include <algorithm>
#include <cstdint>

#include "host/pixels/Picture.h"

namespace window {

namespace {

constexpr int kWidth = pixels::Picture::kWidth;
constexpr int kHeight = pixels::Picture::kHeight;

}  // namespace

Rect PictureRect(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int scale = std::min(width / kWidth, height / kHeight);
    int shownWidth = scale * kWidth, shownHeight = scale * kHeight;
    if (scale == 0) {
        // For 360x400 the width is min(360, 720) = 360 and the height 360 * 400 / 720 = 200.
        shownWidth = std::min(width, int(std::int64_t(height) * kWidth / kHeight));
        shownHeight = int(std::int64_t(shownWidth) * kHeight / kWidth);
    }
    return {(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

int WindowScale(int width, int height) { return std::max(1, std::min(width / kWidth, height / kHeight)); }

}  // namespace window
