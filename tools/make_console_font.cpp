// Turns the 8x16 console font into the glyph table the picture is drawn with,
// written out as a C++ source, so that the program needs no font file to run.
//
//   make_console_font <font.psf or font.psf.gz> <generated source>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "host/pixels/ConsoleFont.h"
#include "tools/PsfFont.h"

namespace {

// The font's first 256 glyphs are taken in their order, which for the VGA's
// own font is code page 437's; a test checks that through the Unicode table.
void CheckFont(const psf::Font& font) {
    if (font.height != pixels::kGlyphRows)
        throw std::runtime_error("its glyphs are " + std::to_string(font.height) + " scan lines high, not " +
                                 std::to_string(pixels::kGlyphRows));
    if (font.glyphs.size() < pixels::kGlyphCount) throw std::runtime_error("it has fewer than 256 glyphs");
}

std::string SourceText(const psf::Font& font, const std::string& fontName) {
    std::string text = "// Made by make_console_font from " + fontName +
                       " at build time.\n"
                       "#include \"host/pixels/ConsoleFont.h\"\n\n"
                       "namespace pixels {\n\n"
                       "const std::array<Glyph, kGlyphCount> kConsoleFont = {{\n";
    char hex[8];
    for (int code = 0; code < pixels::kGlyphCount; ++code) {
        text += "    {{";
        for (int row = 0; row < pixels::kGlyphRows; ++row) {
            std::snprintf(hex, sizeof hex, "0x%02X", font.glyphs[std::size_t(code)][std::size_t(row)]);
            text += (row ? ", " : "") + std::string(hex);
        }
        std::snprintf(hex, sizeof hex, "%02X", code);
        text += "}},  // " + std::string(hex) + "\n";
    }
    text += "}};\n\n}  // namespace pixels\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_console_font <font.psf or font.psf.gz> <generated source>\n");
        return 2;
    }
    try {
        const psf::Font font = psf::ReadFontFile(argv[1]);
        try {
            CheckFont(font);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(argv[1]) + ": " + error.what());
        }
        std::ofstream out(argv[2], std::ios::binary);
        out << SourceText(font, std::filesystem::path(argv[1]).filename().string());
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_console_font: %s\n", error.what());
        return 1;
    }
    return 0;
}
