#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Strict UTF-8 (RFC 3629): overlong forms, surrogates, codes past U+10FFFF,
// stray continuation bytes and sequences cut short give no character. Every
// host reads typed text through this one decoder, so that the same bytes give
// the same keys everywhere.
namespace text {

struct Utf8Step {
    enum class Kind : std::uint8_t {
        Character,   // `point`, in `length` bytes
        Broken,      // `length` bytes that are no character: drop them, read on after them
        Incomplete,  // every byte so far fits, and the character needs more
    };
    Kind kind;
    std::size_t length;
    char32_t point = 0;
};

// Reads what starts `bytes` (which is not empty). A broken sequence ends
// before the first byte that cannot go on with it, which starts afresh: "\xC3"
// then "A" is a broken byte and an 'A'.
Utf8Step ReadUtf8(std::string_view bytes);

// Whether a byte can start a character: ASCII or a lead byte that some
// well-formed sequence has.
bool StartsUtf8Character(std::uint8_t byte);

// The characters of a whole text, in order; what is broken, a sequence cut
// short at the end included, gives none.
std::vector<char32_t> DecodeUtf8(std::string_view text);

}  // namespace text
