#pragma once

// Whole-palette fades in 64 steps, each working on the values read back from
// the DAC. Both always take all their steps, whatever the palette holds.

// Entries 1 to 255 down to black, one step per frame; entry 0 keeps its colour.
void FadeOut();

// Every entry up towards SavedPalette, 25 ms and a retrace per step; a
// component already at or above its saved value is left alone.
void FadeIn();
