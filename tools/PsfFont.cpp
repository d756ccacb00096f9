/*
 * Turns a PSF version 1 font into glyph rows and the code points that each glyph draws.
 * ReadFontFile unpacks the whole file into memory and passes it to ParseFont, which checks the
 * length before it copies the glyphs and goes on to the Unicode table only if the mode byte
 * announces one. GlyphOf then searches the lists built from that table.
 */
#include "tools/PsfFont.h"

#include <zlib.h>

#include <stdexcept>

namespace psf {

namespace {

constexpr std::uint8_t kMagic[2] = {0x36, 0x04};
constexpr std::size_t kHeaderBytes = 4;
constexpr char32_t kSequenceStart = 0xFFFE;
constexpr char32_t kGlyphEnd = 0xFFFF;

// Each glyph's entry is a run of 16-bit values, low byte first, closed by FFFFh: the bytes 41 00
// FF FF give the glyph the single code point 41h. From the first FFFEh to the end of the entry,
// values belong to sequences and are skipped.
std::vector<std::vector<char32_t>> ParseUnicodeTable(const std::vector<std::uint8_t>& bytes,
                                                     std::size_t offset, std::size_t glyphCount) {
    std::vector<std::vector<char32_t>> table(glyphCount);
    for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
        bool inSequence = false;
        for (;;) {
            // This also catches a table with fewer entries than there are glyphs.
            if (offset + 2 > bytes.size())
                throw std::runtime_error("the Unicode table ends inside the entry of glyph " +
                                         std::to_string(glyph));
            const char32_t value = char32_t(bytes[offset] | bytes[offset + 1] << 8);
            offset += 2;
            if (value == kGlyphEnd) break;
            if (value == kSequenceStart)
                inSequence = true;
            else if (!inSequence)
                table[glyph].push_back(value);
        }
    }
    return table;
}

}  // namespace

int Font::GlyphOf(char32_t codePoint) const {
    // A linear search in glyph order, so the lowest index wins when several glyphs draw the same
    // code point.
    for (std::size_t glyph = 0; glyph < codePoints.size(); ++glyph)
        for (char32_t point : codePoints[glyph])
            if (point == codePoint) return int(glyph);
    return -1;
}

Font ParseFont(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < kHeaderBytes || bytes[0] != kMagic[0] || bytes[1] != kMagic[1])
        throw std::runtime_error("not a PSF version 1 font (it does not start with 36h 04h)");
    const std::uint8_t mode = bytes[2];
    Font font;
    font.height = bytes[3];
    if (font.height == 0) throw std::runtime_error("the font's glyphs have no scan lines");
    const std::size_t glyphCount = (mode & kMode512Glyphs) ? 512 : 256;
    const std::size_t glyphBytes = glyphCount * std::size_t(font.height);
    // A font of 512 glyphs with 16 scan lines, for instance, needs 4 + 8192 bytes before any
    // table.
    if (bytes.size() < kHeaderBytes + glyphBytes)
        throw std::runtime_error("the font ends inside its glyphs");
    for (std::size_t glyph = 0; glyph < glyphCount; ++glyph) {
        const auto first = bytes.begin() + std::ptrdiff_t(kHeaderBytes + glyph * std::size_t(font.height));
        font.glyphs.emplace_back(first, first + font.height);
    }
    // Without a table each glyph still gets an empty list, so codePoints and glyphs have the same
    // length and GlyphOf answers -1 for everything.
    if (mode & kModeUnicodeTable)
        font.codePoints = ParseUnicodeTable(bytes, kHeaderBytes + glyphBytes, glyphCount);
    else
        font.codePoints.resize(glyphCount);
    return font;
}

Font ReadFontFile(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (!file) throw std::runtime_error("cannot open the font " + path);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + read);
    // The result is kept until the file is closed, because a gzFile does not close itself when an
    // exception passes.
    const bool failed = read < 0;
    gzclose(file);
    if (failed) throw std::runtime_error("cannot read the font " + path);
    // ParseFont knows only bytes, so the path is put in front of its message here.
    try {
        return ParseFont(bytes);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(path + ": " + error.what());
    }
}

}  // namespace psf
