// What a caller sends over telnet, taken apart.
//
// The first byte chooses. Even: the rest is any bytes from a caller, commands
// and all; fed in one read and in reads cut at random places, they must give
// the same data, the same replies and the same window size and terminal type,
// and never more replies than the limit. Odd: the rest is data the server
// sends, and what it sends for it, read back, must be that data with each
// Enter (CR LF or CR NUL) as one CR, with no reply asked for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "FuzzInput.h"
#include "host/link/TelnetCodec.h"

namespace {

struct Taken {
    std::string data, replies;
    std::optional<bbs::WindowSize> size;
    std::string type;
};

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

Taken FeedInPieces(const std::string& bytes, fuzz::Random* cuts, bool keepNul) {
    bbs::TelnetInput telnet;
    telnet.KeepNulAfterCr(keepNul);
    Taken taken;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = cuts ? 1 + cuts->Below(64) : bytes.size();
        telnet.Feed(bytes.substr(at, length), taken.data);
        at += length;
        const std::string replies = telnet.TakeReplies();
        Check(replies.size() <= bbs::TelnetInput::kMostReplyBytes, "replies beyond the limit");
        taken.replies += replies;
        if (auto size = telnet.TakeWindowSize()) taken.size = size;
    }
    taken.type = telnet.TerminalType();
    return taken;
}

// Each Enter one CR, the slow way.
std::string AsReceived(const std::string& data, bool keepNul) {
    std::string collapsed;
    bool afterCr = false;
    for (const char c : data) {
        if (afterCr && (c == '\n' || (c == '\0' && !keepNul))) {
            afterCr = false;
            continue;
        }
        afterCr = c == '\r';
        collapsed += c;
    }
    return collapsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t choice = input.Byte();
    const bool keepNul = choice & 2;
    const std::string rest = input.Rest();
    fuzz::Random cuts = fuzz::Random::From(data, size);
    if (choice % 2 == 0) {
        const Taken whole = FeedInPieces(rest, nullptr, keepNul), pieces = FeedInPieces(rest, &cuts, keepNul);
        Check(whole.data == pieces.data, "data depends on how reads cut it");
        Check(whole.replies == pieces.replies, "replies depend on how reads cut it");
        Check(whole.size == pieces.size, "the window size depends on how reads cut it");
        Check(whole.type == pieces.type, "the terminal type depends on how reads cut it");
        Check(whole.data.size() <= rest.size(), "more data than bytes");
        return 0;
    }
    std::string sent;
    bbs::AppendTelnetData(sent, rest);
    const Taken taken = FeedInPieces(sent, &cuts, keepNul);
    Check(taken.data == AsReceived(rest, keepNul), "data sent is not the data received");
    Check(taken.replies.empty(), "data asked for a reply");
    return 0;
}
