#include "app/ProgramSequence.h"

#include "app/ApplicationFile.h"
#include "app/Questionnaire.h"
#include "screen/Console.h"
#include "screen/ShadedText.h"

int RunProgram() {
    InitConsole();
    SetCursorShape(kHiddenCursor);
    ClearScreen();
    RunQuestionnaire();
    MakeApplicationFileName();
    ShowSendingInstructions();
    WriteApplicationFile();
    SetCursorShape(kVisibleCursor);
    return 0;
}
