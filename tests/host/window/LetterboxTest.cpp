/*
 * Checks where a 720 by 400 picture lies in a given space, and the scale a window opens at. Space
 * below the picture's size shrinks the picture by a fraction, but the opening scale stays at 1.
 */
#include <gtest/gtest.h>

#include "host/window/Letterbox.h"
#include "tests/support/CaseTable.h"

using window::Rect;

namespace {

struct PlaceCase {
    const char* name;
    int width, height;
    Rect expected;
};

// The leftover is halved: full HD leaves 1920 - 1440 = 480 across, so x is 240.
const PlaceCase kPlaces[] = {
    {"the picture's own size", 720, 400, {0, 0, 720, 400}},
    {"a little wider: bars left and right", 800, 400, {40, 0, 720, 400}},
    {"a 1024x768 screen: scale 1, centred", 1024, 768, {152, 184, 720, 400}},
    {"twice the size", 1440, 800, {0, 0, 1440, 800}},
    {"full HD: scale 2", 1920, 1080, {240, 140, 1440, 800}},
    {"1440p: scale 3", 2560, 1440, {200, 120, 2160, 1200}},
    {"tall and narrow: the width decides", 1500, 2000, {30, 600, 1440, 800}},
    {"half the size: shrunk, aspect kept", 360, 200, {0, 0, 360, 200}},
    {"smaller and square: shrunk to the width", 360, 400, {0, 100, 360, 200}},
};

TEST(WindowLetterbox, PictureScaledByWholeNumbersAndCentred) {
    ForEachCase(kPlaces, [](const PlaceCase& c) {
        const Rect rect = window::PictureRect(c.width, c.height);
        EXPECT_EQ(rect, c.expected) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
        // Cross-multiplied to stay exact in integers: 360 * 400 = 200 * 720.
        EXPECT_EQ(rect.width * 400, rect.height * 720) << "aspect kept";
    });
}

struct ScaleCase {
    const char* name;
    int width, height;
    int scale;
};

// The tighter side decides, rounded down: 2159 / 720 is just under 3 though 1300 / 400 is over it,
// so the scale is 2.
const ScaleCase kScales[] = {
    {"a small screen", 921, 691, 1},
    {"smaller than the picture", 640, 480, 1},
    {"full HD's usable area", 1728, 950, 2},
    {"just short of three", 2159, 1300, 2},
    {"4K", 3456, 1944, 4},
};

TEST(WindowLetterbox, WindowOpensAtTheLargestWholeScaleThatFits) {
    ForEachCase(kScales, [](const ScaleCase& c) { EXPECT_EQ(window::WindowScale(c.width, c.height), c.scale); });
}

}  // namespace
