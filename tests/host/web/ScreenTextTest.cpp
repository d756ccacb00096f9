/*
 * Fills frames by hand and checks the text made of them. CharactersOf takes a frame's characters
 * without their attributes, and ScreenTextUtf8 turns those into UTF-8 rows parted by line ends.
 * The first test reads that text row by row; the second compares the characters alone, where a new
 * colour must count as no change.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/web/ScreenText.h"

namespace {

// A cell is two bytes, character then attribute: row 12, column 70 is cell 1030, so its character
// goes to byte 2060. Bytes past column 79 run on into the next row.
void Put(pc::Frame& frame, int row, int column, std::string_view bytes, std::uint8_t attribute) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::size_t cell = std::size_t(row * pc::kScreenColumns + column) + i;
        frame.text[cell * 2] = std::uint8_t(bytes[i]);
        frame.text[cell * 2 + 1] = attribute;
    }
}

// A line end after the last row would add an empty one, so the count of 25 below also shows that
// none follows it.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows(1);
    for (char c : text)
        if (c == '\n')
            rows.emplace_back();
        else
            rows.back() += c;
    return rows;
}

}  // namespace

TEST(ScreenText, IsTheRowsCharactersAsTheirGlyphsWithoutAttributes) {
    pc::Frame frame;
    Put(frame, 0, 0, std::string(80, ' '), 0x07);
    Put(frame, 0, 0, "\xC9\xCD\xBB", 0x1F);                 // a box's corner and edge
    Put(frame, 12, 70, "Sysop \x82\x01", 0x8E);             // a blinking word, é and the smiling face
    Put(frame, 24, 79, "\xFF", 0x70);                       // the last cell: the blank that is no space
    const std::vector<std::string> rows = Rows(web::ScreenTextUtf8(web::CharactersOf(frame)));

    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], "\u2554\u2550\u2557" + std::string(77, ' '));
    // Text memory of 0 shows as a blank, as on the screen.
    EXPECT_EQ(rows[12], std::string(70, ' ') + "Sysop \u00E9\u263A" + std::string(2, ' '));
    EXPECT_EQ(rows[24], std::string(79, ' ') + "\u00A0");
}

TEST(ScreenText, ChangesWithTheCharactersOnly) {
    pc::Frame frame, recoloured, retyped;
    Put(frame, 3, 5, "Jo Doe", 0x3B);
    recoloured = retyped = frame;
    Put(recoloured, 3, 5, "Jo Doe", 0x4F);
    Put(retyped, 3, 5, "Jo Doh", 0x3B);
    EXPECT_EQ(web::CharactersOf(recoloured), web::CharactersOf(frame));
    EXPECT_NE(web::CharactersOf(retyped), web::CharactersOf(frame));
}
