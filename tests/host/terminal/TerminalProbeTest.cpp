// What start-up makes of the terminal's answers to its questions, and of the
// keys typed while it waits for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/KeyDecoder.h"
#include "host/terminal/TerminalProbe.h"
#include "tests/support/CaseTable.h"

using namespace std::chrono_literals;
using pc::KeyEvent;
using terminal::Charset;

namespace {

const terminal::Instant kStart{};

KeyEvent Char(char c) { return {pc::CharacterKey(std::uint8_t(c)), false}; }
KeyEvent Ext(std::uint8_t scan) { return {pc::ExtendedKey(scan), false}; }
const KeyEvent kEscape{pc::key::Escape, false};

struct Chunk {
    std::chrono::milliseconds at;  // after the questions were written
    std::string bytes;
};

struct Outcome {
    terminal::ProbeAnswers answers;
    std::chrono::milliseconds wentOn{};  // when start-up went on
    std::vector<KeyEvent> keys;          // what the decoder made of the rest
};

// The host's start-up: the reader takes what comes until it is done; from
// then on everything still goes through it to the key decoder, as the host
// passes the terminal's input on.
Outcome Probe(const std::vector<Chunk>& chunks, bool askCharset = true) {
    terminal::ProbeReader reader(askCharset, kStart);
    std::size_t next = 0;
    Outcome outcome;
    outcome.wentOn = terminal::kProbePatience;
    for (; next < chunks.size() && !reader.Done(kStart + chunks[next].at); ++next) {
        reader.Feed(chunks[next].bytes, kStart + chunks[next].at);
        if (reader.Done(kStart + chunks[next].at)) {
            outcome.wentOn = chunks[next++].at;
            break;
        }
    }
    outcome.answers = reader.Answers();
    terminal::KeyDecoder decoder(terminal::KeyDecoder::kEscapeWindow,
                                 {.bracketedPaste = true, .keyReports = outcome.answers.keyboardProtocol});
    const auto pass = [&] {
        for (const terminal::TypedBytes& typed : reader.TakeTyped()) decoder.Feed(typed.bytes, typed.at);
    };
    pass();
    for (; next < chunks.size(); ++next) {
        reader.Feed(chunks[next].bytes, kStart + chunks[next].at);
        pass();
    }
    decoder.Expire(kStart + 10s);
    outcome.keys = decoder.TakeKeys();
    return outcome;
}

// The answers of a few terminals: the keyboard protocol's flags, where the
// cursor went after é on row 2, the device attributes.
const std::string kKittyAnswers = "\x1b[?0u\x1b[2;2R\x1b[?62;52c";
const std::string kXtermAnswers = "\x1b[2;2R\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
const std::string kEightBitXtermAnswers = "\x1b[2;3R\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

std::vector<Chunk> Bytewise(const std::string& bytes, std::chrono::milliseconds from) {
    std::vector<Chunk> chunks;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        chunks.push_back({from + std::chrono::milliseconds(i), bytes.substr(i, 1)});
    return chunks;
}

}  // namespace

TEST(TerminalProbe, TheQuestionsInOneWriteAndTheTestCharacterErased) {
    EXPECT_EQ(terminal::ProbeRequest(true), "\x1b[?u\x1b[2H\xc3\xa9\x1b[6n\x1b[2H  \x1b[c");
    EXPECT_EQ(terminal::ProbeRequest(false), "\x1b[?u\x1b[c");
}

