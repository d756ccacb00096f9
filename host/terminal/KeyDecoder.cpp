#include "host/terminal/KeyDecoder.h"

#include <algorithm>
#include <array>

#include "host/terminal/KeyTables.h"
#include "pc/KeyboardLayout.h"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool InRange(char c, int low, int high) {
    const int value = static_cast<unsigned char>(c);
    return value >= low && value <= high;
}

// Parameters of a control sequence: numbers between ';', sub-parameters after
// ':' ignored, a missing number read as 0.
struct Parameters {
    std::array<int, 4> values{};
    int count = 0;

    int operator[](int index) const { return index < count ? values[index] : 0; }

    static Parameters Parse(std::string_view text) {
        Parameters parameters;
        if (text.empty()) return parameters;
        parameters.count = 1;
        bool inSubParameter = false;
        for (char c : text) {
            if (c == ';') {
                if (parameters.count == int(parameters.values.size())) break;
                ++parameters.count;
                inSubParameter = false;
            } else if (c == ':') {
                inSubParameter = true;
            } else if (c >= '0' && c <= '9' && !inSubParameter) {
                int& value = parameters.values[parameters.count - 1];
                if (value < 100000) value = value * 10 + (c - '0');
            }
        }
        return parameters;
    }
};

using pc::AltScanCodeOf;
using pc::Modifiers;
using pc::TypedCp437;

// xterm's form: 1 + Shift + 2 Alt + 4 Ctrl (+ 8 Meta, taken as Alt).
Modifiers ModifiersFromParameter(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {(bits & 1) != 0, (bits & 4) != 0, (bits & 10) != 0};
}

pc::KeyValue KeyWith(EditingKey key, Modifiers modifiers) { return pc::EditingKeyValue(key, modifiers); }

EditingKey FunctionKey(int index) { return EditingKey(int(EditingKey::F1) + index); }

// Longer than a decoder keeps, counting the ESC of an rxvt Alt before it: no
// key, so that it is none whether it came in one read or many.
bool TooLong(std::size_t length, bool alt) {
    return length + (alt ? 1 : 0) > KeyDecoder::kSequenceLengthLimit;
}

std::optional<pc::KeyValue> KittyKey(int code) {
    switch (code) {
        case 27: return pc::key::Escape;
        case 13: return pc::key::Enter;
        case 9: return pc::key::Tab;
        case 127: return pc::key::Backspace;
        default: return std::nullopt;
    }
}

}  // namespace

// The grammar of the sequences that can run long, one byte at a time, so that
// a sequence let go for its length is followed to the very end it would have
// had if kept whole. A control sequence runs to its final byte, as ECMA-48 has
// it, even with a parameter byte after an intermediate; a byte that belongs to
// no control sequence (a control character, DEL, a byte above 0x7E) breaks it
// off and is decoded on its own.
struct KeyDecoder::Framing {
    bool ended = false;
    bool withFinal = false;  // ended by its final byte, not broken off
    std::size_t length = 0;  // if ended, its length; if not, how far it was followed
};

KeyDecoder::Framing KeyDecoder::FrameSequence(Phase& phase, std::string_view in, std::size_t from) {
    enum class Step { More, Final, BrokenOff };
    const auto step = [&phase](char c) {
        if (phase == Phase::SingleShift) {
            if (InRange(c, '0', '9') || c == ';') return Step::More;
            return InRange(c, 0x40, 0x7E) ? Step::Final : Step::BrokenOff;
        }
        const bool parameter = InRange(c, 0x30, 0x3F), intermediate = InRange(c, 0x20, 0x2F);
        if (phase == Phase::ControlStart)
            phase = InRange(c, 0x3C, 0x3F) ? Phase::PrivateParameters : Phase::Parameters;
        if (phase == Phase::Parameters && c == '$') return Step::Final;  // rxvt's Shift suffix
        if (phase == Phase::Parameters || phase == Phase::PrivateParameters) {
            if (intermediate) phase = Phase::Intermediates;
        } else if (phase == Phase::Intermediates && parameter) {
            phase = Phase::Malformed;
        }
        if (parameter || intermediate) return Step::More;
        return InRange(c, 0x40, 0x7E) ? Step::Final : Step::BrokenOff;
    };

    for (std::size_t i = from; i < in.size(); ++i) {
        if (phase == Phase::String) {
            if (in[i] == '\a') return {true, true, i + 1};
            if (in[i] != kEsc) continue;
            if (i + 1 == in.size()) return {false, false, i};  // ST, or the start of what follows
            return in[i + 1] == '\\' ? Framing{true, true, i + 2} : Framing{true, false, i};
        }
        const Step next = step(in[i]);
        if (next == Step::Final) return {true, true, i + 1};
        if (next == Step::BrokenOff) return {true, false, i};
    }
    return {false, false, in.size()};
}

