#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Telnet as BBS software speaks it: the server offers binary both ways, its
// own echo and no go-ahead, and asks for the window size and the terminal
// type, all in its first write, and never waits for the answers. Commands are
// taken out of what the caller sends; a data byte 0xFF goes out doubled.
namespace bbs {

namespace telnet {
inline constexpr std::uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;
inline constexpr std::uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31;
inline constexpr std::uint8_t kIs = 0, kSend = 1;  // the terminal type's subcommands
}  // namespace telnet

// What the server says first.
std::string TelnetGreeting();

// `data` as it goes over the connection: each 0xFF doubled.
void AppendTelnetData(std::string& out, std::string_view data);

struct WindowSize {
    int columns = 0, rows = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The caller's side of the connection: data bytes out of what it sends, the
// answers its negotiation needs, and what it told of its terminal. Pure. Its
// memory is bounded whatever comes: a subnegotiation longer than any the
// server takes is dropped, replies that are not taken are not kept beyond a
// limit, and a caller that negotiates without end is answered only so often.
class TelnetInput {
public:
    static constexpr std::size_t kLongestSubnegotiation = 64;
    static constexpr std::size_t kMostReplyBytes = 1024;
    static constexpr int kMostNegotiations = 256;

    // Appends the data bytes among `bytes` to `data`. Enter comes as CR, CR
    // NUL or CR LF: each is one CR. A NUL after CR is data where it may start
    // a key (a doorway terminal's extended keys).
    void Feed(std::string_view bytes, std::string& data);
    void KeepNulAfterCr(bool keep) { keepNulAfterCr_ = keep; }

    // Bytes to send back to the caller, once each.
    std::string TakeReplies();

    // The window size the caller last told, once after each telling.
    std::optional<WindowSize> TakeWindowSize();
    // The terminal type the caller named, lower case; empty while it has not.
    const std::string& TerminalType() const { return terminalType_; }
    // The caller said it will name its terminal type, and has not yet.
    bool TerminalTypeAwaited() const { return callerDoes_[telnet::kTerminalType] && terminalType_.empty(); }

    // The caller has negotiated more than it is answered for (or tried to
    // grow a subnegotiation without end), once: a bell is its due.
    bool TakeFlooded();

private:
    enum class Phase { Data, Command, Option, Subnegotiation, SubnegotiationCommand };

    void Negotiate(std::uint8_t verb, std::uint8_t option);
    void EndSubnegotiation();
    void Reply(std::uint8_t verb, std::uint8_t option);
    void Overflowed();

    Phase phase_ = Phase::Data;
    std::uint8_t verb_ = 0;
    bool afterCr_ = false;
    bool keepNulAfterCr_ = false;
    std::string subnegotiation_;  // its option first
    bool subnegotiationTooLong_ = false;
    std::string replies_;
    int negotiations_ = 0;
    bool flooded_ = false, floodTold_ = false;
    bool askedTerminalType_ = false;
    // Per option: whether the caller does it (WILL) and whether the server does (DO).
    std::array<bool, 256> callerDoes_{}, serverDoes_{};
    std::optional<WindowSize> windowSize_;
    std::string terminalType_;
};

}  // namespace bbs
