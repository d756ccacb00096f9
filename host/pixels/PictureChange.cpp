#include "host/pixels/PictureChange.h"

#include <algorithm>

namespace pixels {

LineSpan ChangedLines(const Picture& before, const Picture& after) {
    const auto line = [](const Picture& picture, int y) { return picture.pixels.begin() + y * Picture::kWidth; };
    const auto same = [&](int y) { return std::equal(line(before, y), line(before, y + 1), line(after, y)); };
    int first = 0, end = Picture::kHeight;
    while (first < end && same(first)) ++first;
    if (first == end) return {};
    while (same(end - 1)) --end;
    return {first, end};
}

}  // namespace pixels
