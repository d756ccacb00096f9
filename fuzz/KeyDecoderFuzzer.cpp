// The terminal's key decoder, fed any bytes cut anywhere at any times.
//
// The first byte chooses: bit 0 a raw or a built stream, bit 1 the remote
// Escape window, bit 2 bracketed paste on, bit 3 input that may not be UTF-8
// (xterm's 8-bit Meta), bit 4 the keyboard protocol's key reports. A raw stream is the rest of the input as it stands. A
// built stream is a list of pieces (see BuildPieces), each plain text, a
// bracketed paste, a paste left open, or one whole sequence, so that it is
// known which bytes belong to a sequence.
//
// The stream comes in bursts: between two bursts the input goes quiet for at
// least the Escape window, inside one it never does, and no burst lasts as
// long as the decoder's time limit for a sequence. Checked:
//  - the keys are the same however reads cut the bursts: each burst in one
//    read, a byte per read, and reads of any length at any times inside the
//    window, with the host calling Expire on time or not at all;
//  - nothing is left pending once the window has passed after the last byte;
//  - built streams: the keys are those of the pieces decoded one by one, and
//    no piece that is a sequence gives a key with a character of 0x20 or over,
//    so no byte of a sequence leaks out as a typed character (but a key
//    report, CSI ... u, may be one of a key with a character: the keypad's 7).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "host/terminal/KeyDecoder.h"

