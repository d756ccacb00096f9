#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "tests/support/CaseTable.h"
#include "tests/support/PcKeyCases.h"
#include "tests/support/TypedTextCases.h"

using pc::KeyEvent;
using terminal::KeyDecoder;
using namespace std::chrono_literals;

namespace {

KeyEvent Char(char c) { return {pc::CharacterKey(std::uint8_t(c)), false}; }
KeyEvent Code(std::uint8_t c) { return {pc::CharacterKey(c), false}; }
KeyEvent Ext(std::uint8_t scan) { return {pc::ExtendedKey(scan), false}; }
KeyEvent Key(pc::KeyValue key) { return {key, false}; }
const KeyEvent kBreak{0, true};

const terminal::Instant kStart{};

struct Chunk {
    std::chrono::milliseconds at;
    std::string bytes;
};

// Feeds each chunk at its time, letting the decoder's window run out between
// chunks as the host does, and once more well after the last.
std::vector<KeyEvent> Decode(const std::vector<Chunk>& chunks,
                               std::chrono::milliseconds window = KeyDecoder::kEscapeWindow,
                               terminal::InputModes modes = {}) {
    KeyDecoder decoder(window, modes);
    std::vector<KeyEvent> keys;
    auto collect = [&] {
        for (const KeyEvent& key : decoder.TakeKeys()) keys.push_back(key);
    };
    for (const Chunk& chunk : chunks) {
        decoder.Expire(kStart + chunk.at);
        collect();
        decoder.Feed(chunk.bytes, kStart + chunk.at);
        collect();
    }
    decoder.Expire(kStart + chunks.back().at + 10s);
    collect();
    return keys;
}

std::vector<KeyEvent> DecodeWhole(const std::string& bytes, terminal::InputModes modes = {}) {
    return Decode({{0ms, bytes}}, KeyDecoder::kEscapeWindow, modes);
}

// The same bytes one per read, 5 ms apart: well inside the window.
std::vector<KeyEvent> DecodeBytewise(const std::string& bytes, terminal::InputModes modes = {}) {
    std::vector<Chunk> chunks;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chunks.push_back({std::chrono::milliseconds(5 * i), bytes.substr(i, 1)});
    return Decode(chunks, KeyDecoder::kEscapeWindow, modes);
}

std::string Printable(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) {
            text += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            text += hex;
        }
    }
    return text;
}

struct Case {
    std::string bytes;
    std::vector<KeyEvent> keys;
};

// Every case holds whether the bytes come in one read or one byte per read.
void ExpectDecoded(const std::vector<Case>& cases, terminal::InputModes modes = {}) {
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeWhole(c.bytes, modes), c.keys) << "in one read: " << Printable(c.bytes);
        EXPECT_EQ(DecodeBytewise(c.bytes, modes), c.keys) << "a byte per read: " << Printable(c.bytes);
    }
}

constexpr terminal::InputModes kBracketedPaste{.bracketedPaste = true};
constexpr terminal::InputModes kEightBitInput{.utf8 = false};
constexpr terminal::InputModes kKeyReports{.bracketedPaste = true, .keyReports = true};

}  // namespace

// Found by argument-dependent lookup, so it lives in the key's namespace.
namespace pc {
void PrintTo(const KeyEvent& key, std::ostream* out) {
    if (key.isBreak)
        *out << "Break";
    else
        *out << int(pc::CharacterOf(key.key)) << ";" << int(pc::ScanOf(key.key));
}
}  // namespace pc

