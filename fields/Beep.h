#pragma once

// The one feedback for a refused key or a value out of range: a 300 Hz tone for
// 200 ms. Nothing reads the keyboard meanwhile, so keys typed during it wait.
//
// Keys that were already waiting when a refusal ended are the same burst as
// the key refused, and so is every key after them until one comes after a
// pause (screen/Console.h): refusing them beeps no further. A paste or a held
// key into a full field costs one beep, however long it goes on, and not one
// a key. A key refused twice over (Right onto the cell after a full answer)
// beeps twice on its own and not at all within a burst.
void Beep();

// Forgets the last refusal, as at program start.
void ResetBeep();