namespace {

using pc::KeyEvent;
using terminal::Instant;
using terminal::KeyDecoder;
using Keys = std::vector<KeyEvent>;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Piece {
    std::string bytes;
    bool sequence = false;  // one whole sequence, not typed text
    bool text = false;      // plain text, which the piece before may have split
    bool quietBefore = false;
    bool leftOpen = false;  // a paste with no end mark
};

// --- Built streams -------------------------------------------------------------

char InRange(std::uint8_t byte, int low, int high) { return char(low + byte % (high - low + 1)); }

std::string Text(fuzz::Input& in) {
    std::string text;
    for (int n = in.Byte() % 32; n > 0; --n) {
        const char c = char(in.Byte());
        text += c == '\x1b' ? '?' : c;
    }
    return text;
}

// CSI, with parameters, intermediates and even a malformed tail, to a final
// byte; and the forms that end elsewhere: the Linux console's CSI [ x, the X10
// mouse report's three raw bytes, rxvt's $ after the numbers.
std::string ControlSequence(fuzz::Input& in, bool alt, bool markPrivate) {
    std::string parameters, intermediates;
    if (markPrivate) parameters += InRange(in.Byte(), 0x3C, 0x3F);
    for (int n = in.Byte() % 72; n > 0; --n) parameters += InRange(in.Byte(), 0x30, 0x3F);
    for (int n = in.Byte() % 4; n > 0; --n) intermediates += InRange(in.Byte(), 0x20, 0x2F);
    if (!intermediates.empty())
        for (int n = in.Byte() % 3; n > 0; --n) intermediates += InRange(in.Byte(), 0x20, 0x3F);
    char final = InRange(in.Byte(), 0x40, 0x7E);

    std::string sequence = alt ? "\x1b\x1b[" : "\x1b[";
    const bool isPrivate = !parameters.empty() && parameters[0] >= 0x3C;  // marked, or by chance
    if (!isPrivate && !intermediates.empty() && intermediates[0] == '$')
        return sequence + parameters + '$';
    if (parameters.empty() && intermediates.empty()) {
        if (final == '[') return sequence + "[" + InRange(in.Byte(), 0x40, 0x7E);
        if (final == 'M') {
            sequence += 'M';
            for (int i = 0; i < 3; ++i) sequence += char(in.Byte());
            return sequence;
        }
    }
    // A paste's start mark would make what follows text: not a piece of its own.
    if (final == '~' && parameters.find("20") != std::string::npos) final = '}';
    return sequence + parameters + intermediates + final;
}

std::string SingleShift(fuzz::Input& in, bool alt) {
    std::string sequence = alt ? "\x1b\x1bO" : "\x1bO";
    for (int n = in.Byte() % 72; n > 0; --n) sequence += "0123456789;"[in.Byte() % 11];
    return sequence + InRange(in.Byte(), 0x40, 0x7E);
}

// OSC, DCS, APC or PM, ended by BEL or ST. What follows ESC ] and ESC P must
// make them strings; otherwise they are Alt+] and Alt+P.
std::string String(fuzz::Input& in) {
    const std::uint8_t choice = in.Byte();
    const char kind = "]P_^"[choice % 4];
    std::string sequence = std::string("\x1b") + kind;
    if (kind == ']') sequence += InRange(in.Byte(), '0', '9');
    if (kind == 'P') sequence += InRange(in.Byte(), 0x20, 0x3F);
    for (int n = in.Byte() % 100; n > 0; --n) {
        const char c = char(in.Byte());
        sequence += c == '\a' || c == '\x1b' ? 'x' : c;
    }
    return sequence + (choice & 4 ? "\a" : "\x1b\\");
}

// ESC and one byte: Alt with a key, or Escape before a control character.
std::string AltKey(fuzz::Input& in) {
    char c = char(in.Byte());
    const std::string opensMore = "[O]P_^\x1b";
    if (opensMore.find(c) != std::string::npos || static_cast<unsigned char>(c) >= 0x80)
        c = char('a' + static_cast<unsigned char>(c) % 26);
    return std::string("\x1b") + c;
}

// A bracketed paste, marks and all: its text is typed, ESC in it dropped.
// Left open, it ends with the quiet spell that follows it, and the end mark
// may have been cut short.
std::string Paste(fuzz::Input& in, bool leftOpen) {
    std::string paste = "\x1b[200~" + Text(in);
    if (!leftOpen) return paste + "\x1b[201~";
    return paste + std::string("\x1b[201~").substr(0, in.Byte() % 6);
}

// Each piece starts with a byte: bits 0-2 its kind, bit 3 a quiet spell
// before it, bit 4 an rxvt Alt (ESC ESC), a private marker, or a paste left
// open, which the piece after it follows after a quiet spell.
std::vector<Piece> BuildPieces(fuzz::Input& in) {
    std::vector<Piece> pieces;
    while (!in.Empty()) {
        const std::uint8_t head = in.Byte();
        Piece piece;
        piece.quietBefore = head & 8;
        piece.sequence = true;
        switch (head & 7) {
            case 0:
            case 1:
                piece.bytes = Text(in);
                piece.sequence = false;
                piece.text = true;
                break;
            case 2: piece.bytes = ControlSequence(in, head & 16, false); break;
            case 3: piece.bytes = ControlSequence(in, false, head & 16); break;
            case 4: piece.bytes = SingleShift(in, head & 16); break;
            case 5: piece.bytes = String(in); break;
            case 6: piece.bytes = AltKey(in); break;
            default: piece.bytes = Paste(in, head & 16); piece.sequence = false; break;
        }
        if (!pieces.empty() && pieces.back().leftOpen) piece.quietBefore = true;
        piece.leftOpen = (head & 7) == 7 && (head & 16);
        // Text next to text is one text: a character may have been split between them.
        if (piece.text && !pieces.empty() && pieces.back().text && !piece.quietBefore)
            pieces.back().bytes += piece.bytes;
        else
            pieces.push_back(piece);
    }
    return pieces;
}

// --- Reads -----------------------------------------------------------------------

struct Read {
    microseconds gap;  // since the read before
    std::string bytes;
};
using Bursts = std::vector<std::string>;

enum class Cut { Whole, BytePerRead, Random };
enum class Host { OnTime, Late };

std::vector<Read> Schedule(const Bursts& bursts, Cut cut, milliseconds window, fuzz::Random& random) {
    const microseconds timeLimit = KeyDecoder::kSequenceTimeLimit - milliseconds(50);
    std::vector<Read> reads;
    for (const std::string& burst : bursts) {
        microseconds gap = window + microseconds(random.Below(400'000));
        microseconds span{0};
        for (std::size_t at = 0; at < burst.size();) {
            std::size_t length = burst.size() - at;
            if (cut == Cut::BytePerRead) length = 1;
            if (cut == Cut::Random) length = 1 + random.Below(random.OneIn(4) ? length : 8);
            if (length > burst.size() - at) length = burst.size() - at;
            reads.push_back({gap, burst.substr(at, length)});
            at += length;
            gap = microseconds(0);
            if (cut == Cut::Random) {
                gap = microseconds(random.Below(std::chrono::duration_cast<microseconds>(window).count()));
                if (span + gap > timeLimit) gap = microseconds(0);
                span += gap;
            }
        }
    }
    return reads;
}

Keys Decode(const std::vector<Read>& reads, milliseconds window, terminal::InputModes modes, Host host,
            fuzz::Random& random, const std::string& what) {
    KeyDecoder decoder(window, modes);
    Keys keys;
    const auto collect = [&] {
        for (const KeyEvent& key : decoder.TakeKeys()) keys.push_back(key);
    };
    Instant now{};
    for (const Read& read : reads) {
        now += read.gap;
        if (host == Host::OnTime) {
            // The host wakes at the deadline, and sometimes for nothing before it.
            if (random.OneIn(3)) decoder.Expire(now - read.gap / 2);
            if (auto deadline = decoder.Deadline(); deadline && *deadline <= now) decoder.Expire(*deadline);
            collect();
        }
        decoder.Feed(read.bytes, now);
        collect();
    }
    for (int round = 0; auto deadline = decoder.Deadline(); ++round) {
        if (round == 2) fuzz::Fail(what + ": the deadline does not go away");
        decoder.Expire(*deadline);
        collect();
    }
    // Nothing may be left over to swallow the next key.
    decoder.Feed("a", now + milliseconds(1000));
    const Keys next = decoder.TakeKeys();
    if (next.size() != 1 || next[0].key != pc::CharacterKey('a') || decoder.Deadline())
        fuzz::Fail(what + ": something was left pending after the window");
    return keys;
}

Keys DecodeAlone(const std::string& bytes, milliseconds window, terminal::InputModes modes) {
    KeyDecoder decoder(window, modes);
    decoder.Feed(bytes, Instant{});
    decoder.Expire(Instant{} + milliseconds(1000));
    return decoder.TakeKeys();
}

std::string Describe(const Keys& keys) {
    std::string text;
    for (const KeyEvent& key : keys) {
        char item[24];
        if (key.isBreak)
            std::snprintf(item, sizeof item, " break");
        else
            std::snprintf(item, sizeof item, " %d;%d", pc::CharacterOf(key.key), pc::ScanOf(key.key));
        text += item;
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    fuzz::Random random = fuzz::Random::From(data, size);
    const std::uint8_t mode = in.Byte();
    const milliseconds window = mode & 2 ? KeyDecoder::kRemoteEscapeWindow : KeyDecoder::kEscapeWindow;
    const terminal::InputModes modes{
        .bracketedPaste = (mode & 4) != 0, .utf8 = (mode & 8) == 0, .keyReports = (mode & 16) != 0};

    Bursts bursts;
    Keys expected;
    bool knownKeys = false;
    if (mode & 1) {
        const std::vector<Piece> pieces = BuildPieces(in);
        for (const Piece& piece : pieces) {
            if (bursts.empty() || piece.quietBefore) bursts.emplace_back();
            bursts.back() += piece.bytes;
            const Keys keys = DecodeAlone(piece.bytes, window, modes);
            const bool keyReport = modes.keyReports && piece.sequence && piece.bytes.back() == 'u';
            if (piece.sequence && !keyReport)
                for (const KeyEvent& key : keys)
                    if (!key.isBreak && pc::CharacterOf(key.key) >= 0x20)
                        fuzz::Fail("a sequence gave a typed character: " + fuzz::Hex(piece.bytes) +
                                   " ->" + Describe(keys));
            expected.insert(expected.end(), keys.begin(), keys.end());
        }
        knownKeys = true;
    } else {
        const std::string stream = in.Rest();
        bursts.emplace_back();
        for (char c : stream) {
            if (!bursts.back().empty() && random.OneIn(24)) bursts.emplace_back();
            bursts.back() += c;
        }
    }
    if (bursts.empty()) return 0;

    std::string all;
    for (const std::string& burst : bursts) all += (all.empty() ? "" : " | ") + fuzz::Hex(burst);

    const Keys whole = Decode(Schedule(bursts, Cut::Whole, window, random), window, modes, Host::OnTime, random,
                              "in one read a burst");
    if (knownKeys && whole != expected)
        fuzz::Fail("the stream is not the sum of its pieces: " + all + "\n  whole:" + Describe(whole) +
                   "\n  pieces:" + Describe(expected));
    struct Variant {
        Cut cut;
        Host host;
        const char* name;
    };
    for (const Variant variant : {Variant{Cut::BytePerRead, Host::OnTime, "a byte per read"},
                                  Variant{Cut::Random, Host::OnTime, "cut anywhere"},
                                  Variant{Cut::Random, Host::Late, "cut anywhere, a late host"}}) {
        const Keys keys = Decode(Schedule(bursts, variant.cut, window, random), window, modes, variant.host,
                                 random, variant.name);
        if (keys != whole)
            fuzz::Fail(std::string("the cut changed the keys (") + variant.name + "): " + all +
                       "\n  whole:" + Describe(whole) + "\n  cut:  " + Describe(keys));
    }
    return 0;
}