TEST(KeyDecoder, CursorAndEditingKeysOfEveryFamily) {
    ExpectDecoded({
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
        {"\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
        {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {Ext(71), Ext(71), Ext(71), Ext(71)}},
        {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {Ext(79), Ext(79), Ext(79), Ext(79)}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {Ext(73), Ext(81), Ext(82), Ext(83)}},
        {"\x1b[Z\x1b\t", {Ext(15), Ext(15)}},
        {"\x1bOM", {Key(pc::key::Enter)}},
        {"\x1b[E\x1b[G\x1bOu\x1b[1;5E", {}},  // keypad 5
        {"\x1b[27u", {Key(pc::key::Escape)}},
    });
}

TEST(KeyDecoder, FunctionKeysOfEveryFamily) {
    ExpectDecoded({
        {"\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
        {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(59), Ext(60), Ext(61), Ext(62)}},
        {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
        {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
        {"\x1b[23~\x1b[24~", {Ext(133), Ext(134)}},
        // Linux console and rxvt: Shift-F3 to Shift-F10 have numbers of their own.
        {"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~",
         {Ext(86), Ext(87), Ext(88), Ext(89), Ext(90), Ext(93)}},
    });
}

TEST(KeyDecoder, ModifiersAsXtermAndRxvtSendThem) {
    ExpectDecoded({
        {"\x1b[1;5A\x1b[1;2P", {Ext(141), Ext(84)}},  // as tmux sends Ctrl-Up, Shift-F1
        {"\x1b[1;2A\x1b[1;3A\x1b[1;7A", {Ext(72), Ext(152), Ext(152)}},  // Alt beats Ctrl
        {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {Ext(115), Ext(116), Ext(119), Ext(117)}},
        {"\x1b[5;5~\x1b[6;5~\x1b[2;5~\x1b[3;5~", {Ext(132), Ext(118), Ext(146), Ext(147)}},
        {"\x1b[1;3D\x1b[1;3C\x1b[1;3B\x1b[3;3~", {Ext(155), Ext(157), Ext(160), Ext(163)}},
        {"\x1b[15;2~\x1b[21;5~\x1b[17;3~\x1b[24;5~", {Ext(88), Ext(103), Ext(109), Ext(138)}},
        {"\x1b[1;2R", {Ext(86)}},  // Shift-F3, though it looks like a cursor report
        {"\x1bO5P", {Ext(94)}},
        // rxvt: lower-case letters for Shift and Ctrl arrows, suffixes on numbers.
        {"\x1b[a\x1bOa\x1bOd", {Ext(72), Ext(141), Ext(115)}},
        {"\x1b[2$\x1b[2^\x1b[3@\x1b[11^", {Ext(82), Ext(146), Ext(147), Ext(94)}},
        {"\x1b\x1b[A\x1b\x1bOD", {Ext(152), Ext(155)}},
    });
}

TEST(KeyDecoder, AltWithCharacterKeys) {
    ExpectDecoded({
        {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {Ext(16), Ext(25), Ext(30), Ext(38), Ext(44), Ext(50)}},
        {"\x1bX\x1bP\x1b]", {Ext(45), Ext(25), Ext(27)}},  // either case; P and ] start no string
        {"\x1b" "1\x1b" "9\x1b" "0\x1b-\x1b=", {Ext(120), Ext(128), Ext(129), Ext(130), Ext(131)}},
        {"\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/", {Ext(39), Ext(40), Ext(41), Ext(43), Ext(51), Ext(52), Ext(53)}},
        {"\x1b\r\x1b\x7f\x1b\b", {Ext(28), Ext(14), Ext(14)}},
        {"\x1b!", {}},  // no Alt code: dropped, not typed
    });
}

TEST(KeyDecoder, ControlCharacters) {
    ExpectDecoded({
        {std::string("\0", 1), {Ext(3)}},  // Ctrl-Space, never a lone 0
        {"\x7f\b", {Key(pc::key::Backspace), Key(pc::key::Backspace)}},
        {"\n\r\t", {Key(pc::CharacterKey(10, 28)), Key(pc::key::Enter), Key(pc::key::Tab)}},
        {"\x01\x1a\x1c\x1f", {Code(1), Code(26), Code(28), Code(31)}},
        {"\x03", {kBreak}},
        {" ~", {Char(' '), Char('~')}},
    });
}

TEST(KeyDecoder, Utf8BecomesCodePage437) {
    ExpectDecoded({
        {"\xc3\xa9\xe2\x94\x80\xe2\x96\x91\xc2\xa0", {Code(130), Code(196), Code(176), Code(255)}},
        {"\xe2\x98\xba\xe2\x8c\x82", {}},        // glyphs of 0x01 and 0x7F: they would be control keys
        {"\xe2\x82\xac\xf0\x9f\x98\x80x", {Char('x')}},  // not in the code page
        {"\xff\xc3" "A\xe9\x9b" "A", {Char('A'), Char('A')}},  // bad lead, cut short, Latin-1, 8-bit CSI
        // Overlong forms of U+00A0, '/' and U+2500, a surrogate, a code past U+10FFFF: not UTF-8.
        {"\xe0\x82\xa0\xe0\x80\xaf\xf0\x82\x94\x80\xed\xa0\x80\xf4\x90\x80\x80" "x", {Char('x')}},
    });
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    for (const char* unknown : {
             "\x1b[1;2;3;4X", "\x1b[999z", "\x1b[?1;2c", "\x1b[12;40R", "\x1b[I", "\x1b[O",
             "\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[M !!", "\x1b]11;rgb:0000/0000/0000\a",
             "\x1b]11;rgb:1/2/3\x1b\\", "\x1bP>|tmux 3.3a\x1b\\", "\x1b_Gi=1;OK\x1b\\",
             "\x1b[27;5;13~", "\x1b[97;5u", "\x1b[?2026;2$y", "\x1bOx", "\x1b[[Z", "\x1b[201~",
         }) {
        const std::string bytes = std::string(unknown) + "a";
        ExpectDecoded({{bytes, {Char('a')}}});
    }
}

TEST(KeyDecoder, BracketedPasteIsText) {
    ExpectDecoded({
        {"\x1b[200~ab\ncd\x1b[Ax\x1b[201~\x1b[A",
         {Char('a'), Char('b'), Key(pc::key::Enter), Char('c'), Char('d'), Char('['), Char('A'),
          Char('x'), Ext(72)}},
    }, kBracketedPaste);
}

// Paste marks mean something only once the terminal was asked for them; a
// terminal that was not, or a stray mark, types no key and changes no mode.
TEST(KeyDecoder, PasteMarksOnlyWhileBracketedPasteIsOn) {
    const std::string bytes = "\x1b[200~ab\x1b[Dx\x1b[201~\x1b[D";
    ExpectDecoded({{bytes, {Char('a'), Char('b'), Ext(75), Char('x'), Ext(75)}}});
    ExpectDecoded({{bytes, {Char('a'), Char('b'), Char('['), Char('D'), Char('x'), Ext(75)}}}, kBracketedPaste);
    ExpectDecoded({{"\x1b[200;2~\x1b[D\x1b[2001~\x1b[D", {Ext(75), Ext(75)}}}, kBracketedPaste);
}

// A paste with no end mark ends once the input has been quiet for the window:
// the keys after it are keys again, however the input was cut.
TEST(KeyDecoder, APasteLeftOpenEndsWhenTheInputGoesQuiet) {
    struct OpenCase {
        const char* name;
        std::vector<Chunk> chunks;
        std::vector<KeyEvent> keys;
    };
    const OpenCase cases[] = {
        {"a start mark alone, then Left", {{0ms, "\x1b[200~"}, {40ms, "\x1b[D"}}, {Ext(75)}},
        {"text, then Escape on its own", {{0ms, "\x1b[200~ab"}, {40ms, "\x1b"}},
         {Char('a'), Char('b'), Key(pc::key::Escape)}},
        {"quiet spells shorter than the window keep it open", {{0ms, "\x1b[200~a"}, {20ms, "\x1b[Db"}, {40ms, "c"}},
         {Char('a'), Char('['), Char('D'), Char('b'), Char('c')}},
        {"an end mark cut short is taken for one", {{0ms, "\x1b[200~a\x1b[20"}, {40ms, "1~x"}},
         {Char('a'), Char('1'), Char('~'), Char('x')}},
        {"an end mark after the window is none", {{0ms, "\x1b[200~a"}, {40ms, "\x1b[201~\x1b[D"}},
         {Char('a'), Ext(75)}},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.chunks, KeyDecoder::kEscapeWindow, kBracketedPaste), c.keys);
        std::vector<Chunk> bytewise;  // each chunk a byte per read, 1 ms apart
        for (const Chunk& chunk : c.chunks)
            for (std::size_t i = 0; i < chunk.bytes.size(); ++i)
                bytewise.push_back({chunk.at + std::chrono::milliseconds(i), chunk.bytes.substr(i, 1)});
        EXPECT_EQ(Decode(bytewise, KeyDecoder::kEscapeWindow, kBracketedPaste), c.keys) << "a byte per read";
    }

    KeyDecoder decoder(KeyDecoder::kEscapeWindow, kBracketedPaste);
    decoder.Feed("\x1b[200~ab", kStart);
    EXPECT_EQ(decoder.Deadline(), kStart + 25ms) << "a host wakes to end the paste";
    decoder.Feed("\x1b[201~", kStart + 10ms);
    EXPECT_FALSE(decoder.Deadline()) << "a paste that ended waits for nothing";
}

// xterm's 8-bit Meta, only where the input may not be UTF-8; and UTF-8 first
// either way, so that a typed "½" (U+00BD) is a character, 0xAB in code page 437.
TEST(KeyDecoder, EightBitMetaWithEqualsAndMinus) {
    const Case utf8Everywhere[] = {
        {"\xc2\xbd\xc2\xad", {Code(0xAB)}},  // ½, and a soft hyphen that the code page lacks
        {"\x1b=\x1b-", {Ext(131), Ext(130)}},  // meta-sends-escape
    };
    for (const Case& c : utf8Everywhere) {
        ExpectDecoded({c});
        ExpectDecoded({c}, kEightBitInput);
    }
    ExpectDecoded({{"\xbd\xad=", {Char('=')}}});
    ExpectDecoded({{"\xbd\xad=", {Ext(131), Ext(130), Char('=')}}}, kEightBitInput);
    ExpectDecoded({{"\xb1\xe1\x80", {}}}, kEightBitInput);  // Meta with keys the program has no use for
    ExpectDecoded({{"\x1b[200~\xbd\x1b[201~\xbd", {Ext(131)}}},
                  {.bracketedPaste = true, .utf8 = false});  // no key is held in a paste
}

TEST(KeyDecoder, LargeReadsLoseNothing) {
    std::string paste, arrows;
    std::vector<KeyEvent> pasted, arrowKeys;
    for (int i = 0; i < 2000; ++i) {
        const char c = char('a' + i % 26);
        paste += c;
        pasted.push_back(Char(c));
    }
    for (int i = 0; i < 50; ++i) {
        arrows += i % 2 ? "\x1b[A" : "\x1b[1;5D";
        arrowKeys.push_back(i % 2 ? Ext(72) : Ext(115));
    }
    EXPECT_EQ(DecodeWhole(paste), pasted);
    EXPECT_EQ(DecodeWhole(arrows), arrowKeys);
}

TEST(KeyDecoder, EscapeWaitsForItsWindowOnlyWhenTheInputRunsDry) {
    KeyDecoder decoder;
    decoder.Feed("a", kStart);
    EXPECT_FALSE(decoder.Deadline()) << "nothing open, nothing to wait for";
    EXPECT_EQ(decoder.TakeKeys(), std::vector{Char('a')});

    decoder.Feed("\x1b", kStart);
    EXPECT_EQ(decoder.Deadline(), kStart + 25ms);
    decoder.Expire(kStart + 24ms);
    EXPECT_TRUE(decoder.TakeKeys().empty());
    decoder.Expire(kStart + 25ms);
    EXPECT_EQ(decoder.TakeKeys(), std::vector{Key(pc::key::Escape)});
    EXPECT_FALSE(decoder.Deadline());
}

TEST(KeyDecoder, EscapeTiming) {
    struct TimedCase {
        std::vector<Chunk> chunks;
        std::chrono::milliseconds window;
        std::vector<KeyEvent> keys;
    };
    const TimedCase cases[] = {
        {{{0ms, "\x1b"}, {40ms, "x"}}, 25ms, {Key(pc::key::Escape), Char('x')}},
        {{{0ms, "\x1b"}, {20ms, "x"}}, 25ms, {Ext(45)}},
        {{{0ms, "\x1b"}, {60ms, "x"}}, 100ms, {Ext(45)}},  // over SSH
        {{{0ms, "\x1b"}, {20ms, "["}, {40ms, "1;"}, {60ms, "5A"}}, 25ms, {Ext(141)}},
        {{{0ms, "\x1b["}, {30ms, "A"}}, 25ms, {Ext(26), Char('A')}},
        {{{0ms, "\x1bO"}, {30ms, "P"}}, 25ms, {Ext(24), Char('P')}},
        {{{0ms, "\x1b\x1b"}}, 25ms, {Key(pc::key::Escape), Key(pc::key::Escape)}},
        {{{0ms, "\x1b\x1b[D"}}, 25ms, {Ext(155)}},
        {{{0ms, "\x1b[1;"}, {30ms, "b"}}, 25ms, {Char('b')}},  // a partial sequence is dropped
        {{{0ms, "x\x1by"}}, 25ms, {Char('x'), Ext(21)}},
        {{{0ms, "\xe2\x94"}, {30ms, "x"}}, 25ms, {Char('x')}},
    };
    for (const TimedCase& c : cases) {
        std::string all;
        for (const Chunk& chunk : c.chunks) all += chunk.bytes;
        EXPECT_EQ(Decode(c.chunks, c.window), c.keys) << Printable(all);
    }
}

TEST(KeyDecoder, RunawaySequencesAreDroppedWithTheirRest) {
    std::vector<Chunk> trickle = {{0ms, "\x1b[1"}};
    for (int t = 20; t <= 300; t += 20) trickle.push_back({std::chrono::milliseconds(t), ";"});
    trickle.push_back({320ms, "5A"});
    trickle.push_back({340ms, "b"});
    EXPECT_EQ(Decode(trickle), std::vector{Char('b')});

    const std::string longSequence = "\x1b[" + std::string(80, '1');
    EXPECT_EQ(Decode({{0ms, longSequence}, {5ms, "1A"}, {10ms, "b"}}), std::vector{Char('b')});
    EXPECT_EQ(Decode({{0ms, "\x1b]0;" + std::string(80, 't')}, {5ms, "title\a"}, {10ms, "b"}}),
              std::vector{Char('b')});
}

// Reads may cut the input anywhere: into single bytes, into pieces that end just
// before, at or after the length limit, all inside the Escape window. Every cut
// must give the keys that the whole input gives.
TEST(KeyDecoder, HowReadsCutTheInputChangesNoKey) {
    const std::string quotes(30, '"');
    const std::vector<Case> cases = {
        // A control sequence runs on to its final byte, even one that is
        // malformed (a parameter byte after an intermediate); a control
        // character breaks it off.
        {"\x1b[" + quotes + "#" + std::string(20, '"') + "<" + std::string(10, '"') + "\a" + quotes,
         [&] {
             std::vector<KeyEvent> keys = {Code(7)};
             for (char c : quotes) keys.push_back(Char(c));
             return keys;
         }()},
        {"\x1b[" + quotes + "<" + quotes + "Ab", {Char('b')}},
        // A string too long to keep, left open: dropped when the input goes quiet.
        {"\x1bP]\x1bP<>" + std::string(65, '\xc8') + "\xda" + std::string(1, '\0') + "\xc8",
         {Ext(25), Char(']')}},
        // A key sequence longer than the limit is no key, however it arrives.
        {"\x1b[" + std::string(60, '0') + "1;5A" + "b", {Char('b')}},
        {"\x1b[" + std::string(58, '0') + "1;5A" + "b", {Ext(141), Char('b')}},
        {"\x1b\x1b[" + std::string(58, '0') + "1;5A" + "b", {Char('b')}},
        {"\x1bO" + std::string(70, '1') + " Ab", {Char(' '), Char('A'), Char('b')}},
        {"\x1b]0;" + std::string(70, 't') + "\x1b\\b", {Char('b')}},
        {"\x1b]0;" + std::string(70, 't') + "\x1b[Ab", {Ext(72), Char('b')}},
    };
    for (const Case& c : cases) {
        const std::vector<KeyEvent> whole = DecodeWhole(c.bytes);
        EXPECT_EQ(whole, c.keys) << "in one read: " << Printable(c.bytes);
        for (std::size_t piece : {1, 2, 3, 7, 63, 64, 65, 66}) {
            std::vector<Chunk> chunks;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece)
                chunks.push_back({std::chrono::milliseconds(chunks.size()), c.bytes.substr(at, piece)});
            EXPECT_EQ(Decode(chunks), c.keys)
                << "in pieces of " << piece << ", 1 ms apart: " << Printable(c.bytes);
        }
    }
}