void KeyDecoder::Feed(std::string_view bytes, Instant now) {
    if (bytes.empty()) return;
    Expire(now);
    if (pending_.empty()) pendingSince_ = now;
    pending_.append(bytes);
    Decode(now, false);
}

void KeyDecoder::Expire(Instant now) {
    if (!deadline_ || now < *deadline_) return;
    Decode(now, true);
    skipping_.reset();
    inPaste_ = false;
    deadline_.reset();
}

std::vector<pc::KeyEvent> KeyDecoder::TakeKeys() {
    std::vector<pc::KeyEvent> keys;
    keys.swap(keys_);
    return keys;
}

void KeyDecoder::Decode(Instant now, bool resolveOpen) {
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        if (skipping_) {
            at += SkipRest(rest, resolveOpen);
            if (skipping_) break;  // its end is still to come
            continue;
        }
        const std::size_t used = DecodeOne(rest, resolveOpen);
        if (used == 0) break;
        at += used;
    }
    if (at > 0) {
        pending_.erase(0, at);
        pendingSince_ = now;
    }
    if (!skipping_ && !pending_.empty() &&
        (pending_.size() > kSequenceLengthLimit || now - pendingSince_ > kSequenceTimeLimit))
        StartSkipping();
    deadline_.reset();
    if (!pending_.empty() || skipping_ || inPaste_) deadline_ = now + escapeWindow_;
}

// A runaway or trickling sequence: let go of what came of it, and follow the
// rest of it to its end as it comes. Only the kinds that can run long are let
// go; the others end within a few bytes, or at the window.
void KeyDecoder::StartSkipping() {
    if (inPaste_ || pending_.size() < 3) return;
    const std::size_t kind = pending_[1] == kEsc ? 2 : 1;
    Phase phase;
    switch (pending_[kind]) {
        case '[':
            if (pending_.size() > kind + 1 && (pending_[kind + 1] == '[' || pending_[kind + 1] == 'M'))
                return;
            phase = Phase::ControlStart;
            break;
        case 'O': phase = Phase::SingleShift; break;
        case ']':
        case 'P':
        case '_':
        case '^':
            if (kind == 2) return;
            phase = Phase::String;
            break;
        default: return;
    }
    const Framing framing = FrameSequence(phase, pending_, kind + 1);
    skipping_ = phase;
    pending_.erase(0, framing.length);
}

std::size_t KeyDecoder::SkipRest(std::string_view in, bool resolveOpen) {
    const Framing framing = FrameSequence(*skipping_, in, 0);
    if (framing.ended || resolveOpen) skipping_.reset();
    return framing.ended || !resolveOpen ? framing.length : in.size();
}

std::size_t KeyDecoder::DecodeOne(std::string_view in, bool resolveOpen) {
    if (inPaste_) return DecodeInPaste(in, resolveOpen);
    const auto byte = static_cast<unsigned char>(in[0]);
    if (byte == 0x1B) return DecodeEscape(in, resolveOpen);
    if (byte >= 0x80) return DecodeUtf8(in, resolveOpen);
    DecodeByte(byte);
    return 1;
}

void KeyDecoder::DecodeByte(unsigned char byte) { keys_.push_back(pc::KeyOfTypedByte(byte)); }

// Pasted text: its line ends are Enter, and nothing in it is a sequence but
// the end mark. When the input has gone quiet with only the start of the end
// mark come, that start is taken for the whole mark.
std::size_t KeyDecoder::DecodeInPaste(std::string_view in, bool resolveOpen) {
    const auto byte = static_cast<unsigned char>(in[0]);
    if (byte == 0x1B) {
        const std::size_t length = std::min(in.size(), kPasteEnd.size());
        if (in.substr(0, length) != kPasteEnd.substr(0, length)) return 1;
        if (length < kPasteEnd.size() && !resolveOpen) return 0;
        inPaste_ = false;
        return length;
    }
    if (byte == 0x0A || byte == 0x0D) {
        Emit(pc::key::Enter);
        return 1;
    }
    if (byte >= 0x80) return DecodeUtf8(in, resolveOpen, false);  // no key is held in a paste
    if (byte < 0x20 && byte != 0x08 && byte != 0x09) return 1;
    DecodeByte(byte);
    return 1;
}

