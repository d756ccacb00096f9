#include "pc/Frame.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace pc {

namespace {

// Word by word and to the end: most frames are like the last, so the whole
// of it is compared anyway, and this way every compiler makes it fast (in
// WebAssembly a library memcmp goes byte by byte), in four lanes that run
// side by side.
template <typename Array>
bool SameBytes(const Array& a, const Array& b) {
    static_assert(sizeof(Array) % sizeof(std::uint64_t) == 0 && std::has_unique_object_representations_v<Array>);
    constexpr std::size_t kWords = sizeof(Array) / sizeof(std::uint64_t);
    const auto* bytesA = reinterpret_cast<const unsigned char*>(a.data());
    const auto* bytesB = reinterpret_cast<const unsigned char*>(b.data());
    auto differ = [&](std::size_t word) {
        std::uint64_t wordA, wordB;
        std::memcpy(&wordA, bytesA + word * sizeof wordA, sizeof wordA);
        std::memcpy(&wordB, bytesB + word * sizeof wordB, sizeof wordB);
        return wordA ^ wordB;
    };
    constexpr std::size_t kLanes = 4, kRounds = kWords / kLanes;
    std::uint64_t lanes[kLanes] = {};
    for (std::size_t round = 0; round < kRounds; ++round)
        for (std::size_t lane = 0; lane < kLanes; ++lane) lanes[lane] |= differ(round * kLanes + lane);
    for (std::size_t word = kRounds * kLanes; word < kWords; ++word) lanes[0] |= differ(word);
    return (lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0;
}

// The text colours a cell shows: its background, and its foreground where its
// glyph draws anything.
std::uint16_t CellColours(std::uint8_t character, std::uint8_t attribute) {
    const bool draws = character != ' ' && character != 0x00 && character != 0xFF;
    return std::uint16_t((1u << ((attribute >> 4) & 0x07)) | (draws ? 1u << (attribute & 0x0F) : 0u));
}

// Whether row `row` of `frame` shows any of the text colours in `colours`,
// counting the cursor's, which is drawn in its cell's foreground. A row of one
// cell over and over, as a blank row is, is told by its first cell.
bool RowShowsAnyOf(const Frame& frame, int row, std::uint16_t colours) {
    const std::uint8_t* cells = frame.text.data() + row * kScreenColumns * 2;
    std::uint16_t shown = 0;
    if (frame.cursorVisible && frame.cursorRow == row)
        shown = std::uint16_t(1u << (cells[frame.cursorColumn * 2 + 1] & 0x0F));
    if (RowIsOneCell(frame, row)) return ((shown | CellColours(cells[0], cells[1])) & colours) != 0;
    for (int column = 0; column < kScreenColumns; ++column) {
        shown |= CellColours(cells[column * 2], cells[column * 2 + 1]);
        if (shown & colours) return true;
    }
    return false;
}

// One bit for each of the 16 colours that differs: the rows' bytes told
// apart a word at a time, then each colour's three bytes of the difference.
std::uint16_t ColoursThatDiffer(const std::array<Rgb, 16>& a, const std::array<Rgb, 16>& b) {
    static_assert(sizeof a % sizeof(std::uint64_t) == 0 && std::has_unique_object_representations_v<Rgb>);
    constexpr std::size_t kWords = sizeof a / sizeof(std::uint64_t);
    std::uint64_t difference[kWords];
    for (std::size_t word = 0; word < kWords; ++word) {
        std::uint64_t wordA, wordB;
        std::memcpy(&wordA, reinterpret_cast<const unsigned char*>(a.data()) + word * sizeof wordA, sizeof wordA);
        std::memcpy(&wordB, reinterpret_cast<const unsigned char*>(b.data()) + word * sizeof wordB, sizeof wordB);
        difference[word] = wordA ^ wordB;
    }
    unsigned char bytes[sizeof a];
    std::memcpy(bytes, difference, sizeof bytes);
    std::uint16_t differ = 0;
    for (int colour = 0; colour < 16; ++colour)
        if ((bytes[colour * 3] | bytes[colour * 3 + 1] | bytes[colour * 3 + 2]) != 0) differ |= std::uint16_t(1u << colour);
    return differ;
}

// The colours that differ are found first, so that a row is read only as far
// as its first cell that shows one.
bool SameColoursShown(const Frame& a, const Frame& b) {
    if (SameBytes(a.rowColours, b.rowColours)) return true;
    for (int row = 0; row < kScreenRows; ++row) {
        if (SameRowColours(a.rowColours[row], b.rowColours[row])) continue;
        const std::uint16_t differ = ColoursThatDiffer(a.rowColours[row], b.rowColours[row]);
        if (differ != 0 && RowShowsAnyOf(a, row, differ)) return false;
    }
    return true;
}

}  // namespace

// Word by word: four cells to a word.
bool RowIsOneCell(const Frame& frame, int row) {
    static_assert(kScreenColumns * 2 % sizeof(std::uint64_t) == 0);
    const std::uint8_t* cells = frame.text.data() + row * kScreenColumns * 2;
    std::uint64_t first;
    std::memcpy(&first, cells, sizeof first);
    if ((first & 0xFFFF) != ((first >> 16) & 0xFFFF) || (first & 0xFFFFFFFF) != (first >> 32)) return false;
    for (std::size_t at = sizeof first; at < kScreenColumns * 2; at += sizeof first) {
        std::uint64_t next;
        std::memcpy(&next, cells + at, sizeof next);
        if (next != first) return false;
    }
    return true;
}

namespace {

// The blink bits of the attributes of `bytes` text bytes at once, a word of
// four cells at a time.
bool AnyBlinkBit(const std::uint8_t* text, std::size_t bytes) {
    std::uint64_t blinkBits = 0;
    for (std::size_t at = 0; at < bytes; at += sizeof blinkBits) {
        std::uint64_t word;
        std::memcpy(&word, text + at, sizeof word);
        blinkBits |= word;
    }
    // Attributes are the odd bytes: bit 7 of each is at bits 15, 31, 47 and 63
    // of a little-endian word, at 55, 39, 23 and 7 of a big-endian one.
    constexpr std::uint64_t kBlinkBits =
        std::endian::native == std::endian::little ? 0x8000800080008000ull : 0x0080008000800080ull;
    return (blinkBits & kBlinkBits) != 0;
}

}  // namespace

bool ShowsBlinkingText(const Frame& frame) {
    static_assert(kTextMemoryBytes % sizeof(std::uint64_t) == 0);
    return AnyBlinkBit(frame.text.data(), kTextMemoryBytes);
}

bool RowShowsBlinkingText(const Frame& frame, int row) {
    constexpr std::size_t kRowBytes = kScreenColumns * 2;
    static_assert(kRowBytes % sizeof(std::uint64_t) == 0);
    return AnyBlinkBit(frame.text.data() + std::size_t(row) * kRowBytes, kRowBytes);
}

bool LooksDifferent(const Frame& a, const Frame& b, CursorBlink cursor, ColourLines lines) {
    if (a.content == 0 || a.content != b.content) {
        if (!SameBytes(a.text, b.text) || a.cursorVisible != b.cursorVisible) return true;
        if (a.cursorVisible && (a.cursorColumn != b.cursorColumn || a.cursorRow != b.cursorRow ||
                                a.cursorShape != b.cursorShape))
            return true;
        if (!SameColoursShown(a, b)) return true;
        if (lines == ColourLines::Shown && a.colourChanges != b.colourChanges) return true;
    }
    if (cursor == CursorBlink::Drawn && a.cursorVisible &&
        BlinkHidden(a.number, kCursorBlinkFrames) != BlinkHidden(b.number, kCursorBlinkFrames))
        return true;
    return BlinkHidden(a.number) != BlinkHidden(b.number) && ShowsBlinkingText(a);
}

std::optional<std::uint64_t> NextBlinkChange(const Frame& frame, std::uint64_t number, CursorBlink cursor) {
    const int period = cursor == CursorBlink::Drawn && frame.cursorVisible ? kCursorBlinkFrames
                       : ShowsBlinkingText(frame)                          ? kBlinkFrames
                                                                           : 0;
    if (period == 0) return std::nullopt;
    return (number / std::uint64_t(period) + 1) * std::uint64_t(period);
}

}  // namespace pc
