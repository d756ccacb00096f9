/*
 * Turns a pc::Frame into bytes and back. Writer and Reader handle each value at the width of its
 * type, with no tags or padding, so EncodeFrame and DecodeFrame must go through the same fields in
 * the same order and widths; a change to one needs its match in the other. Reader checks what is
 * left before each value and once more at the end, so only a record of exactly the right length is
 * accepted.
 */
#include "tools/FrameRecord.h"

#include <stdexcept>
#include <string>

namespace frame_record {

namespace {

class Writer {
public:
    // Clearing keeps the vector's capacity, so a caller encoding many frames into one vector saves
    // allocations.
    explicit Writer(std::vector<std::uint8_t>& bytes) : bytes_(bytes) { bytes_.clear(); }

    // The argument's type alone decides how many bytes are written, lowest first. Widening to 64
    // bits keeps the low bytes of a negative value: an int32_t of -1 becomes four 0xFF bytes.
    template <class Integer>
    void Put(Integer value) {
        for (std::size_t i = 0; i < sizeof value; ++i)
            bytes_.push_back(std::uint8_t(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
    void Put(const pc::Rgb& colour) {
        for (std::uint8_t component : {colour.red, colour.green, colour.blue}) Put(component);
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    template <class Integer>
    Integer Take() {
        // Checked before at_ moves, so a short record throws instead of reading past the end.
        Need(sizeof(Integer));
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < sizeof(Integer); ++i) value |= std::uint64_t(bytes_[at_++]) << (8 * i);
        return static_cast<Integer>(value);
    }
    pc::Rgb TakeRgb() {
        pc::Rgb colour;
        colour.red = Take<std::uint8_t>();
        colour.green = Take<std::uint8_t>();
        colour.blue = Take<std::uint8_t>();
        return colour;
    }
    void Finish() const {
        if (at_ != bytes_.size())
            throw std::runtime_error("a frame record with " + std::to_string(bytes_.size() - at_) +
                                     " bytes too many");
    }

private:
    void Need(std::size_t count) const {
        // at_ never passes the size, so this subtraction cannot wrap; adding count to at_ is
        // avoided.
        if (bytes_.size() - at_ < count)
            throw std::runtime_error("a frame record cut short at byte " + std::to_string(bytes_.size()));
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// More colour changes than this would be one for every scan line and colour.
constexpr std::uint32_t kMostColourChanges = pc::kVisibleLines * 16;

}  // namespace

void EncodeFrame(const pc::Frame& frame, std::vector<std::uint8_t>& bytes) {
    Writer out(bytes);
    out.Put(frame.number);
    out.Put(frame.time);
    for (std::uint8_t byte : frame.text) out.Put(byte);
    // The cast pins the field to four bytes, which DecodeFrame reads back as int32_t.
    out.Put(std::int32_t(frame.cursorColumn));
    out.Put(std::int32_t(frame.cursorRow));
    out.Put(frame.cursorShape);
    out.Put(std::uint8_t(frame.cursorVisible));
    for (const auto& row : frame.rowColours)
        for (const pc::Rgb& colour : row) out.Put(colour);
    out.Put(std::uint32_t(frame.colourChanges.size()));
    for (const pc::ColourChange& change : frame.colourChanges) {
        out.Put(std::int32_t(change.line));
        out.Put(change.colour);
        out.Put(change.rgb);
    }
}

pc::Frame DecodeFrame(std::span<const std::uint8_t> bytes) {
    Reader in(bytes);
    pc::Frame frame;
    frame.number = in.Take<std::uint64_t>();
    frame.time = in.Take<pc::Ticks>();
    for (std::uint8_t& byte : frame.text) byte = in.Take<std::uint8_t>();
    frame.cursorColumn = in.Take<std::int32_t>();
    frame.cursorRow = in.Take<std::int32_t>();
    frame.cursorShape = in.Take<std::uint16_t>();
    frame.cursorVisible = in.Take<std::uint8_t>() != 0;
    for (auto& row : frame.rowColours)
        for (pc::Rgb& colour : row) colour = in.TakeRgb();
    const auto changes = in.Take<std::uint32_t>();
    // Refuses an absurd count such as 0xFFFFFFFF before any change is read or stored.
    if (changes > kMostColourChanges)
        throw std::runtime_error("a frame record with " + std::to_string(changes) + " colour changes");
    for (std::uint32_t i = 0; i < changes; ++i) {
        pc::ColourChange change;
        change.line = in.Take<std::int32_t>();
        change.colour = in.Take<std::uint8_t>();
        change.rgb = in.TakeRgb();
        frame.colourChanges.push_back(change);
    }
    in.Finish();
    return frame;
}

}  // namespace frame_record
