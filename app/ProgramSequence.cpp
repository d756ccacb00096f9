#include "app/ProgramSequence.h"

#include "screen/Console.h"
#include "screen/ShadedText.h"

int RunProgram() {
    InitConsole();
    SetCursorShape(kHiddenCursor);
    ClearScreen();
    SetCursorShape(kVisibleCursor);
    return 0;
}