TEST(TerminalProbe, AnswersAndWhatWasTypedMeanwhile) {
    struct ProbeCase {
        const char* name;
        std::vector<Chunk> chunks;
        bool keyboardProtocol;
        Charset charset;
        bool complete;
        std::chrono::milliseconds wentOn;
        std::vector<KeyEvent> keys;
    };
    const ProbeCase cases[] = {
        {"kitty: the protocol, UTF-8", {{3ms, kKittyAnswers}}, true, Charset::Utf8, true, 3ms, {}},
        {"xterm in UTF-8", {{2ms, kXtermAnswers}}, false, Charset::Utf8, true, 2ms, {}},
        {"xterm in 8-bit characters", {{2ms, kEightBitXtermAnswers}}, false, Charset::EightBit, true, 2ms, {}},
        {"tmux", {{1ms, "\x1b[2;2R\x1b[?1;2c"}}, false, Charset::Utf8, true, 1ms, {}},
        {"the Linux console", {{1ms, "\x1b[2;2R\x1b[?6c"}}, false, Charset::Utf8, true, 1ms, {}},
        {"each answer in a read of its own", {{1ms, "\x1b[?1u"}, {2ms, "\x1b[2;2R"}, {3ms, "\x1b[?62c"}}, true,
         Charset::Utf8, true, 3ms, {}},
        {"no answer at all", {}, false, Charset::Unknown, false, 200ms, {}},
        {"device attributes alone", {{4ms, "\x1b[?62c"}}, false, Charset::Unknown, true, 4ms, {}},
        {"a cursor report but no attributes", {{4ms, "\x1b[2;3R"}}, false, Charset::EightBit, false, 200ms, {}},
        // After the wait, answers are no answers; the decoder swallows them
        // as it swallows any report: no key, the keys around them kept.
        {"a late answer", {{250ms, "a" + kKittyAnswers + "b"}}, false, Charset::Unknown, false, 200ms,
         {Char('a'), Char('b')}},
        {"a late answer after a report", {{20ms, "\x1b[?1u"}, {300ms, "\x1b[2;3R\x1b[?62cx"}}, true,
         Charset::Unknown, false, 200ms, {Char('x')}},
        // An answer begun in time and ended after it, over a slow link: its
        // tail is no key, however it is cut.
        {"a cursor report's tail after the wait", {{150ms, "\x1b[2;2"}, {300ms, "R\x1b[?62c"}, {400ms, "y"}}, false,
         Charset::Unknown, false, 200ms, {Char('y')}},
        {"the attributes' tail after the wait", {{10ms, "\x1b[2;2R\x1b[?6"}, {300ms, "2;52c"}, {310ms, "z"}}, false,
         Charset::Utf8, false, 200ms, {Char('z')}},
        {"a late answer begun after the wait", {{250ms, "\x1b[2;2"}, {300ms, "R\x1b[?62c"}}, false,
         Charset::Unknown, false, 200ms, {}},
        {"keys after a late answer are keys", {{300ms, "\x1b[?62c"}, {310ms, "\x1b[2;2R"}, {320ms, "\x1b"}}, false,
         Charset::Unknown, false, 200ms, {kEscape}},
        {"an Escape typed after the wait is not held", {{300ms, "\x1b"}, {400ms, "q"}}, false,
         Charset::Unknown, false, 200ms, {kEscape, Char('q')}},
        {"a key sequence after the wait", {{300ms, "\x1b[2"}, {301ms, "~"}, {400ms, "\x1b[1;5A"}}, false,
         Charset::Unknown, false, 200ms, {Ext(82), Ext(141)}},
        // Keys typed before, between and after the answers reach the program
        // in order, and quiet spells stay: an Escape typed before a letter
        // is Escape, not Alt with the letter.
        {"keys typed before the answers", {{0ms, "ab\x1b[A"}, {10ms, kKittyAnswers}}, true, Charset::Utf8, true,
         10ms, {Char('a'), Char('b'), Ext(72)}},
        {"keys between the answers", {{5ms, "\x1b[?0uq\x1b[2;2Rr\x1b[?62cs"}}, true, Charset::Utf8, true, 5ms,
         {Char('q'), Char('r'), Char('s')}},
        {"Escape typed, then a letter", {{0ms, "\x1b"}, {60ms, "x"}, {90ms, kXtermAnswers}}, false,
         Charset::Utf8, true, 90ms, {kEscape, Char('x')}},
        {"Escape typed just before the answers", {{0ms, "\x1b"}, {60ms, kXtermAnswers}, {120ms, "x"}}, false,
         Charset::Utf8, true, 60ms, {kEscape, Char('x')}},
        {"Alt with a letter", {{0ms, "\x1bx" + kXtermAnswers}}, false, Charset::Utf8, true, 0ms, {Ext(45)}},
        // Shift-F3, xterm's CSI 1 ; 2 R, is no answer: the probe's row is 2.
        {"Shift-F3 while it waits", {{0ms, "\x1b[1;2R"}, {8ms, kXtermAnswers}}, false, Charset::Utf8, true, 8ms,
         {Ext(86)}},
        {"a key sequence cut by the answers' read", {{0ms, "\x1b["}, {5ms, "D" + kXtermAnswers}}, false,
         Charset::Utf8, true, 5ms, {Ext(75)}},
    };
    ForEachCase(cases, [](const ProbeCase& c) {
        const Outcome outcome = Probe(c.chunks);
        EXPECT_EQ(outcome.answers.keyboardProtocol, c.keyboardProtocol);
        EXPECT_EQ(outcome.answers.charset, c.charset);
        EXPECT_EQ(outcome.answers.complete, c.complete);
        EXPECT_EQ(outcome.wentOn, c.wentOn);
        EXPECT_EQ(outcome.keys, c.keys);
    });
}

