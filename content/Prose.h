#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "screen/ShortText.h"

// The prose of the information pages, kept as data: screens of paragraphs,
// paragraphs of lines, each paragraph set out by its kind.

enum class ParagraphKind {
    Plain,           // every line from column 1
    Bullet,          // first line "\xFE ", further lines two blanks in
    IndentedBullet,  // first line two blanks and "\xFE ", further lines two blanks in
};

struct Paragraph {
    ParagraphKind kind;
    std::vector<std::string_view> lines;  // the words only, without bullet or indent
};

// One empty row goes between two paragraphs, none after the last.
using ProseScreen = std::vector<Paragraph>;

inline constexpr std::uint8_t kBullet = 0xFE;

// The line as it stands on the screen, bullet or indent included.
ShortText ScreenLine(const Paragraph& paragraph, std::size_t index);

// Rows from the screen's first line to its last, empty rows included.
int RowsUsed(const ProseScreen& screen);
