/*
 * Turns typed Unicode characters into code page 437 bytes by binary search in a reverse table,
 * built from the glyph table on first use.
 */
#include "host/terminal/Cp437Input.h"

#include <algorithm>
#include <array>
#include <utility>

#include "pc/Cp437.h"

namespace terminal {

namespace {

using Entry = std::pair<char32_t, std::uint8_t>;

// The printable half of the screen's glyph table, sorted by code point.
const std::array<Entry, 0xFF - 0x20>& TypedCharacters() {
    static const auto table = [] {
        std::array<Entry, 0xFF - 0x20> entries{};
        std::size_t next = 0;
        for (int c = 0x20; c <= 0xFF; ++c)
            if (c != 0x7F) entries[next++] = {pc::Cp437CodePoint(std::uint8_t(c)), std::uint8_t(c)};
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return table;
}

}  // namespace

std::optional<std::uint8_t> TypedCp437(char32_t point) {
    const auto& table = TypedCharacters();
    // Pairs compare by code point first, and 0 is the lowest byte, so the search lands on the
    // first entry for the point, if there is one.
    const auto at = std::lower_bound(table.begin(), table.end(), Entry{point, 0});
    if (at == table.end() || at->first != point) return std::nullopt;
    return at->second;
}

}  // namespace terminal