// A host that reads late, the window passed and no Expire called, gets the
// keys that a punctual one gets.
TEST(KeyDecoder, AReadAfterTheWindowFindsWhatWasOpenResolved) {
    const std::string longString =
        "\x1bP<>" + std::string(65, '\xc8') + "\xda" + std::string(1, '\0') + "\xc8";
    struct LateCase {
        std::vector<Chunk> chunks;
        std::vector<KeyEvent> keys;
    };
    const LateCase cases[] = {
        {{{0ms, "\x1b"}, {300ms, "P]" + longString}}, {Key(pc::key::Escape), Char('P'), Char(']')}},
        {{{0ms, "\x1b"}, {40ms, "x"}}, {Key(pc::key::Escape), Char('x')}},
        {{{0ms, "\x1b["}, {40ms, "A"}}, {Ext(26), Char('A')}},
        {{{0ms, "\x1b]0;title"}, {40ms, "\ab"}}, {Code(7), Char('b')}},
    };
    for (const LateCase& c : cases) {
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        for (const Chunk& chunk : c.chunks) decoder.Feed(chunk.bytes, kStart + chunk.at);
        decoder.Expire(kStart + c.chunks.back().at + 10s);
        keys = decoder.TakeKeys();
        EXPECT_EQ(keys, c.keys) << Printable(c.chunks.back().bytes);
        EXPECT_EQ(Decode(c.chunks), c.keys) << "on time: " << Printable(c.chunks.back().bytes);
    }
}

