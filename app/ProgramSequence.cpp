#include "app/ProgramSequence.h"

#include "palette/Dac.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

int RunProgram() {
    InitConsole();
    SetCursorShape(kHiddenCursor);
    ClearScreen();
    SavePalette();
    BlackOutPalette();
    SetCursorShape(kVisibleCursor);
    return 0;
}
