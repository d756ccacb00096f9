#include "fields/Beep.h"

#include <optional>

#include "screen/Console.h"

namespace {

// The key reads as the last refusal left them, if there was one.
std::optional<KeyReadCounts> gAfterLastRefusal;

// Keys have been read since the last refusal, and not one had to be waited
// for: the first was waiting when it ended, and the buffer never ran dry.
bool SameBurstAsLastRefusal() {
    if (!gAfterLastRefusal) return false;
    const KeyReadCounts now = CountKeyReads();
    return now.read > gAfterLastRefusal->read && now.waitedFor == gAfterLastRefusal->waitedFor;
}

}  // namespace

void Beep() {
    if (!SameBurstAsLastRefusal()) {
        StartTone(300);
        DelayMs(200);
        StopTone();
    }
    gAfterLastRefusal = CountKeyReads();
}

void ResetBeep() { gAfterLastRefusal.reset(); }