// The bytes of typed text give the keys the window and the page give for them.
TEST(KeyDecoder, TypedTextGivesWhatEveryHostGives) {
    ForEachCase(typed_text::kTypedTextCases, [](const typed_text::TypedTextCase& c) {
        std::vector<KeyEvent> expected;
        if (c.expected) expected.push_back(*c.expected);
        ExpectDecoded({{std::string(c.bytes), expected}});
    });
}

// ---- The keyboard protocol's key reports ----

namespace {

struct NamedSequence {
    std::string_view name;
    std::string number;  // CSI number ; modifiers final
    char final;
};

// How a terminal of the protocol sends the keys that are no text, its
// disambiguate flag pushed: every one in one of two forms.
const NamedSequence kReportedKeys[] = {
    {"Up", "1", 'A'},     {"Down", "1", 'B'},   {"Right", "1", 'C'},   {"Left", "1", 'D'},
    {"Home", "1", 'H'},   {"End", "1", 'F'},    {"PgUp", "5", '~'},    {"PgDn", "6", '~'},
    {"Insert", "2", '~'}, {"Delete", "3", '~'}, {"F1", "1", 'P'},      {"F2", "1", 'Q'},
    {"F3", "13", '~'},    {"F4", "1", 'S'},     {"F5", "15", '~'},     {"F10", "21", '~'},
    {"F12", "24", '~'},   {"Escape", "27", 'u'}, {"Enter", "13", 'u'}, {"Tab", "9", 'u'},
    {"Backspace", "127", 'u'},
};

int ModifierParameter(pc::Modifiers held) { return 1 + (held.shift ? 1 : 0) + (held.alt ? 2 : 0) + (held.ctrl ? 4 : 0); }

// What the terminal sends for a key of the shared table: text where the key
// makes text, a report where it does not.
std::string ProtocolBytes(const pc_keys::PcKeyCase& shared) {
    const int modifiers = ModifierParameter(shared.held);
    const std::string withModifiers = modifiers > 1 ? ";" + std::to_string(modifiers) : "";
    for (const NamedSequence& named : kReportedKeys) {
        if (named.name != shared.key) continue;
        // Enter, Tab and Backspace alone still come as their bytes, so that a
        // shell left with the flag still takes them.
        if (modifiers == 1 && named.name == "Enter") return "\r";
        if (modifiers == 1 && named.name == "Tab") return "\t";
        if (modifiers == 1 && named.name == "Backspace") return "\x7f";
        if (named.final != 'u' && named.number == "1" && modifiers == 1) return std::string("\x1b[") + named.final;
        return "\x1b[" + named.number + withModifiers + named.final;
    }
    const bool text = !shared.held.alt && !shared.held.ctrl;
    if (text) return std::string(shared.key);
    const char unshifted = char(std::tolower(static_cast<unsigned char>(shared.key[0])));
    return "\x1b[" + std::to_string(int(unshifted)) + withModifiers + "u";
}

}  // namespace

