// The caller's side of telnet: data out of commands, the answers negotiation
// needs and no more, and memory bounded whatever a caller sends.
#include <gtest/gtest.h>

#include <string>

#include "host/link/TelnetCodec.h"
#include "tests/support/CaseTable.h"

namespace {

using namespace bbs::telnet;

// Takes ints so that telnet constants and characters can stand in one list. Bytes are appended one
// by one, so a 0 is kept, where a string literal converted to std::string would end at it.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += char(b);
    return out;
}

struct Fed {
    // What passes on as the caller's input, and what is to be sent back to the caller.
    std::string data, replies;
};

// Fed whole and fed a byte at a time: the same data and the same replies.
Fed FeedWhole(const std::string& in) {
    bbs::TelnetInput telnet;
    Fed fed;
    telnet.Feed(in, fed.data);
    // Taken once, after all input, so this holds the replies to the whole text and can be compared
    // with the byte-wise run.
    fed.replies = telnet.TakeReplies();
    return fed;
}

// One TelnetInput serves all the calls, so whatever it has half read must survive from one Feed to
// the next: a doubled IAC arrives here as two calls and must still give one 0xFF.
Fed FeedByBytes(const std::string& in) {
    bbs::TelnetInput telnet;
    Fed fed;
    for (char c : in) telnet.Feed(std::string(1, c), fed.data);
    fed.replies = telnet.TakeReplies();
    return fed;
}

}  // namespace

TEST(TelnetInput, DataRepliesAndLineEnds) {
    struct Case {
        const char* name;
        std::string in, data, replies;
    };
    // The text with a NUL gives its length, 4, or it would end at the NUL; "a\xff" "b" is split
    // because the b would otherwise be read as another hex digit. In the case taken back after
    // agreeing, DO ECHO gets no reply, the first DONT gets WONT, and the second changes nothing
    // and gets none.
    const Case cases[] = {
        {"plain text", "abc", "abc", ""},
        {"a doubled IAC is one 0xFF", Bytes({'a', kIac, kIac, 'b'}), "a\xff" "b", ""},
        {"CR LF is one Enter", "a\r\nb", "a\rb", ""},
        {"CR NUL is one Enter", std::string("a\r\0b", 4), "a\rb", ""},
        {"a lone CR is one Enter", "a\rb", "a\rb", ""},
        {"two lone CRs are two", "\r\r", "\r\r", ""},
        {"CR CR LF is two", "\r\r\n", "\r\r", ""},
        {"a lone LF stays", "\n", "\n", ""},
        {"a command between CR and LF: still one", Bytes({'\r', kIac, 241, '\n'}), "\r", ""},
        {"NOP, AYT and GA ask nothing", Bytes({kIac, 241, kIac, 246, kIac, 249, 'x'}), "x", ""},
        {"the caller agrees to what was asked: no reply",
         Bytes({kIac, kWill, kBinary, kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead, kIac, kWill, kWindowSize}), "",
         ""},
        {"an option the server does not do", Bytes({kIac, kDo, 5}), "", Bytes({kIac, kWont, 5})},
        {"an option the caller may not do", Bytes({kIac, kWill, 39}), "", Bytes({kIac, kDont, 39})},
        {"the terminal type is asked for once the caller will say it",
         Bytes({kIac, kWill, kTerminalType, kIac, kWill, kTerminalType}), "",
         Bytes({kIac, kSb, kTerminalType, kSend, kIac, kSe})},
        {"a refusal of what was offered needs no reply", Bytes({kIac, kDont, kEcho, kIac, kWont, kBinary}), "", ""},
        {"taken back after agreeing: acknowledged once",
         Bytes({kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDont, kEcho}), "", Bytes({kIac, kWont, kEcho})},
        {"a subnegotiation is no data", Bytes({'a', kIac, kSb, kWindowSize, 0, 80, 0, 25, kIac, kSe, 'b'}), "ab", ""},
        {"an unknown subnegotiation too", Bytes({kIac, kSb, 99, 'x', 'y', kIac, kSe, 'z'}), "z", ""},
    };
    ForEachCase(cases, [](const Case& c) {
        const Fed whole = FeedWhole(c.in), byBytes = FeedByBytes(c.in);
        EXPECT_EQ(whole.data, c.data);
        EXPECT_EQ(whole.replies, c.replies);
        EXPECT_EQ(byBytes.data, c.data) << "fed a byte at a time";
        EXPECT_EQ(byBytes.replies, c.replies) << "fed a byte at a time";
    });
}

// In doorway mode a NUL after CR may start an extended key (NUL, scan code).
TEST(TelnetInput, NulAfterCrKeptForDoorway) {
    bbs::TelnetInput telnet;
    // Without this the NUL is swallowed as part of the Enter, as the CR NUL case above shows.
    telnet.KeepNulAfterCr(true);
    std::string data;
    telnet.Feed(std::string("\r\0\x48", 3), data);
    EXPECT_EQ(data, std::string("\r\0\x48", 3));
}

