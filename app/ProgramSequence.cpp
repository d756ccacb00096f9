#include "app/ProgramSequence.h"

#include "app/ApplicationFile.h"
#include "app/Questionnaire.h"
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
    RunQuestionnaire();
    MakeApplicationFileName();
    ShowSendingInstructions();
    WriteApplicationFile();
    ShowCredits();
    SetCursorShape(kVisibleCursor);
    return 0;
}
