/*
 * Parses a text drawing of a logo into cells, each a code page 437 character with a colour
 * attribute. ParseLogoSource first sorts the lines into a [picture] and a [colours] block, then
 * decodes both row by row and pairs them by position: the letter at the same row and column
 * colours the drawn character. Whatever does not fit goes to Fail, which throws, so no partial
 * Picture is returned. The blocks hold views into the caller's text, which must stay alive during
 * the parse.
 */
#include "tools/LogoSource.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace logo {
namespace {

struct Glyph {
    char32_t unicode;
    std::uint8_t cp437;
};

// Besides printable ASCII, only these characters may appear in the picture.
constexpr Glyph kGlyphs[] = {
    {U'\u2588', 0xDB},  // full block
    {U'\u2584', 0xDC},  // lower half block
    {U'\u2580', 0xDF},  // upper half block
    {U'\u258C', 0xDD},  // left half block
    {U'\u2590', 0xDE},  // right half block
    {U'\u2591', 0xB0},  // light shade
    {U'\u2592', 0xB1},  // medium shade
    {U'\u2593', 0xB2},  // dark shade
};

struct Colour {
    char letter;
    std::uint8_t attribute;
};

// The low four bits are the foreground and the high ones the background: in 0x38, 8 is dark grey
// and 3 is cyan.
constexpr Colour kColours[] = {
    {'W', 0x0F},  // white on black
    {'g', 0x08},  // dark grey on black
    {'r', 0x04},  // red on black
    {'c', 0x38},  // dark grey on cyan
};

// Lines and columns count from 1; column 0 means the whole line is at fault and is left out of the
// message.
[[noreturn]] void Fail(int line, int column, const std::string& what) {
    throw std::runtime_error("logo source, line " + std::to_string(line) +
                             (column > 0 ? ", column " + std::to_string(column) : "") + ": " +
                             what);
}

// UTF-8, as editors write it; anything malformed is reported, not guessed at.
std::vector<char32_t> DecodeUtf8(std::string_view text, int line) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = std::uint8_t(text[i]);
        // The number of continuation bytes the lead byte announces; -1 for a byte that cannot
        // lead, such as 0x80.
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                          : (lead & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + std::size_t(extra) >= text.size())
            Fail(line, int(out.size()) + 1, "not UTF-8");
        // The mask drops the lead's length bits: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. For E2 96 88 the code goes 0x2, 0x96, 0x2588, the full block.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = std::uint8_t(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80) Fail(line, int(out.size()) + 1, "not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += std::size_t(extra) + 1;
    }
    return out;
}

std::uint8_t PictureCharacter(char32_t code, int line, int column) {
    if (code >= 0x20 && code < 0x7F) return std::uint8_t(code);
    for (const Glyph& glyph : kGlyphs)
        if (glyph.unicode == code) return glyph.cp437;
    Fail(line, column, "a character the logo cannot draw");
}

std::uint8_t ColourAttribute(char32_t letter, int line, int column) {
    for (const Colour& colour : kColours)
        if (char32_t(colour.letter) == letter) return colour.attribute;
    Fail(line, column, "not a colour letter");
}

struct Block {
    // 0 until the block's heading is seen; afterwards the line number of its first row, which
    // turns a row index back into a file line.
    int firstLine = 0;
    std::vector<std::string_view> lines;
};

}  // namespace

Picture ParseLogoSource(std::string_view text) {
    Block picture, colours;
    Block* current = nullptr;
    int lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        // Files with CRLF line ends parse the same way.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        ++lineNumber;

        if (line == "[picture]" || line == "[colours]") {
            Block& block = line == "[picture]" ? picture : colours;
            if (block.firstLine != 0) Fail(lineNumber, 0, "a second " + std::string(line));
            if (&block == &colours && picture.firstLine == 0)
                Fail(lineNumber, 0, "[colours] before [picture]");
            block.firstLine = lineNumber + 1;
            current = &block;
        } else if (current != nullptr) {
            // Inside a block every line is a row, even an empty one or one starting with #;
            // comments work only before [picture].
            current->lines.push_back(line);
        } else if (!line.empty() && line.front() != '#') {
            Fail(lineNumber, 0, "text before [picture]; comments start with #");
        }
    }
    if (picture.firstLine == 0) Fail(lineNumber, 0, "no [picture]");
    if (colours.firstLine == 0) Fail(lineNumber, 0, "no [colours]");

    // Empty lines at the end of a block are the file's, not rows of the picture.
    for (Block* block : {&picture, &colours})
        while (!block->lines.empty() && block->lines.back().find_first_not_of(' ') == std::string_view::npos)
            block->lines.pop_back();
    if (picture.lines.size() > std::size_t(kMaxRows))
        Fail(picture.firstLine + kMaxRows, 0, "the picture has more than 23 rows");
    // Fewer colour rows are accepted here, since a missing one reads as empty below; it fails only
    // if its picture row has something drawn.
    if (colours.lines.size() > picture.lines.size())
        Fail(colours.firstLine + int(picture.lines.size()), 0, "colours below the picture");

    Picture result;
    result.rows.resize(picture.lines.size());
    for (std::size_t r = 0; r < picture.lines.size(); ++r) {
        const int pictureLine = picture.firstLine + int(r);
        const int colourLine = colours.firstLine + int(r);
        const std::vector<char32_t> drawn = DecodeUtf8(picture.lines[r], pictureLine);
        const std::vector<char32_t> painted =
            r < colours.lines.size() ? DecodeUtf8(colours.lines[r], colourLine) : std::vector<char32_t>{};
        // Checked before c is used to index the row's cells.
        if (drawn.size() > std::size_t(kColumns)) Fail(pictureLine, kColumns + 1, "past column 80");
        // This loop finds colours without a character, the next one characters without a colour;
        // together they make both blocks cover the same cells.
        for (std::size_t c = 0; c < painted.size(); ++c)
            if (painted[c] != U' ' && (c >= drawn.size() || drawn[c] == U' '))
                Fail(colourLine, int(c) + 1, "a colour under a blank cell");
        for (std::size_t c = 0; c < drawn.size(); ++c) {
            const int column = int(c) + 1;
            Cell& cell = result.rows[r][c];
            cell.character = PictureCharacter(drawn[c], pictureLine, column);
            // A blank cell needs no letter and keeps the attribute it started with.
            if (cell.Blank()) continue;
            if (c >= painted.size() || painted[c] == U' ')
                Fail(colourLine, column, "no colour under a drawn cell");
            cell.attribute = ColourAttribute(painted[c], colourLine, column);
        }
    }
    return result;
}

std::string ReadTextFile(const std::string& path) {
    // Binary mode leaves the bytes as they are; ParseLogoSource deals with carriage returns
    // itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace logo
