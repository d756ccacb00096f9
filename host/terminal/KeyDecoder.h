#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/BiosKeys.h"
#include "pc/KeyboardLine.h"
#include "pc/Pacer.h"

namespace terminal {

using Clock = pc::WallClock;
using Instant = pc::WallTime;

// Turns what a terminal sends into BIOS key values (Ctrl-C into Ctrl-Break). Pure: bytes and the time
// they arrived go in, keys come out; no I/O, no sleeping.
//
// A sequence cut short by the end of the input waits for the rest until the
// Escape window has passed with nothing more; only then is it resolved (a lone
// ESC becomes Escape). Sequences the PC has no key for are swallowed whole.
class KeyDecoder {
public:
    static constexpr std::chrono::milliseconds kEscapeWindow{25};
    static constexpr std::chrono::milliseconds kRemoteEscapeWindow{100};  // over SSH
    static constexpr std::chrono::milliseconds kSequenceTimeLimit{250};
    static constexpr std::size_t kSequenceLengthLimit = 64;

    explicit KeyDecoder(std::chrono::milliseconds escapeWindow = kEscapeWindow)
        : escapeWindow_(escapeWindow) {}

    // Decodes everything that can be decoded now.
    void Feed(std::string_view bytes, Instant now);

    // Resolves a sequence left open once its window has passed.
    void Expire(Instant now);

    // When Expire has something to do, if ever.
    std::optional<Instant> Deadline() const { return deadline_; }

    std::vector<pc::KeyEvent> TakeKeys();

private:
    enum class Skipping { Nothing, ControlSequence, String };

    void Decode(Instant now, bool resolveOpen);
    std::size_t SkipRest(std::string_view in);
    std::size_t DecodeOne(std::string_view in, bool resolveOpen);
    std::size_t DecodeInPaste(std::string_view in, bool resolveOpen);
    std::size_t DecodeEscape(std::string_view in, bool resolveOpen);
    std::size_t DecodeAltPrefixed(std::string_view in, bool resolveOpen);
    std::size_t DecodeControlSequence(std::string_view in, bool resolveOpen, bool alt);
    std::size_t DecodeSingleShift(std::string_view in, bool resolveOpen, bool alt);
    std::size_t DecodeString(std::string_view in, std::size_t start, bool resolveOpen);
    std::size_t DecodeUtf8(std::string_view in, bool resolveOpen);
    void DecodeByte(unsigned char byte);
    void Emit(pc::KeyValue key) { keys_.push_back({key, false}); }

    std::chrono::milliseconds escapeWindow_;
    std::string pending_;  // the start of a sequence that is not complete yet
    Instant pendingSince_{};
    std::optional<Instant> deadline_;
    Skipping skipping_ = Skipping::Nothing;
    bool inPaste_ = false;
    std::vector<pc::KeyEvent> keys_;
};

}  // namespace terminal