// Through the protocol's reports the terminal gives the keys that the window
// and the page give for the same keys.
TEST(KeyDecoder, KeyReportsGiveWhatEveryHostGives) {
    ForEachCase(pc_keys::kSharedCases, [](const pc_keys::PcKeyCase& shared) {
        ExpectDecoded({{ProtocolBytes(shared), {shared.expected}}}, kKeyReports);
    });
}

// A key gives what it gives where the terminal encodes it the old way: the
// report beside the bytes the same key sends without the flag.
TEST(KeyDecoder, KeyReportsGiveWhatTheOldEncodingGave) {
    struct SameKey {
        const char* name;
        std::string report;
        std::string legacy;
    };
    const SameKey cases[] = {
        {"Escape", "\x1b[27u", "\x1b"},
        {"Ctrl-Escape", "\x1b[27;5u", "\x1b"},
        {"Shift-Enter", "\x1b[13;2u", "\r"},
        {"Ctrl-Enter", "\x1b[13;5u", "\r"},
        {"Alt-Enter", "\x1b[13;3u", "\x1b\r"},
        {"Shift-Tab", "\x1b[9;2u", "\x1b[Z"},
        {"Ctrl-Tab", "\x1b[9;5u", "\t"},
        {"Alt-Tab", "\x1b[9;3u", "\x1b\t"},
        {"Ctrl-Backspace", "\x1b[127;5u", "\b"},
        {"Alt-Backspace", "\x1b[127;3u", "\x1b\x7f"},
        {"Ctrl-Alt-Backspace", "\x1b[127;7u", "\x1b\b"},
        {"Ctrl-Space", "\x1b[32;5u", std::string(1, '\0')},
        {"Alt-Space", "\x1b[32;3u", "\x1b "},
        {"Ctrl-A", "\x1b[97;5u", "\x01"},
        {"Ctrl-H", "\x1b[104;5u", "\b"},
        {"Ctrl-I", "\x1b[105;5u", "\t"},
        {"Ctrl-J", "\x1b[106;5u", "\n"},
        {"Ctrl-M", "\x1b[109;5u", "\r"},
        {"Ctrl-[", "\x1b[91;5u", "\x1b"},
        {"Ctrl-2", "\x1b[50;5u", std::string(1, '\0')},
        {"Ctrl-6", "\x1b[54;5u", "\x1e"},
        {"Ctrl-/", "\x1b[47;5u", "\x1f"},
        {"Ctrl-1, which has no control code", "\x1b[49;5u", "1"},
        {"Ctrl-C", "\x1b[99;5u", "\x03"},
        {"Alt-Z", "\x1b[122;3u", "\x1bz"},
        {"Alt-Shift-Q", "\x1b[113;4u", "\x1bQ"},
        {"Alt-=", "\x1b[61;3u", "\x1b="},
        {"Alt--", "\x1b[45;3u", "\x1b-"},
        {"Alt-9", "\x1b[57;3u", "\x1b" "9"},
        {"Alt-é: the character", "\x1b[233;3u", "\x1b\xc3\xa9"},
        // The keypad, reported as keys of its own.
        {"keypad Enter", "\x1b[57414u", "\r"},
        {"keypad 7", "\x1b[57406u", "7"},
        {"keypad minus", "\x1b[57412u", "-"},
        {"Alt with keypad minus", "\x1b[57412;3u", "\x1b-"},
        {"keypad Left", "\x1b[57417u", "\x1b[D"},
        {"Ctrl with keypad Home", "\x1b[57423;5u", "\x1b[1;5H"},
        {"keypad Delete", "\x1b[57426u", "\x1b[3~"},
        {"keypad 5 without Num Lock", "\x1b[57427~", ""},
        // Caps Lock and Num Lock are reported with keys that make no text.
        {"Escape with Num Lock", "\x1b[27;129u", "\x1b"},
        {"Ctrl-C with Num Lock", "\x1b[99;133u", "\x03"},
        {"Ctrl-A with Caps Lock", "\x1b[97;69u", "\x01"},
        {"Up with Num Lock", "\x1b[1;129A", "\x1b[A"},
        {"Ctrl-Up with Caps Lock", "\x1b[1;69A", "\x1b[1;5A"},
    };
    ForEachCase(cases, [](const SameKey& c) {
        const std::vector<KeyEvent> legacy = DecodeWhole(c.legacy);
        ExpectDecoded({{c.report, legacy}}, kKeyReports);
    });
}

