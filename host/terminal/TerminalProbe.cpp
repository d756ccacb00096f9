#include "host/terminal/TerminalProbe.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "host/terminal/SequenceFraming.h"
#include "host/terminal/TerminalSession.h"

namespace terminal {

namespace {

constexpr char kEsc = '\x1b';

// An open sequence longer than any answer is let go to the decoder, which
// follows a runaway sequence to its end.
constexpr std::size_t kLongestAnswer = 64;

bool AllDigits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

// "2;3" as {2, 3}; anything else as nothing.
std::optional<std::pair<int, int>> RowAndColumn(std::string_view text) {
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) return std::nullopt;
    const std::string_view row = text.substr(0, semicolon), column = text.substr(semicolon + 1);
    if (row.empty() || column.empty() || row.size() > 5 || column.size() > 5 || !AllDigits(row) ||
        !AllDigits(column))
        return std::nullopt;
    return std::pair{std::stoi(std::string(row)), std::stoi(std::string(column))};
}

}  // namespace

std::string ProbeRequest(bool askCharset) {
    std::string request = "\x1b[?u";
    if (askCharset) {
        const std::string row = "\x1b[" + std::to_string(kProbeRow) + "H";
        request += row + "\xc3\xa9" "\x1b[6n" + row + "  ";  // é, where it ends, and blanks over it
    }
    return request + "\x1b[c";
}

void ProbeReader::Feed(std::string_view bytes, loop::WallTime now) {
    if (bytes.empty()) return;
    const std::size_t held = pending_.size();  // from an earlier read, at pendingAt_
    if (!held) pendingAt_ = now;
    pending_ += bytes;
    const std::string_view in = pending_;
    std::size_t at = 0;
    auto type = [&](std::size_t from, std::size_t to) {
        if (from < held) Type(from, std::min(to, held), pendingAt_);
        if (to > held) Type(std::max(from, held), to, now);
    };
    const bool inTime = now < deadline_;
    while (at < in.size() && !answers_.complete && !lateAttributes_) {
        const std::size_t escape = std::min(in.find(kEsc, at), in.size());
        type(at, escape);
        at = escape;
        if (at + 1 >= in.size()) {
            if (inTime) break;  // an Escape, or the start of an answer
            // Late, an Escape alone is the key: it is not held from the decoder.
            type(at, in.size());
            at = in.size();
            break;
        }
        if (in[at + 1] != '[') {
            type(at, at + 1);
            ++at;
            continue;
        }
        const std::string_view rest = in.substr(at);
        SequencePhase phase = SequencePhase::ControlStart;
        const Framing framing = FrameSequence(phase, rest, 2);
        if (!framing.ended) {
            if (rest.size() <= kLongestAnswer && (inTime || MayBeLateAnswer(rest))) break;  // its end is to come
            type(at, in.size());
            at = in.size();
            break;
        }
        if (!framing.withFinal || !TakeAnswer(rest.substr(0, framing.length), inTime))
            type(at, at + framing.length);
        at += framing.length;
    }
    // After the last answer: typed.
    if (answers_.complete || lateAttributes_) {
        type(at, in.size());
        at = in.size();
    }
    pending_.erase(0, at);
    if (at >= held) pendingAt_ = now;
}

void ProbeReader::Type(std::size_t from, std::size_t to, loop::WallTime now) {
    if (from >= to) return;
    if (typed_.empty() || typed_.back().at != now) typed_.push_back({now, {}});
    typed_.back().bytes.append(pending_, from, to - from);
}

// The three answers: CSI ? flags u, CSI row ; column R on the probe's row,
// and CSI ? attributes c. In time they are taken; late they are only dropped.
bool ProbeReader::TakeAnswer(std::string_view sequence, bool inTime) {
    const char final = sequence.back();
    const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
    const bool isPrivate = parameters.starts_with('?');
    if (isPrivate && final == 'u' && AllDigits(parameters.substr(1))) {
        answers_.keyboardProtocol = answers_.keyboardProtocol || inTime;
        return true;
    }
    if (isPrivate && final == 'c') {
        (inTime ? answers_.complete : lateAttributes_) = true;
        return true;
    }
    // CTerm answers with "CTerm" in decimal ASCII, then its version.
    if (final == 'c' && parameters.starts_with("=67;84;101;114;109")) {
        if (inTime) answers_.cterm = true;
        (inTime ? answers_.complete : lateAttributes_) = true;
        return true;
    }
    if (final == 'R' && askCharset_ && (answers_.charset == Charset::Unknown || !inTime)) {
        const auto position = RowAndColumn(parameters);
        if (!position || position->first != kProbeRow) return false;
        if (!inTime) return true;
        const int column = position->second;
        answers_.charset = column == 2 ? Charset::Utf8 : column == 3 ? Charset::EightBit : Charset::Unknown;
        return true;
    }
    return false;
}

