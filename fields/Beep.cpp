#include "fields/Beep.h"

#include "screen/Console.h"

void Beep() {
    StartTone(300);
    DelayMs(200);
    StopTone();
}
