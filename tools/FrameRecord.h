#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "pc/Frame.h"

// A frame as bytes, so that its picture can be drawn somewhere else: the
// browser test draws what its build of the page showed with this machine's
// picture function (tools/PageTestHost.h, tools/draw_frame.cpp).
// Little-endian, in the order of pc::Frame's fields:
//   number u64, time i64, text 4000 bytes, cursor column i32, row i32, shape u16,
//   visible u8, row colours 25 x 16 x (red, green, blue), change count u32,
//   then per change: line i32, colour u8, red, green, blue.
namespace frame_record {

void EncodeFrame(const pc::Frame& frame, std::vector<std::uint8_t>& bytes);

// Throws std::runtime_error when the bytes are not a whole frame.
pc::Frame DecodeFrame(std::span<const std::uint8_t> bytes);

}  // namespace frame_record
