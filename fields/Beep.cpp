#include "fields/Beep.h"

#include <optional>

#include "screen/Console.h"

namespace {

struct Refusal {
    KeyReadCounts after;  // the key reads as it left them
    bool sounded;
};

std::optional<Refusal> gLastRefusal;

// A refusal with no key read since the last is the same key's, and sounds as
// that one did. Otherwise it is the last one's burst if keys have been read
// since and not one came after a pause: each was waiting already, or came
// hard on the one before, as a held key's repeats and a paste's pieces do.
bool Sounds() {
    if (!gLastRefusal) return true;
    const KeyReadCounts now = CountKeyReads();
    if (now.read == gLastRefusal->after.read) return gLastRefusal->sounded;
    return now.afterAPause != gLastRefusal->after.afterAPause;
}

}  // namespace

void Beep() {
    const bool sounds = Sounds();
    if (sounds) {
        StartTone(300);
        DelayMs(200);
        StopTone();
    }
    gLastRefusal = Refusal{CountKeyReads(), sounds};
}

void ResetBeep() { gLastRefusal.reset(); }
