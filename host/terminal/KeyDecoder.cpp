#include "host/terminal/KeyDecoder.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/terminal/KeyReports.h"
#include "host/terminal/KeyTables.h"
#include "host/text/TypedText.h"
#include "host/text/Utf8.h"
#include "pc/Cp437.h"
#include "pc/KeyboardLayout.h"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kPasteEnd = "\x1b[201~";

using Phase = SequencePhase;

bool InRange(char c, int low, int high) {
    const int value = static_cast<unsigned char>(c);
    return value >= low && value <= high;
}

// The keyboard protocol's event types, after the modifiers (CSI 97;1:3u).
enum class KeyEventType : std::uint8_t { Press = 1, Repeat = 2, Release = 3 };

// Parameters of a control sequence: numbers between ';', a missing number
// read as 0. Of the sub-parameters after ':', only the modifiers' first is
// kept: the keyboard protocol's event type.
struct Parameters {
    std::array<int, 4> values{};
    int count = 0;
    int eventType = 0;

    int operator[](int index) const { return index < count ? values[index] : 0; }

    // A key let go is no key; a press or a key held down is.
    bool Released() const { return eventType == int(KeyEventType::Release); }

    static Parameters Parse(std::string_view text) {
        Parameters parameters;
        if (text.empty()) return parameters;
        parameters.count = 1;
        int subParameter = 0;  // how many ':' into the parameter
        int notKept = 0;
        for (char c : text) {
            if (c == ';') {
                if (parameters.count == int(parameters.values.size())) break;
                ++parameters.count;
                subParameter = 0;
            } else if (c == ':') {
                ++subParameter;
            } else if (c >= '0' && c <= '9') {
                int& value = subParameter == 0                          ? parameters.values[parameters.count - 1]
                             : subParameter == 1 && parameters.count == 2 ? parameters.eventType
                                                                          : notKept;
                if (value < 100000) value = value * 10 + (c - '0');
            }
        }
        return parameters;
    }
};

using pc::AltScanCodeOf;
using pc::Modifiers;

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

// What the bytes at the front of the input come to. A parse only looks at
// the bytes; Decode acts on what it found.
struct Parse {
    enum class State : std::uint8_t {
        Accepted,   // the first `length` bytes give `key`, or start or end a paste
        Ignored,    // the first `length` bytes mean nothing to the PC: swallowed
        NeedsMore,  // the bytes could go on; `length`, `key` and `paste` say what
                    // the bytes so far come to if nothing more comes
    };
    enum class Paste : std::uint8_t { AsItWas, Starts, Ends };

    State state = State::Ignored;
    std::size_t length = 0;
    std::optional<pc::KeyEvent> key;
    Paste paste = Paste::AsItWas;
    bool suspend = false;  // Ctrl-Z, reported as a key

    static Parse Accepted(std::size_t length, pc::KeyEvent key) { return {State::Accepted, length, key, {}}; }
    static Parse Accepted(std::size_t length, pc::KeyValue key) { return Accepted(length, pc::KeyEvent{key}); }
    static Parse Mark(std::size_t length, Paste paste) { return {State::Accepted, length, {}, paste}; }
    static Parse Ignored(std::size_t length) { return {State::Ignored, length, {}, {}}; }
    static Parse Report(std::size_t length, const ReportedKey& reported) {
        if (reported.suspend) return {State::Accepted, length, {}, {}, true};
        return KeyOrNothing(length, reported.key);
    }
    static Parse KeyOrNothing(std::size_t length, std::optional<pc::KeyEvent> key) {
        return key ? Accepted(length, *key) : Ignored(length);
    }
    static Parse NeedsMore(Parse ifCut) {
        ifCut.state = State::NeedsMore;
        return ifCut;
    }

    // What the bytes so far are taken for once no more can come.
    Parse Cut() const {
        Parse cut = *this;
        cut.state = key || paste != Paste::AsItWas ? State::Accepted : State::Ignored;
        return cut;
    }
    // The same, found after a byte of its own in front (rxvt's ESC of Alt).
    Parse AfterOneMore() const {
        Parse longer = *this;
        ++longer.length;
        return longer;
    }
};

