#pragma once

// The one feedback for a refused key or a value out of range: a 300 Hz tone for
// 200 ms. Nothing reads the keyboard meanwhile, so keys typed during it wait.
void Beep();
