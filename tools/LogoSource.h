#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The logo's editable source: a picture drawn in block characters, shades and
// plain text, and under it a colour layer of the same rows, one letter under
// every cell that is not blank. content/logo.txt explains the format.
namespace logo {

inline constexpr int kColumns = 80;
inline constexpr int kMaxRows = 23;  // rows 24 and 25 belong to the pause prompt

struct Cell {
    std::uint8_t character = ' ';  // code page 437
    std::uint8_t attribute = 0;    // 0 for a blank: any colour on black will do
    bool Blank() const { return character == ' '; }
};

using Row = std::array<Cell, kColumns>;

struct Picture {
    std::vector<Row> rows;  // from row 1 down; rows not listed stay free
};

// Throws std::runtime_error naming the line and column of the first fault.
Picture ParseLogoSource(std::string_view text);

std::string ReadTextFile(const std::string& path);

}  // namespace logo