std::size_t KeyDecoder::DecodeEscape(std::string_view in, bool resolveOpen) {
    if (in.size() == 1) {
        if (!resolveOpen) return 0;
        Emit(pc::key::Escape);
        return 1;
    }
    const char next = in[1];
    switch (next) {
        case '[': return DecodeControlSequence(in, resolveOpen, false);
        case 'O': return DecodeSingleShift(in, resolveOpen, false);
        case kEsc: return DecodeAltPrefixed(in, resolveOpen);
        case '_':
        case '^': return DecodeString(in, 2, resolveOpen);
        case '\r': Emit(pc::ExtendedKey(28)); return 2;
        case '\b':
        case '\x7f': Emit(pc::ExtendedKey(14)); return 2;
        case '\t': Emit(pc::ExtendedKey(pc::scan::ShiftTab)); return 2;  // the Linux console's back-tab
        default: break;
    }
    if (next == ']' || next == 'P') {
        // A string only if what follows could start one; Alt+] and Alt+P otherwise.
        if (in.size() == 2 && !resolveOpen) return 0;
        if (in.size() > 2 && (next == ']' ? InRange(in[2], '0', '9') : InRange(in[2], 0x20, 0x3F)))
            return DecodeString(in, 2, resolveOpen);
    }
    if (InRange(next, 0x00, 0x1F)) {
        Emit(pc::key::Escape);
        return 1;
    }
    if (InRange(next, 0x80, 0xFF)) return 1;  // Meta with a non-ASCII character: the character only
    if (std::uint8_t scan = AltScanCodeOf(next)) Emit(pc::ExtendedKey(scan));
    return 2;
}

// ESC ESC: rxvt's Alt with a key sequence, or Escape typed twice or before a key.
std::size_t KeyDecoder::DecodeAltPrefixed(std::string_view in, bool resolveOpen) {
    if (in.size() > 2 && (in[2] == '[' || in[2] == 'O')) {
        const std::string_view inner = in.substr(1);
        const std::size_t used = in[2] == '[' ? DecodeControlSequence(inner, false, true)
                                              : DecodeSingleShift(inner, false, true);
        if (used > 0) return used + 1;
    } else if (in.size() > 2 || resolveOpen) {
        Emit(pc::key::Escape);
        return 1;
    }
    if (!resolveOpen) return 0;
    Emit(pc::key::Escape);
    return 1;
}

std::size_t KeyDecoder::DecodeControlSequence(std::string_view in, bool resolveOpen, bool alt) {
    const std::size_t size = in.size();
    if (size == 2) {
        if (!resolveOpen) return 0;
        Emit(pc::ExtendedKey(AltScanCodeOf('[')));
        return 2;
    }
    if (in[2] == '[') {  // the Linux console's F1 to F5: CSI [ A..E
        if (size == 3) return resolveOpen ? 3 : 0;
        if (InRange(in[3], 'A', 'E')) Emit(KeyWith(FunctionKey(in[3] - 'A'), {.alt = alt}));
        return InRange(in[3], 0x40, 0x7E) ? 4 : 3;
    }
    if (in[2] == 'M') {  // X10 mouse report: three raw bytes follow
        if (size < 6) return resolveOpen ? size : 0;
        return 6;
    }

    Phase phase = Phase::ControlStart;
    const Framing framing = FrameSequence(phase, in, 2);
    if (!framing.ended) return resolveOpen ? size : 0;
    const std::size_t end = framing.length;
    if (!framing.withFinal || TooLong(end, alt)) return end;
    const char final = in[end - 1];
    if (phase != Phase::Parameters) return end;  // private or with intermediates: not a key
    const std::string_view parameters = in.substr(2, end - 3);

    const Parameters p = Parameters::Parse(parameters);
    switch (final) {
        case '~':
        case '^':
        case '@':
        case '$': {
            if (final == '~' && (parameters == "200" || parameters == "201")) {
                if (modes_.bracketedPaste) inPaste_ = parameters == "200";
                break;
            }
            if (final == '~' && p.count > 2) break;  // modifyOtherKeys, never switched on
            const auto numbered = KeyOfNumber(p[0]);
            if (!numbered) break;
            Modifiers modifiers = ModifiersFromParameter(final == '~' ? p[1] : 0);
            modifiers.shift |= numbered->shifted || final == '$' || final == '@';
            modifiers.ctrl |= final == '^' || final == '@';
            modifiers.alt |= alt;
            Emit(KeyWith(numbered->key, modifiers));
            break;
        }
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt's Shift with an arrow
            Emit(KeyWith(*KeyOfFinalLetter(char(final - 'a' + 'A')), {.shift = true, .alt = alt}));
            break;
        case 'Z': Emit(pc::ExtendedKey(pc::scan::ShiftTab)); break;
        case 'u':
            if (p[1] <= 1)
                if (auto key = KittyKey(p[0])) Emit(*key);
            break;
        default:
            // Letters with a first parameter other than 1 are reports (a cursor
            // position report ends in R like F3 does), not keys.
            if (auto key = KeyOfFinalLetter(final); key && p[0] <= 1) {
                Modifiers modifiers = ModifiersFromParameter(p[1]);
                modifiers.alt |= alt;
                Emit(KeyWith(*key, modifiers));
            }
            break;
    }
    return end;
}

