#pragma once

#include <cstdint>

namespace pc {

// Text memory is pairs of character and attribute; a blank cell is a space.
inline void FillBlank(std::uint8_t* cells, int count, std::uint8_t attribute) {
    for (int cell = 0; cell < count; ++cell) {
        cells[cell * 2] = ' ';
        cells[cell * 2 + 1] = attribute;
    }
}

}  // namespace pc
