/*
 * Checks that a frame survives encoding and decoding, that its bytes lie where the format puts
 * them, and that a record of the wrong length or change count throws. All three tests share
 * FullFrame, whose values make a lost, swapped or sign-damaged byte show.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "tools/FrameRecord.h"

namespace {

// Every field away from its default, and values that need all their bytes.
pc::Frame FullFrame() {
    pc::Frame frame;
    frame.number = 0x0123456789ABCDEFull;
    frame.time = -0x0102030405060708ll;
    // The cast keeps the low eight bits: cell 7 gives 270, stored as 14. As 37 is odd, 256
    // neighbouring cells all differ.
    for (std::size_t i = 0; i < frame.text.size(); ++i) frame.text[i] = std::uint8_t(i * 37 + 11);
    frame.cursorColumn = 79;
    frame.cursorRow = -1;
    frame.cursorShape = 0x2607;
    frame.cursorVisible = false;
    for (std::size_t row = 0; row < frame.rowColours.size(); ++row)
        for (std::size_t c = 0; c < 16; ++c)
            frame.rowColours[row][c] = {std::uint8_t(row), std::uint8_t(c), std::uint8_t(row * c)};
    frame.colourChanges = {{1, 0, {255, 254, 253}}, {399, 15, {1, 2, 3}}, {70000, 7, {0, 0, 0}}};
    return frame;
}

void ExpectSame(const pc::Frame& a, const pc::Frame& b) {
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.cursorColumn, b.cursorColumn);
    EXPECT_EQ(a.cursorRow, b.cursorRow);
    EXPECT_EQ(a.cursorShape, b.cursorShape);
    EXPECT_EQ(a.cursorVisible, b.cursorVisible);
    EXPECT_EQ(a.rowColours, b.rowColours);
    EXPECT_EQ(a.colourChanges, b.colourChanges);
}

}  // namespace

TEST(FrameRecord, GivesBackTheFrameItWasMadeOf) {
    std::vector<std::uint8_t> bytes = {1, 2, 3};  // whatever was there before goes
    // The second, shorter frame goes into the same vector, so leftovers of the first would make
    // decoding throw.
    for (const pc::Frame& frame : {FullFrame(), pc::Frame{}}) {
        frame_record::EncodeFrame(frame, bytes);
        ExpectSame(frame_record::DecodeFrame(bytes), frame);
    }
}

TEST(FrameRecord, IsLittleEndianInTheOrderOfTheFields) {
    std::vector<std::uint8_t> bytes;
    frame_record::EncodeFrame(FullFrame(), bytes);
    const std::vector<std::uint8_t> number(bytes.begin(), bytes.begin() + 8);
    EXPECT_EQ(number, (std::vector<std::uint8_t>{0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
    EXPECT_EQ(bytes[16], FullFrame().text[0]) << "the text follows the number and the time";
    // The sum is 5255 bytes.
    EXPECT_EQ(bytes.size(), 16 + 4000 + 4 + 4 + 2 + 1 + 25 * 16 * 3 + 4 + 3 * 8u);
}

TEST(FrameRecord, RefusesWhatIsNoWholeFrame) {
    std::vector<std::uint8_t> bytes;
    frame_record::EncodeFrame(FullFrame(), bytes);
    // `cut` lacks the last change's blue. In `counted`, byte 5227 is the low byte of the count, so
    // the decoder looks for a fourth change and runs out.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1), longer = bytes, counted = bytes;
    longer.push_back(0);
    // The change count, just before the three changes: one more than there are.
    counted[bytes.size() - 3 * 8 - 4] = 4;
    for (const auto& wrong : {cut, longer, counted, std::vector<std::uint8_t>{}})
        EXPECT_THROW(frame_record::DecodeFrame(wrong), std::runtime_error) << wrong.size() << " bytes";
}