std::size_t KeyDecoder::DecodeSingleShift(std::string_view in, bool resolveOpen, bool alt) {
    const std::size_t size = in.size();
    Phase phase = Phase::SingleShift;
    const Framing framing = FrameSequence(phase, in, 2);
    if (!framing.ended && !resolveOpen) return 0;
    const std::size_t end = framing.length;
    if (!framing.withFinal) {
        if (end == 2) Emit(pc::ExtendedKey(AltScanCodeOf('O')));
        return framing.ended ? end : size;
    }
    if (TooLong(end, alt)) return end;
    const char final = in[end - 1];
    const Parameters p = Parameters::Parse(in.substr(2, end - 3));
    Modifiers modifiers = ModifiersFromParameter(p[p.count > 0 ? p.count - 1 : 0]);
    modifiers.alt |= alt;
    if (final == 'M') {
        Emit(pc::key::Enter);  // the keypad's Enter
    } else if (InRange(final, 'a', 'd')) {  // rxvt's Ctrl with an arrow
        modifiers.ctrl = true;
        Emit(KeyWith(*KeyOfFinalLetter(char(final - 'a' + 'A')), modifiers));
    } else if (auto key = KeyOfFinalLetter(final)) {
        Emit(KeyWith(*key, modifiers));
    }
    return end;
}

// OSC, DCS, APC and PM: everything up to BEL or ESC \ is dropped.
std::size_t KeyDecoder::DecodeString(std::string_view in, std::size_t start, bool resolveOpen) {
    Phase phase = Phase::String;
    const Framing framing = FrameSequence(phase, in, start);
    if (framing.ended) return framing.length;
    return resolveOpen ? in.size() : 0;
}

// Only well-formed UTF-8 (RFC 3629) gives a character: the second byte's range
// shuts out overlong forms, surrogates and codes past U+10FFFF. An ill-formed
// sequence is dropped up to the byte that could not go on with it.
//
// Where the input may not be UTF-8, a byte that starts no character can be
// xterm's 8-bit Meta with a key. UTF-8 is still taken first: the terminal
// nearly always speaks it whatever the locale says, and a "½" typed in it
// (C2 BD) stays a character, while xterm's Meta with '=' is BD alone.
std::size_t KeyDecoder::DecodeUtf8(std::string_view in, bool resolveOpen, bool metaKeys) {
    const auto lead = static_cast<unsigned char>(in[0]);
    std::size_t length = 0;
    char32_t point = 0;
    unsigned secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;
        if (lead == 0xED) secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;
    } else {  // a stray continuation byte, or no UTF-8 at all
        if (metaKeys && !modes_.utf8)
            if (auto key = KeyOfEightBitMeta(lead)) Emit(*key);
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == in.size()) return resolveOpen ? i : 0;
        const auto next = static_cast<unsigned char>(in[i]);
        const bool fits = i == 1 ? next >= secondLow && next <= secondHigh : (next & 0xC0) == 0x80;
        if (!fits) return i;
        point = point << 6 | (next & 0x3F);
    }
    if (auto character = TypedCp437(point)) Emit(pc::CharacterKey(*character));
    return length;
}

}  // namespace terminal
