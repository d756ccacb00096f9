// Crunches the logo's picture (content/logo.txt) into the image the program
// decodes at start-up, written out as a C++ source.
//
//   crunch_logo <picture> <generated source>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "screen/CrunchCodes.h"
#include "tools/LogoSource.h"

namespace {

using namespace crunch;

// Runs pay off from 3 blanks (2 bytes) and from 4 other cells (3 bytes).
constexpr int kShortestBlankRun = 3;
constexpr int kShortestCharacterRun = 4;

// Writes the byte stream while keeping track, in attribute_, of the colours a decoder would hold
// at the same point; a colour code is written only where they must change. Both members carry over
// between calls, so each picture needs a Cruncher of its own.
class Cruncher {
public:
    std::vector<std::uint8_t> Crunch(const logo::Picture& picture) {
        SetColoursFirst(picture);
        for (std::size_t r = 0; r < picture.rows.size(); ++r) {
            // The code stands between rows, not after the last one. A row of blanks adds nothing
            // else to the image.
            if (r > 0) bytes_.push_back(kNewRow);
            CrunchRow(picture.rows[r]);
        }
        return bytes_;
    }

private:
    // The image states its colours before its first cell rather than lean on
    // the decoder's starting attribute.
    void SetColoursFirst(const logo::Picture& picture) {
        // The first cell that is not blank decides: attribute 1Fh gives the byte 0Fh, then
        // kFirstBackground + 1. Bit 7 is dropped. A picture of blanks alone gets no colours.
        for (const logo::Row& row : picture.rows)
            for (const logo::Cell& cell : row)
                if (!cell.Blank()) {
                    bytes_.push_back(cell.attribute & 0x0F);
                    bytes_.push_back(std::uint8_t(kFirstBackground + ((cell.attribute >> 4) & 7)));
                    attribute_ = cell.attribute & 0x7F;
                    return;
                }
    }

    // Splits the row into the longest runs of equal cells, from left to right, up to its last cell
    // that is not blank.
    void CrunchRow(const logo::Row& row) {
        int end = logo::kColumns;  // trailing blanks are left to the cleared screen
        while (end > 0 && row[std::size_t(end - 1)].Blank()) --end;
        for (int column = 0; column < end;) {
            const logo::Cell& cell = row[std::size_t(column)];
            int count = 1;
            while (column + count < end && Same(row[std::size_t(column + count)], cell)) ++count;
            if (cell.Blank())
                Blanks(count);
            else
                Cells(cell, count);
            column += count;
        }
    }

    // Blanks match whatever their attributes, so a difference in colour does not split a run of
    // them.
    static bool Same(const logo::Cell& a, const logo::Cell& b) {
        return a.character == b.character && (a.Blank() || a.attribute == b.attribute);
    }

    // A blank needs only a black background; its foreground is whatever is current.
    void Blanks(int count) {
        // Passing on the current foreground saves a byte: from 1Fh to 0Fh only the background code
        // is written.
        if ((attribute_ & 0x70) != 0) SetAttribute(attribute_ & 0x0F);
        if (count >= kShortestBlankRun) {
            bytes_.push_back(kBlankRun);
            // Lengths are stored less one, so a run of 5 is written as 4. A run never exceeds the
            // 80 columns, so it fits the byte.
            bytes_.push_back(std::uint8_t(count - 1));
        } else {
            bytes_.insert(bytes_.end(), std::size_t(count), ' ');
        }
    }

    void Cells(const logo::Cell& cell, int count) {
        SetAttribute(cell.attribute);
        // Characters below kFirstLiteral cannot stand as plain bytes, where they would be taken
        // for codes; the colours 0 to 15, for one, are written bare. Even a single such cell
        // becomes a run of three bytes: the code, 0 and the character.
        if (count >= kShortestCharacterRun || cell.character < kFirstLiteral) {
            bytes_.push_back(kCharacterRun);
            bytes_.push_back(std::uint8_t(count - 1));
            bytes_.push_back(cell.character);
        } else {
            bytes_.insert(bytes_.end(), std::size_t(count), cell.character);
        }
    }

    // Foreground and background are compared separately: going from 1Fh to 1Eh writes the one byte
    // 0Eh, going from 1Fh to 2Eh writes two.
    void SetAttribute(std::uint8_t wanted) {
        if ((wanted & 0x0F) != (attribute_ & 0x0F)) bytes_.push_back(wanted & 0x0F);
        if ((wanted & 0x70) != (attribute_ & 0x70))
            bytes_.push_back(std::uint8_t(kFirstBackground + ((wanted >> 4) & 7)));
        attribute_ = wanted & 0x7F;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint8_t attribute_ = 0;
};

// Puts twelve bytes on a line. The comma after the last one is legal in C++, and the generated
// static_assert ties the stated length to the array.
std::string SourceText(const std::vector<std::uint8_t>& image) {
    std::string text =
        "// Made by crunch_logo from content/logo.txt at build time; edit the picture.\n"
        "#include \"content/LogoImage.h\"\n\n"
        "const std::uint8_t LogoImage[] = {";
    char hex[8];
    for (std::size_t i = 0; i < image.size(); ++i) {
        std::snprintf(hex, sizeof hex, "0x%02X,", image[i]);
        text += (i % 12 == 0 ? "\n   " : "") + std::string(" ") + hex;
    }
    text += "\n};\n\nconst std::uint16_t LogoImageLength = " + std::to_string(image.size()) +
            ";\nstatic_assert(sizeof LogoImage == " + std::to_string(image.size()) + ");\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: crunch_logo <picture> <generated source>\n");
        return 2;
    }
    try {
        const logo::Picture picture = logo::ParseLogoSource(logo::ReadTextFile(argv[1]));
        // The image is complete before the output is opened, so a faulty picture leaves an
        // existing file as it was.
        const std::vector<std::uint8_t> image = Cruncher().Crunch(picture);
        // The generated length is a std::uint16_t, which holds no more than this.
        if (image.size() > 0xFFFF) throw std::runtime_error("the image is over 65535 bytes");
        std::ofstream out(argv[2], std::ios::binary);
        out << SourceText(image);
        // A stream keeps its errors to itself; this one test reports a failed open as well as a
        // failed write.
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "crunch_logo: %s\n", error.what());
        return 1;
    }
    return 0;
}
