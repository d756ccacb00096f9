/*
 * Separates telnet commands from data in what a caller sends, and builds the bytes that go back.
 * The state machine works byte by byte and keeps its phase between calls, so a command may be
 * split across reads anywhere. Data is handed out at once, while replies, the window size and the
 * flood notice wait inside until taken. Options are answered from the same two tables that make up
 * the greeting.
 */
#include "host/link/TelnetCodec.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace bbs {

namespace {

using namespace telnet;

// What the server offers to do and asks the caller to do.
constexpr std::array<std::uint8_t, 3> kServerDoes = {kBinary, kEcho, kSuppressGoAhead};
// Negotiate accepts from the caller only what stands here, so a new entry is both asked for in the
// greeting and agreed to when offered.
constexpr std::array<std::uint8_t, 4> kCallerDoes = {kBinary, kSuppressGoAhead, kWindowSize, kTerminalType};

template <std::size_t N>
bool Among(const std::array<std::uint8_t, N>& options, std::uint8_t option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

void AppendCommand(std::string& out, std::uint8_t verb, std::uint8_t option) {
    out += char(kIac);
    out += char(verb);
    out += char(option);
}

const std::string kAskTerminalType = {char(kIac), char(kSb), char(kTerminalType), char(kSend), char(kIac),
                                      char(kSe)};

}  // namespace

// The offers and requests are taken as granted at once, as a BBS takes them:
// a client that says no says so, and one that says nothing is drawn for all
// the same.
std::string TelnetGreeting() {
    std::string out;
    for (std::uint8_t option : kServerDoes) AppendCommand(out, kWill, option);
    for (std::uint8_t option : kCallerDoes) AppendCommand(out, kDo, option);
    return out;
}

// Adds to out without clearing it: 01 FF 02 goes out as 01 FF FF 02.
void AppendTelnetData(std::string& out, std::string_view data) {
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t iac = std::min(data.find(char(kIac), at), data.size());
        out.append(data, at, iac - at);
        if (iac == data.size()) break;
        out += char(kIac);
        out += char(kIac);
        at = iac + 1;
    }
}

void TelnetInput::Feed(std::string_view bytes, std::string& data) {
    for (const char c : bytes) {
        const auto byte = std::uint8_t(c);
        switch (phase_) {
            case Phase::Data:
                if (byte == kIac) {
                    phase_ = Phase::Command;
                    break;
                }
                // The exchange clears the mark whatever byte follows, so CR LF LF gives CR and one
                // LF. With keepNulAfterCr_ the bytes 0D 00 48 stay whole; without it the NUL is
                // lost and 48 reads as the letter H.
                if (std::exchange(afterCr_, false) && (byte == '\n' || (byte == 0 && !keepNulAfterCr_))) break;
                afterCr_ = byte == '\r';
                data += c;
                break;
            case Phase::Command:
                phase_ = Phase::Data;
                if (byte == kIac) {
                    // A doubled 0xFF is data, so an LF after it no longer belongs to an earlier
                    // CR. Other commands leave the mark alone.
                    afterCr_ = false;
                    data += c;
                } else if (byte >= kWill && byte <= kDont) {
                    // 251 to 254 are WILL, WONT, DO and DONT, and the option follows in the next
                    // byte.
                    verb_ = byte;
                    phase_ = Phase::Option;
                } else if (byte == kSb) {
                    subnegotiation_.clear();
                    subnegotiationTooLong_ = false;
                    phase_ = Phase::Subnegotiation;
                }
                break;  // the other commands (NOP, AYT, GA, ...) ask nothing of a program
            case Phase::Option:
                phase_ = Phase::Data;
                Negotiate(verb_, byte);
                break;
            case Phase::Subnegotiation:
                // A plain byte beyond the 64 kept is dropped and marks the whole subnegotiation
                // too long, which makes EndSubnegotiation ignore it.
                if (byte == kIac)
                    phase_ = Phase::SubnegotiationCommand;
                else if (subnegotiation_.size() < kLongestSubnegotiation)
                    subnegotiation_ += c;
                else if (!std::exchange(subnegotiationTooLong_, true))
                    Overflowed();
                break;
            case Phase::SubnegotiationCommand:
                if (byte == kSe) {
                    phase_ = Phase::Data;
                    EndSubnegotiation();
                } else {
                    // IAC IAC is a 0xFF inside; anything else is taken as its end, as clients mean it.
                    phase_ = Phase::Subnegotiation;
                    if (byte == kIac && subnegotiation_.size() < kLongestSubnegotiation) subnegotiation_ += c;
                }
                break;
        }
    }
}