// Alt with the character `c`, the last of `length` bytes; nothing when the PC
// has no Alt code for it.
Parse AltKey(std::size_t length, char c) {
    const std::uint8_t scan = AltScanCodeOf(c);
    return scan ? Parse::Accepted(length, pc::ExtendedKey(scan)) : Parse::Ignored(length);
}

// OSC, DCS, APC and PM: everything up to BEL or ESC \ is dropped.
Parse ParseString(std::string_view in, std::size_t start) {
    Phase phase = Phase::String;
    const Framing framing = FrameSequence(phase, in, start);
    return framing.ended ? Parse::Ignored(framing.length) : Parse::NeedsMore(Parse::Ignored(in.size()));
}

// The parsers, for the modes the terminal was set up with.
class Parser {
public:
    explicit Parser(InputModes modes) : modes_(modes) {}

    Parse One(std::string_view in, bool inPaste) const {
        if (inPaste) return InPaste(in);
        const auto byte = static_cast<unsigned char>(in[0]);
        if (byte == 0x1B) return Escape(in);
        if (modes_.cp437) return Cp437(in);
        if (byte >= 0x80) return Utf8(in);
        return Parse::Accepted(1, KeyOfByte(byte));
    }

private:
    Parse InPaste(std::string_view in) const;
    Parse Escape(std::string_view in) const;
    Parse AltPrefixed(std::string_view in) const;
    Parse ControlSequence(std::string_view in, bool alt) const;
    Parse SingleShift(std::string_view in, bool alt) const;
    Parse Utf8(std::string_view in, bool metaKeys = true) const;
    Parse Cp437(std::string_view in) const;

    InputModes modes_;
};

// Pasted text: its line ends are Enter, and nothing in it is a sequence but
// the end mark. When the input has gone quiet with only the start of the end
// mark come, that start is taken for the whole mark.
Parse Parser::InPaste(std::string_view in) const {
    const auto byte = static_cast<unsigned char>(in[0]);
    if (byte == 0x1B) {
        const std::size_t length = std::min(in.size(), kPasteEnd.size());
        if (in.substr(0, length) != kPasteEnd.substr(0, length)) return Parse::Ignored(1);
        const Parse end = Parse::Mark(length, Parse::Paste::Ends);
        return length < kPasteEnd.size() ? Parse::NeedsMore(end) : end;
    }
    if (byte == 0x0A || byte == 0x0D) return Parse::Accepted(1, pc::key::Enter);
    if (byte >= 0x80) return modes_.cp437 ? Cp437(in) : Utf8(in, false);  // no key is held in a paste
    if (byte < 0x20 && byte != 0x08 && byte != 0x09) return Parse::Ignored(1);
    return Parse::Accepted(1, KeyOfByte(byte));
}

Parse Parser::Escape(std::string_view in) const {
    if (in.size() == 1) return Parse::NeedsMore(Parse::Accepted(1, pc::key::Escape));
    const char next = in[1];
    switch (next) {
        case '[': return ControlSequence(in, false);
        case 'O': return SingleShift(in, false);
        case kEsc: return AltPrefixed(in);
        case '_':
        case '^': return ParseString(in, 2);
        case '\r': return Parse::Accepted(2, pc::ExtendedKey(pc::scan::Enter));
        case '\b':
        case '\x7f': return Parse::Accepted(2, pc::ExtendedKey(pc::scan::Backspace));
        case '\t': return Parse::Accepted(2, pc::ExtendedKey(pc::scan::ShiftTab));  // the Linux console's back-tab
        default: break;
    }
    if (next == ']' || next == 'P') {
        // A string only if what follows could start one; Alt+] and Alt+P otherwise.
        if (in.size() == 2) return Parse::NeedsMore(AltKey(2, next));
        if (next == ']' ? InRange(in[2], '0', '9') : InRange(in[2], 0x20, 0x3F)) return ParseString(in, 2);
    }
    if (InRange(next, 0x00, 0x1F)) return Parse::Accepted(1, pc::key::Escape);
    if (InRange(next, 0x80, 0xFF)) return Parse::Ignored(1);  // Meta with a non-ASCII character: the character only
    return AltKey(2, next);
}

