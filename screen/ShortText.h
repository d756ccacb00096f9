/*
 * Holds a short text in a fixed array beside a one-byte length, so copying it allocates nothing.
 * Each operation that adds characters stops at kMaxLength, and readers go by length_, never by a
 * terminator.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A text of 0 to 255 single-byte (code page 437) characters that carries its own
// length. Whatever would make it longer than 255 is cut off.
class ShortText {
public:
    // The largest value length_ can hold; a higher limit would need a wider length.
    static constexpr std::size_t kMaxLength = 255;

    ShortText() = default;
    ShortText(std::string_view text) { Assign(text); }
    // Measures up to the first NUL, so the pointer must not be null.
    ShortText(const char* text) : ShortText(std::string_view(text)) {}
    ShortText(std::size_t count, std::uint8_t character) {
        length_ = std::uint8_t(count < kMaxLength ? count : kMaxLength);
        chars_.fill(0);
        for (std::size_t i = 0; i < length_; ++i) chars_[i] = character;
    }

    // Bytes past the new length keep their old values, which does no harm because comparison and
    // View stop at length_.
    void Assign(std::string_view text) {
        length_ = std::uint8_t(text.size() < kMaxLength ? text.size() : kMaxLength);
        for (std::size_t i = 0; i < length_; ++i) chars_[i] = std::uint8_t(text[i]);
    }

    std::size_t Length() const { return length_; }
    bool Empty() const { return length_ == 0; }

    // 0-based.
    std::uint8_t operator[](std::size_t index) const { return chars_[index]; }
    // Unchecked, and writing past the end does not lengthen the text.
    std::uint8_t& operator[](std::size_t index) { return chars_[index]; }

    // Appending to a full text loses the character.
    void Append(std::uint8_t character) {
        if (length_ < kMaxLength) chars_[length_++] = character;
    }
    void Append(const ShortText& text) {
        for (std::size_t i = 0; i < text.Length(); ++i) Append(text[i]);
    }
    // Inserting into a full text pushes its last character out.
    void Insert(std::size_t index, std::uint8_t character) {
        // An index past the end appends. Inserting 'b' at 1 in "ac" grows the length to 3, moves
        // 'c' to 2 and fills 1; going from the end down keeps characters from being overwritten
        // before they move.
        if (index > length_) index = length_;
        if (length_ < kMaxLength) ++length_;
        for (std::size_t i = length_ - 1; i > index; --i) chars_[i] = chars_[i - 1];
        // Fails only when appending to a full text, where the new character is lost.
        if (index < length_) chars_[index] = character;
    }
    void Erase(std::size_t index) {
        if (index >= length_) return;
        for (std::size_t i = index; i + 1 < length_; ++i) chars_[i] = chars_[i + 1];
        --length_;
    }

    // Borrows the characters: the view must not outlive this object, and it has no terminator.
    std::string_view View() const {
        return {reinterpret_cast<const char*>(chars_.data()), length_};
    }
    std::string Str() const { return std::string(View()); }

    const std::uint8_t* begin() const { return chars_.data(); }
    const std::uint8_t* end() const { return chars_.data() + length_; }

    friend bool operator==(const ShortText& a, const ShortText& b) { return a.View() == b.View(); }

private:
    std::uint8_t length_ = 0;
    std::array<std::uint8_t, kMaxLength> chars_{};
};

// The left text is kept whole: 200 and 100 characters give all of the first and 55 of the second.
inline ShortText operator+(ShortText a, const ShortText& b) {
    a.Append(b);
    return a;
}
