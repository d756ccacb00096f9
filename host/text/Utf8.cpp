#include "host/text/Utf8.h"

namespace text {

namespace {

// A lead byte's sequence: its length, the bits it gives, and the range its
// second byte must be in. The ranges shut out overlong forms (E0, F0),
// surrogates (ED) and codes past U+10FFFF (F4), after the Unicode standard's
// table of well-formed byte sequences.
struct Lead {
    std::size_t length = 0;  // 0: no lead byte
    char32_t bits = 0;
    std::uint8_t secondLow = 0x80, secondHigh = 0xBF;
};

constexpr Lead LeadOf(std::uint8_t byte) {
    if (byte < 0x80) return {1, byte};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, char32_t(byte & 0x1F)};
    if (byte == 0xE0) return {3, 0, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x0D, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, char32_t(byte & 0x0F)};
    if (byte == 0xF0) return {4, 0, 0x90, 0xBF};
    if (byte == 0xF4) return {4, 0x04, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, char32_t(byte & 0x07)};
    return {};  // a continuation byte, C0, C1, F5 to FF
}

}  // namespace

bool StartsUtf8Character(std::uint8_t byte) { return LeadOf(byte).length != 0; }

Utf8Step ReadUtf8(std::string_view bytes) {
    const Lead lead = LeadOf(static_cast<std::uint8_t>(bytes[0]));
    if (lead.length == 0) return {Utf8Step::Kind::Broken, 1};
    char32_t point = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        if (i == bytes.size()) return {Utf8Step::Kind::Incomplete, i};
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        const bool fits = i == 1 ? next >= lead.secondLow && next <= lead.secondHigh : (next & 0xC0) == 0x80;
        if (!fits) return {Utf8Step::Kind::Broken, i};
        point = point << 6 | (next & 0x3F);
    }
    return {Utf8Step::Kind::Character, lead.length, point};
}

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    while (!text.empty()) {
        const Utf8Step step = ReadUtf8(text);
        if (step.kind == Utf8Step::Kind::Character) points.push_back(step.point);
        text.remove_prefix(step.length);
    }
    return points;
}

}  // namespace text
