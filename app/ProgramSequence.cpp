#include "app/ProgramSequence.h"

#include "palette/Credits.h"
#include "palette/Dac.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

int RunProgram() {
    InitConsole();
    SetCursorShape(kHiddenCursor);
    ClearScreen();
    SavePalette();
    BlackOutPalette();
    ShowCredits();
    SetCursorShape(kVisibleCursor);
    return 0;
}