// ESC ESC: rxvt's Alt with a key sequence, or Escape typed twice or before a key.
Parse Parser::AltPrefixed(std::string_view in) const {
    const Parse escape = Parse::Accepted(1, pc::key::Escape);
    if (in.size() == 2) return Parse::NeedsMore(escape);
    if (in[2] != '[' && in[2] != 'O') return escape;
    const std::string_view inner = in.substr(1);
    const Parse sequence = in[2] == '[' ? ControlSequence(inner, true) : SingleShift(inner, true);
    // Cut short, it was Escape; what came after it is read again on its own.
    if (sequence.state == Parse::State::NeedsMore) return Parse::NeedsMore(escape);
    return sequence.AfterOneMore();
}

Parse Parser::ControlSequence(std::string_view in, bool alt) const {
    const std::size_t size = in.size();
    if (size == 2) return Parse::NeedsMore(AltKey(2, '['));
    if (in[2] == '[') {  // the Linux console's F1 to F5: CSI [ A..E
        if (size == 3) return Parse::NeedsMore(Parse::Ignored(3));
        if (InRange(in[3], 'A', 'E')) return Parse::Accepted(4, KeyWith(FunctionKey(in[3] - 'A'), {.alt = alt}));
        return Parse::Ignored(InRange(in[3], 0x40, 0x7E) ? 4 : 3);
    }
    if (in[2] == 'M') {  // X10 mouse report: three raw bytes follow
        return size < 6 ? Parse::NeedsMore(Parse::Ignored(size)) : Parse::Ignored(6);
    }

    Phase phase = Phase::ControlStart;
    const Framing framing = FrameSequence(phase, in, 2);
    if (!framing.ended) return Parse::NeedsMore(Parse::Ignored(size));
    const std::size_t end = framing.length;
    const Parse nothing = Parse::Ignored(end);
    if (!framing.withFinal || TooLong(end, alt)) return nothing;
    const char final = in[end - 1];
    if (phase != Phase::Parameters) return nothing;  // private or with intermediates: not a key
    const std::string_view parameters = in.substr(2, end - 3);
    if (modes_.cp437 && parameters.empty() && (final == 'K' || final == '@'))
        return Parse::Accepted(end, KeyWith(final == 'K' ? pc::EditingKey::End : pc::EditingKey::Insert, {.alt = alt}));

    const Parameters p = Parameters::Parse(parameters);
    if (p.Released()) return nothing;
    switch (final) {
        case '~':
        case '^':
        case '@':
        case '$': {
            if (final == '~' && (parameters == "200" || parameters == "201")) {
                if (!modes_.bracketedPaste) return nothing;
                return Parse::Mark(end, parameters == "200" ? Parse::Paste::Starts : Parse::Paste::Ends);
            }
            if (final == '~' && p.count > 2) return nothing;  // modifyOtherKeys, never switched on
            const auto numbered = KeyOfNumber(p[0]);
            if (!numbered) return nothing;
            Modifiers modifiers = ModifiersFromParameter(final == '~' ? p[1] : 0);
            modifiers.shift |= numbered->shifted || final == '$' || final == '@';
            modifiers.ctrl |= final == '^' || final == '@';
            modifiers.alt |= alt;
            return Parse::Accepted(end, KeyWith(numbered->key, modifiers));
        }
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt's Shift with an arrow
            return Parse::Accepted(end, KeyWith(*KeyOfFinalLetter(char(final - 'a' + 'A')), {.shift = true, .alt = alt}));
        case 'Z': return Parse::Accepted(end, pc::ExtendedKey(pc::scan::ShiftTab));
        case 'u':
            if (modes_.keyReports) return Parse::Report(end, KeyOfReport(p[0], p[1]));
            if (p[1] <= 1)
                if (auto key = KittyKey(p[0])) return Parse::Accepted(end, *key);
            return nothing;
        default:
            // Letters with a first parameter other than 1 are reports (a cursor
            // position report ends in R like F3 does), not keys.
            if (auto key = KeyOfFinalLetter(final); key && p[0] <= 1) {
                Modifiers modifiers = ModifiersFromParameter(p[1]);
                modifiers.alt |= alt;
                return Parse::Accepted(end, KeyWith(*key, modifiers));
            }
            return nothing;
    }
}