// The start of a control sequence that an answer owed may still complete:
// parameters only, no final byte yet. Whatever the rest turns out to be, the
// decoder would make nothing of these bytes alone, so holding them loses no key.
bool ProbeReader::MayBeLateAnswer(std::string_view open) const {
    if (answers_.complete || lateAttributes_) return false;
    return open.size() > 2 && open.size() <= kLongestAnswer && open.starts_with("\x1b[") &&
           open.find_first_not_of("0123456789;?", 2) == std::string_view::npos;
}

std::vector<TypedBytes> ProbeReader::TakeTyped() {
    if (!MayBeLateAnswer(pending_)) {
        Type(0, pending_.size(), pendingAt_);
        pending_.clear();
    }
    std::vector<TypedBytes> typed;
    typed.swap(typed_);
    return typed;
}

// What a look that began in time finds came in time, however late a busy
// machine lets the process see it: it counts as of the deadline at the latest.
// So does what waits at the deadline, for a process that got to look only
// after it.
ProbeResult AskTheTerminal(TerminalSession& session, bool askCharset) {
    ProbeReader reader(askCharset, loop::WallClock::now());
    bool inputEnded = false;
    if (!session.Write(ProbeRequest(askCharset))) return {reader.Answers(), inputEnded, std::move(reader)};
    const loop::WallTime lastInTime = reader.Deadline() - std::chrono::nanoseconds(1);
    // False when input ended.
    const auto look = [&](std::chrono::nanoseconds wait, loop::WallTime began) {
        const TerminalSession::Wait found = session.WaitForInput(wait);
        if (found.inputEnded) return false;
        if (!found.input) return true;
        const std::string bytes = session.Read();
        if (bytes.empty()) return false;
        const loop::WallTime now = loop::WallClock::now();
        reader.Feed(bytes, began < reader.Deadline() ? std::min(now, lastInTime) : now);
        return true;
    };
    loop::WallTime now = loop::WallClock::now();
    for (; !reader.Done(now); now = loop::WallClock::now()) {
        // A signal ends the wait early, and the next one too until the host
        // has taken it: a spin no longer than the patience.
        if (!look(reader.Deadline() - now, now)) {
            inputEnded = true;
            break;
        }
    }
    if (!inputEnded && !reader.Answers().complete) inputEnded = !look({}, lastInTime);
    return {reader.Answers(), inputEnded, std::move(reader)};
}

std::optional<std::string> CharsetRefusal(Charset measured, LocaleCharset localeSays, std::string_view locale) {
    // Short enough for the line to fit the terminal it is shown in.
    if (measured == Charset::EightBit)
        return "terminal not UTF-8: use a UTF-8 locale, --window or SMIAPP_CHARSET=cp437";
    if (measured == Charset::Unknown && localeSays == LocaleCharset::Other)
        return "the terminal did not say whether it is UTF-8, and the locale " + std::string(locale) +
               " is not: start it in a UTF-8 locale, or use --window (SMIAPP_CHARSET=utf-8 if it is UTF-8,"
               " cp437 if it is a BBS terminal)";
    return std::nullopt;
}

CharsetSetting ReadCharsetSetting(const char* setting) {
    if (!setting || !*setting) return CharsetSetting::Ask;
    if (NamesUtf8(setting)) return CharsetSetting::Utf8;
    std::string lower(setting);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(std::uint8_t(c))); });
    if (lower == "cp437") return CharsetSetting::Cp437;
    throw std::invalid_argument("SMIAPP_CHARSET must be utf-8 or cp437, not \"" + std::string(setting) + "\"");
}

bool CharsetGivenAsUtf8(const char* setting) { return ReadCharsetSetting(setting) == CharsetSetting::Utf8; }

}  // namespace terminal