TEST(TerminalProbe, AnswersInPiecesAreAnswers) {
    for (const std::string& answers : {kKittyAnswers, kEightBitXtermAnswers}) {
        const Outcome whole = Probe({{0ms, answers}});
        const Outcome bytewise = Probe(Bytewise(answers, 0ms));
        EXPECT_EQ(bytewise.answers.keyboardProtocol, whole.answers.keyboardProtocol);
        EXPECT_EQ(bytewise.answers.charset, whole.answers.charset);
        EXPECT_TRUE(bytewise.answers.complete);
        EXPECT_EQ(bytewise.wentOn, std::chrono::milliseconds(answers.size() - 1));
        EXPECT_TRUE(bytewise.keys.empty());
    }
}

// Without the question about characters (SMIAPP_CHARSET=utf-8), a cursor
// report is nobody's answer: it goes to the decoder, which swallows it.
TEST(TerminalProbe, ACursorReportNotAskedForIsNoAnswer) {
    const Outcome outcome = Probe({{1ms, "\x1b[?1u\x1b[2;3R\x1b[?62c"}}, false);
    EXPECT_TRUE(outcome.answers.keyboardProtocol);
    EXPECT_EQ(outcome.answers.charset, Charset::Unknown);
    EXPECT_TRUE(outcome.answers.complete);
    EXPECT_TRUE(outcome.keys.empty());
}

TEST(TerminalProbe, WhenTheProgramRefusesTheTerminal) {
    using terminal::LocaleCharset;
    struct RefusalCase {
        const char* name;
        Charset measured;
        LocaleCharset locale;
        bool refused;
    };
    const RefusalCase cases[] = {
        {"UTF-8 measured, whatever the locale", Charset::Utf8, LocaleCharset::Other, false},
        {"UTF-8 measured, no locale", Charset::Utf8, LocaleCharset::Unsaid, false},
        {"8-bit measured, whatever the locale", Charset::EightBit, LocaleCharset::Utf8, true},
        {"no answer, a UTF-8 locale", Charset::Unknown, LocaleCharset::Utf8, false},
        {"no answer, no locale", Charset::Unknown, LocaleCharset::Unsaid, false},
        {"no answer, a Latin-1 locale", Charset::Unknown, LocaleCharset::Other, true},
    };
    ForEachCase(cases, [](const RefusalCase& c) {
        const auto refusal = terminal::CharsetRefusal(c.measured, c.locale, "de_DE.ISO-8859-1");
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (!refusal) return;
        EXPECT_EQ(refusal->find('\n'), std::string::npos) << "one line";
        EXPECT_NE(refusal->find("UTF-8 locale"), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find("--window"), std::string::npos) << *refusal;
        if (c.measured == Charset::Unknown) {
            EXPECT_NE(refusal->find("de_DE.ISO-8859-1"), std::string::npos) << "names the locale";
        }
    });
}

TEST(TerminalProbe, SmiappCharset) {
    EXPECT_FALSE(terminal::CharsetGivenAsUtf8(nullptr));
    EXPECT_FALSE(terminal::CharsetGivenAsUtf8(""));
    EXPECT_TRUE(terminal::CharsetGivenAsUtf8("utf-8"));
    EXPECT_TRUE(terminal::CharsetGivenAsUtf8("UTF8"));
    EXPECT_THROW(terminal::CharsetGivenAsUtf8("latin1"), std::invalid_argument);
}