Parse Parser::SingleShift(std::string_view in, bool alt) const {
    Phase phase = Phase::SingleShift;
    const Framing framing = FrameSequence(phase, in, 2);
    const std::size_t end = framing.length;
    if (!framing.withFinal) {
        // SS3 alone, or broken off right after it, is Alt+O.
        const Parse broken = end == 2 ? AltKey(2, 'O') : Parse::Ignored(end);
        return framing.ended ? broken : Parse::NeedsMore(broken);
    }
    const Parse nothing = Parse::Ignored(end);
    if (TooLong(end, alt)) return nothing;
    const char final = in[end - 1];
    const Parameters p = Parameters::Parse(in.substr(2, end - 3));
    if (p.Released()) return nothing;
    Modifiers modifiers = ModifiersFromParameter(p[p.count > 0 ? p.count - 1 : 0]);
    modifiers.alt |= alt;
    if (final == 'M') return Parse::Accepted(end, pc::key::Enter);  // the keypad's Enter
    if (InRange(final, 'a', 'd')) {  // rxvt's Ctrl with an arrow
        modifiers.ctrl = true;
        return Parse::Accepted(end, KeyWith(*KeyOfFinalLetter(char(final - 'a' + 'A')), modifiers));
    }
    if (auto key = KeyOfFinalLetter(final)) return Parse::Accepted(end, KeyWith(*key, modifiers));
    return nothing;
}

// Typed text goes through the hosts' one UTF-8 decoder (host/text/Utf8.h),
// so the terminal gives the keys the window and the page give for it.
//
// Where the input may not be UTF-8, a byte that starts no character can be
// xterm's 8-bit Meta with a key. UTF-8 is still taken first: the terminal
// nearly always speaks it whatever the locale says, and a "½" typed in it
// (C2 BD) stays a character, while xterm's Meta with '=' is BD alone.
Parse Parser::Utf8(std::string_view in, bool metaKeys) const {
    const text::Utf8Step step = text::ReadUtf8(in);
    switch (step.kind) {
        case text::Utf8Step::Kind::Character: return Parse::KeyOrNothing(step.length, text::TypedKey(step.point));
        case text::Utf8Step::Kind::Incomplete: return Parse::NeedsMore(Parse::Ignored(step.length));
        case text::Utf8Step::Kind::Broken: break;
    }
    const auto lead = static_cast<std::uint8_t>(in[0]);
    if (metaKeys && !modes_.utf8 && !text::StartsUtf8Character(lead))
        if (auto key = KeyOfEightBitMeta(lead)) return Parse::Accepted(1, *key);
    return Parse::Ignored(step.length);
}

// A code page 437 byte is the character of its glyph; DEL is Delete, and in
// doorway mode a NUL brings the scan code of an extended key.
Parse Parser::Cp437(std::string_view in) const {
    const auto byte = static_cast<std::uint8_t>(in[0]);
    if (byte == 0x00 && modes_.doorway) {
        if (in.size() == 1) return Parse::NeedsMore(Parse::Accepted(1, pc::key::CtrlAt));
        return Parse::Accepted(2, pc::ExtendedKey(static_cast<std::uint8_t>(in[1])));
    }
    if (byte == 0x7F) return Parse::Accepted(1, pc::key::Delete);
    if (byte < 0x80) return Parse::Accepted(1, KeyOfByte(byte));
    return Parse::KeyOrNothing(1, text::TypedKey(pc::Cp437CodePoint(byte)));
}

}  // namespace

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

bool KeyDecoder::TakeSuspend() { return std::exchange(suspend_, false); }

// Once the window has passed, nothing more is coming for what is open: each
// open sequence is what its bytes so far come to.
void KeyDecoder::Decode(Instant now, bool windowPassed) {
    const Parser parser(modes_);
    std::size_t at = 0;
    while (at < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        if (skipping_) {
            const Framing framing = FrameSequence(*skipping_, rest, 0);
            if (framing.ended || windowPassed) skipping_.reset();
            at += framing.ended || !windowPassed ? framing.length : rest.size();
            if (skipping_) break;  // its end is still to come
            continue;
        }
        Parse parse = parser.One(rest, inPaste_);
        if (parse.state == Parse::State::NeedsMore) {
            if (!windowPassed) break;
            parse = parse.Cut();
        }
        if (parse.key) keys_.push_back(*parse.key);
        suspend_ = suspend_ || parse.suspend;
        if (parse.paste != Parse::Paste::AsItWas) inPaste_ = parse.paste == Parse::Paste::Starts;
        at += parse.length;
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

}  // namespace terminal
