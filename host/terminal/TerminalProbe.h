#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/loop/WallClock.h"
#include "host/terminal/Locale.h"

// What the terminal says of itself at start, asked in one round trip so that
// start-up pays one wait:
//   - whether it speaks the progressive keyboard protocol (CSI ? u), which
//     can tell a lone Escape at once;
//   - whether it decodes UTF-8: a character of two bytes is written and the
//     cursor's column asked for (CSI 6n). One column further is UTF-8, two
//     is a terminal of 8-bit characters, which would show every glyph as two;
//   - its primary device attributes (CSI c), which every terminal answers, and
//     last, so that once they have come nothing more will.
namespace terminal {

class TerminalSession;

enum class Charset { Unknown, Utf8, EightBit };

struct ProbeAnswers {
    bool keyboardProtocol = false;
    Charset charset = Charset::Unknown;
    bool complete = false;  // the device attributes came: every other answer is in
    bool cterm = false;     // and they were CTerm's (CSI = 67;84;101;114;109;... c): a BBS terminal
};

// How long start-up waits for a terminal that may not answer at all.
inline constexpr std::chrono::milliseconds kProbePatience{200};

// The row the test character is written on: the second, so that the cursor
// report (CSI 2 ; column R) can never be taken for a key, as CSI 1 ; 2 R is
// Shift-F3.
inline constexpr int kProbeRow = 2;

// The bytes that ask, on the alternate screen (where the keyboard protocol's
// modes are kept apart from the shell's); the test character is erased in
// the same write.
std::string ProbeRequest(bool askCharset);

// Bytes that came together, and when.
struct TypedBytes {
    loop::WallTime at;
    std::string bytes;
    friend bool operator==(const TypedBytes&, const TypedBytes&) = default;
};

// The terminal's input while start-up waits for the answers. The answers are
// taken out; everything else, the keys typed meanwhile, is kept as it came
// and when, so that the key decoder sees the same quiet spells between keys
// (an Escape typed, then a letter, stays two keys). What comes once the wait
// is over changes no answer, but it still goes through the reader until the
// device attributes have come: an answer that completes late (over a slow
// link, its tail after the wait) is dropped whole rather than typed, its
// start held back from the decoder until the rest shows what it is.
class ProbeReader {
public:
    ProbeReader(bool askCharset, loop::WallTime start, std::chrono::milliseconds patience = kProbePatience)
        : askCharset_(askCharset), deadline_(start + patience) {}

    void Feed(std::string_view bytes, loop::WallTime now);

    // The answers are in, or the terminal has had its time.
    bool Done(loop::WallTime now) const { return answers_.complete || now >= deadline_; }
    loop::WallTime Deadline() const { return deadline_; }
    const ProbeAnswers& Answers() const { return answers_; }

    // What was typed so far, a sequence still open included unless it may be
    // an answer still owed.
    std::vector<TypedBytes> TakeTyped();

private:
    bool TakeAnswer(std::string_view sequence, bool inTime);
    bool MayBeLateAnswer(std::string_view open) const;
    void Type(std::size_t from, std::size_t to, loop::WallTime now);

    bool askCharset_;
    loop::WallTime deadline_;
    ProbeAnswers answers_;
    bool lateAttributes_ = false;  // the device attributes came after the wait: nothing more is owed
    std::string pending_;  // the start of a sequence that may be an answer
    loop::WallTime pendingAt_{};
    std::vector<TypedBytes> typed_;
};

struct ProbeResult {
    ProbeAnswers answers;
    bool inputEnded = false;  // the terminal hung up meanwhile
    // What was typed, and from then on all input, on its way to the decoder.
    ProbeReader input;
};

// Asks the terminal the session holds, and waits for its answers.
ProbeResult AskTheTerminal(TerminalSession& session, bool askCharset);

// Why the program must not draw on this terminal, if it must not: it said it
// is not UTF-8, or it said nothing and the locale names another code set. A
// locale that names none (the C locale) says nothing of the terminal.
// `locale` is the locale's name as the environment gives it.
std::optional<std::string> CharsetRefusal(Charset measured, LocaleCharset localeSays, std::string_view locale);

// SMIAPP_CHARSET: unset (the question is asked), utf-8 to skip it, or cp437
// for a BBS terminal of code page 437 bytes. Throws std::invalid_argument for
// any other value.
enum class CharsetSetting { Ask, Utf8, Cp437 };
CharsetSetting ReadCharsetSetting(const char* setting);
bool CharsetGivenAsUtf8(const char* setting);

}  // namespace terminal