// The states change only on a request that changes them, and a reply goes
// out only then, so two sides cannot answer each other for ever.
void TelnetInput::Negotiate(std::uint8_t verb, std::uint8_t option) {
    // The first 256 requests are dealt with. The 257th raises the notice, and the counter is then
    // held at 257, so it neither overflows nor raises the notice again.
    if (++negotiations_ > kMostNegotiations) {
        if (negotiations_ == kMostNegotiations + 1) Overflowed();
        negotiations_ = kMostNegotiations + 1;
        return;
    }
    switch (verb) {
        case kWill:
            if (callerDoes_[option]) return;
            if (!Among(kCallerDoes, option)) return Reply(kDont, option);
            callerDoes_[option] = true;
            // The question is put once, however often the caller switches the option. It bypasses
            // the size limit in Reply, which is harmless for six bytes sent one time.
            if (option == kTerminalType && !std::exchange(askedTerminalType_, true)) replies_ += kAskTerminalType;
            return;
        case kWont:
            // A WONT for an option that was not on is a plain refusal of the greeting's request
            // and needs no answer.
            if (!callerDoes_[option]) return;
            callerDoes_[option] = false;
            return Reply(kDont, option);
        case kDo:
            if (serverDoes_[option]) return;
            if (!Among(kServerDoes, option)) return Reply(kWont, option);
            serverDoes_[option] = true;
            return;
        case kDont:
            if (!serverDoes_[option]) return;
            serverDoes_[option] = false;
            return Reply(kWont, option);
        default: return;
    }
}

void TelnetInput::Reply(std::uint8_t verb, std::uint8_t option) {
    if (replies_.size() + 3 > kMostReplyBytes) return;  // a caller that does not read them
    AppendCommand(replies_, verb, option);
}

void TelnetInput::Overflowed() {
    // floodTold_ is not cleared again, so TakeFlooded answers true at most once for each object,
    // whichever limit was passed.
    if (!floodTold_) flooded_ = true;
    floodTold_ = true;
}

void TelnetInput::EndSubnegotiation() {
    if (subnegotiationTooLong_ || subnegotiation_.empty()) return;
    const std::string_view body = std::string_view(subnegotiation_).substr(1);
    switch (std::uint8_t(subnegotiation_[0])) {
        case kWindowSize:
            if (body.size() != 4) return;
            // Two bytes each, the high one first: 0 132 0 50 is 132 columns by 50 rows, and a
            // width of 1 44 is 300.
            windowSize_ = WindowSize{std::uint8_t(body[0]) << 8 | std::uint8_t(body[1]),
                                     std::uint8_t(body[2]) << 8 | std::uint8_t(body[3])};
            return;
        case kTerminalType:
            if (body.empty() || std::uint8_t(body[0]) != kIs) return;
            terminalType_.clear();
            // The casts keep bytes above 127 from reaching isprint and tolower as negative
            // numbers, where their behaviour is undefined. A name with nothing printable leaves
            // the type empty, as if not yet named.
            for (const char c : body.substr(1))
                if (std::isprint(std::uint8_t(c))) terminalType_ += char(std::tolower(std::uint8_t(c)));
            return;
        default: return;
    }
}

// The exchange leaves an empty string behind, so no reply is sent twice and Reply has its full
// room again.
std::string TelnetInput::TakeReplies() { return std::exchange(replies_, {}); }

std::optional<WindowSize> TelnetInput::TakeWindowSize() { return std::exchange(windowSize_, std::nullopt); }

bool TelnetInput::TakeFlooded() { return std::exchange(flooded_, false); }

}  // namespace bbs