// Where the old encoding sends one key as two, an Escape before it, the
// report gives one key, as the window gives it; and a key the PC does not
// have gives none.
TEST(KeyDecoder, KeyReportsOfKeysTheOldEncodingSplit) {
    ExpectDecoded({
        {"\x1b[97;7u", {Ext(30)}},                   // Ctrl-Alt-A: Alt wins
        {"\x1b[27;3u", {Key(pc::key::Escape)}},      // Alt-Escape
        {"\x1b[97;6u\x1b[99;6u", {Code(1), kBreak}},  // Ctrl-Shift-A, Ctrl-Shift-C
        {"\x1b[49;4u", {Ext(120)}},                  // Alt-Shift-1, Alt-! on a US keyboard
        {"\x1b[97;9u\x1b[97;17u\x1b[97;33u", {}},  // Super, Hyper, Meta
        {"\x1b[57376u\x1b[57358u\x1b[57441u\x1b[1E\x1b[233;5u", {}},  // F13, Caps Lock, Shift alone, keypad 5, Ctrl-é
        {"\x1b[99;5u\x1b[99;5u", {kBreak, kBreak}},
    }, kKeyReports);
}

// With event types reported, a key let go is no key and a key held down is
// one more each time it repeats; whatever the form of the report.
TEST(KeyDecoder, KeyReportsOfReleasesAndRepeats) {
    ExpectDecoded({
        {"\x1b[97;1:1u\x1b[97;1:3u", {Char('a')}},
        {"\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:2u\x1b[97;1:3u", {Char('a'), Char('a'), Char('a')}},
        {"\x1b[97:65;2:1u\x1b[97:65;2:3u", {Char('A')}},  // with its shifted key
        {"\x1b[97;5:1u\x1b[97;5:3u", {Code(1)}},          // Ctrl-A
        {"\x1b[13;1:3u\x1b[27;1:3u\x1b[9;1:3u\x1b[127;1:3u", {}},
        {"\x1b[1;1:1A\x1b[1;1:2A\x1b[1;1:3A", {Ext(72), Ext(72)}},  // Up
        {"\x1b[5;1:3~\x1b[1;1:3P\x1b[57399;1:3u", {}},              // PgUp, F1, the keypad's 0
        {"\x1b[99;5:3u", {}},                                          // Ctrl-C let go
    }, kKeyReports);
}

