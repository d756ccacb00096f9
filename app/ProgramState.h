#pragma once

// Sets every global of the program back to zero, as at program start. Tests
// call it before each run.
void ResetProgramState();
