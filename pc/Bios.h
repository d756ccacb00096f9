#pragma once

#include <cstdint>

namespace pc {

// The two video BIOS services the program uses (interrupt 10h).
void VideoSetMode(std::uint8_t mode);           // AH = 00h
void VideoSetCursorShape(std::uint16_t shape);  // AH = 01h, CX = shape

}  // namespace pc
