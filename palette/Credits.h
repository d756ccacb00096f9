#pragma once

#include <array>
#include <cstdint>

// The ramp behind the credits' colour bands: 20 bands of red, green and blue,
// band 0 at the top, each a six-bit DAC component.
using RasterBarTable = std::array<std::uint8_t, 60>;

// The credits in text colour 1 with a band of colour per text row, brightening
// one step a frame, until a key is waiting. The key is left unread; the
// closing mode switch clears the screen and restores the default palette.
void ShowCredits();

// One step of the ramp: the top byte brightens, every byte takes the value of
// the one before it.
void AdvanceRasterBars(RasterBarTable& bars);

// One frame of bands on DAC entry 1: band k takes over at the end of the 16th
// visible scan line counted from the top of band k, so it colours text row k+2.
void PaintRasterBars(const RasterBarTable& bars);