// Under the protocol Escape is a whole sequence of its own: known at once,
// never after a window.
TEST(KeyDecoder, AReportedEscapeWaitsForNothing) {
    KeyDecoder decoder(KeyDecoder::kEscapeWindow, kKeyReports);
    decoder.Feed("\x1b[27u", kStart);
    EXPECT_EQ(decoder.TakeKeys(), std::vector{Key(pc::key::Escape)});
    EXPECT_FALSE(decoder.Deadline());
}

// Ctrl-Z reported as a key is no key, but a stop for the host to carry out;
// without the protocol the same bytes are swallowed as before.
TEST(KeyDecoder, AReportedCtrlZAsksForAStop) {
    KeyDecoder reports(KeyDecoder::kEscapeWindow, kKeyReports);
    reports.Feed("a\x1b[122;5ub", kStart);
    EXPECT_EQ(reports.TakeKeys(), (std::vector{Char('a'), Char('b')}));
    EXPECT_TRUE(reports.TakeSuspend());
    EXPECT_FALSE(reports.TakeSuspend()) << "once for each";
    reports.Feed("\x1b[122;133u", kStart);
    EXPECT_TRUE(reports.TakeSuspend()) << "with Num Lock";
    reports.Feed("\x1b[122;5:3u", kStart);
    EXPECT_FALSE(reports.TakeSuspend()) << "let go";

    KeyDecoder plain;
    plain.Feed("a\x1b[122;5ub", kStart);
    EXPECT_EQ(plain.TakeKeys(), (std::vector{Char('a'), Char('b')}));
    EXPECT_FALSE(plain.TakeSuspend());
}

// The terminal's answers to the questions at start, when they come too late
// to be taken as answers, are no keys in either mode.
TEST(KeyDecoder, LateAnswersAreNoKeys) {
    for (terminal::InputModes modes : {terminal::InputModes{}, kKeyReports})
        ExpectDecoded({{"\x1b[?1ua\x1b[2;3Rb\x1b[2;2R\x1b[?62;22cc", {Char('a'), Char('b'), Char('c')}}}, modes);
}