TEST(TelnetInput, WhatTheCallerTellsOfItsTerminal) {
    struct Case {
        const char* name;
        std::string in;
        // No value means no usable report came, which is different from a reported 0x0.
        std::optional<bbs::WindowSize> size;
        std::string type;
    };
    // Sizes are two bytes each, high byte first, counted after doubled IACs are undone. For 255
    // the bytes 0, 255, 255 become 0, 255; for 65535 the eight IACs become four bytes of 255, and
    // 255 * 256 + 255 = 65535. The case of the wrong length has three bytes where four are needed.
    const Case cases[] = {
        {"80x25", Bytes({kIac, kSb, kWindowSize, 0, 80, 0, 25, kIac, kSe}), bbs::WindowSize{80, 25}, ""},
        {"a width of 255, its IAC doubled", Bytes({kIac, kSb, kWindowSize, 0, kIac, kIac, 0, 25, kIac, kSe}),
         bbs::WindowSize{255, 25}, ""},
        {"65535x65535", Bytes({kIac, kSb, kWindowSize, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kSe}),
         bbs::WindowSize{65535, 65535}, ""},
        {"0x0, as a client that does not know", Bytes({kIac, kSb, kWindowSize, 0, 0, 0, 0, kIac, kSe}),
         bbs::WindowSize{0, 0}, ""},
        {"a window size of the wrong length", Bytes({kIac, kSb, kWindowSize, 0, 80, 25, kIac, kSe}), std::nullopt, ""},
        {"the terminal type, in lower case",
         Bytes({kIac, kSb, kTerminalType, kIs, 'S', 'y', 'n', 'c', 'T', 'E', 'R', 'M', kIac, kSe}), std::nullopt,
         "syncterm"},
        {"a terminal type that is no answer", Bytes({kIac, kSb, kTerminalType, kSend, kIac, kSe}), std::nullopt, ""},
    };
    ForEachCase(cases, [](const Case& c) {
        bbs::TelnetInput telnet;
        std::string data;
        telnet.Feed(c.in, data);
        // Reports about the terminal must not reach the program as typed keys.
        EXPECT_EQ(data, "");
        EXPECT_EQ(telnet.TakeWindowSize(), c.size);
        // Taking the size clears it, so one report is not handled as two resizes.
        EXPECT_EQ(telnet.TakeWindowSize(), std::nullopt) << "once";
        EXPECT_EQ(telnet.TerminalType(), c.type);
    });
}

// A flood of negotiation, or a subnegotiation without end, is answered only so
// far, costs no more memory than the limits and one bell; data after it is data.
TEST(TelnetInput, FloodsAreBounded) {
    struct Case {
        const char* name;
        std::string flood;
    };
    std::string options, subnegotiation = Bytes({kIac, kSb, kTerminalType, kIs});
    // Each round is 9 bytes, 900,000 in all. A three-byte answer to each WILL and DO would come to
    // 600,000 bytes of replies. WONT between the WILLs withdraws the option, so each WILL is a
    // fresh offer.
    for (int i = 0; i < 100000; ++i) options += Bytes({kIac, kWill, 39, kIac, kWont, 39, kIac, kDo, 7});
    // The IAC SE at the end closes the subnegotiation; without it the "ok" fed later would still
    // belong to the terminal type.
    subnegotiation += std::string(1 << 20, 'x') + Bytes({kIac, kSe});
    const Case cases[] = {{"endless options", options}, {"a terminal type of 1 MB", subnegotiation}};
    ForEachCase(cases, [](const Case& c) {
        bbs::TelnetInput telnet;
        std::string data;
        // 4096 is no multiple of the 9-byte round, so pieces end inside commands: the first holds
        // 455 rounds and one IAC. The last piece may be shorter, as substr stops at the end.
        for (std::size_t at = 0; at < c.flood.size(); at += 4096) telnet.Feed(c.flood.substr(at, 4096), data);
        telnet.Feed("ok", data);
        EXPECT_EQ(data, "ok");
        // Nothing was taken during the flood, so the limit has to hold for replies piling up
        // unsent.
        EXPECT_LE(telnet.TakeReplies().size(), bbs::TelnetInput::kMostReplyBytes);
        EXPECT_TRUE(telnet.TakeFlooded());
        EXPECT_FALSE(telnet.TakeFlooded()) << "one bell";
        // A type that is too long is dropped whole, not cut to its first part; the options case
        // never sends one.
        EXPECT_EQ(telnet.TerminalType(), "");
    });
}

TEST(TelnetOutput, GreetingAndDoubledIac) {
    // Compared byte for byte, so the order counts too. These seven requests are why a caller's
    // agreement to them, in the cases above, gets no further reply.
    EXPECT_EQ(bbs::TelnetGreeting(),
              Bytes({kIac, kWill, kBinary, kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead, kIac, kDo, kBinary,
                     kIac, kDo, kSuppressGoAhead, kIac, kDo, kWindowSize, kIac, kDo, kTerminalType}));
    struct Case {
        std::string data, sent;
    };
    const Case cases[] = {{"", ""}, {"abc", "abc"}, {"\xff", "\xff\xff"}, {"a\xff\xff" "b", "a\xff\xff\xff\xff" "b"}};
    ForEachCase(cases, [](const Case& c) {
        // Starts with text already in the buffer to show that the data is added after it and that
        // what was there stays as it is.
        std::string out = "<";
        bbs::AppendTelnetData(out, c.data);
        EXPECT_EQ(out, "<" + c.sent);
    });
}
