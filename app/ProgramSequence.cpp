/*
 * Takes the program through its screens in one fixed order. The questionnaire must fill in the
 * form before the file name is made and the application file is written.
 */
#include "app/ProgramSequence.h"

#include "app/ApplicationFile.h"
#include "app/InformationPages.h"
#include "app/Questionnaire.h"
#include "content/LogoImage.h"
#include "palette/Credits.h"
#include "palette/Dac.h"
#include "palette/Fades.h"
#include "screen/Console.h"
#include "screen/PausePrompt.h"
#include "screen/ShadedText.h"
#include "screen/Uncrunch.h"

void ShowLogo() {
    SetCursorShape(kHiddenCursor);
    ClearScreen();
    // The palette is saved before it is blacked out, and the logo is unpacked while all is black,
    // so it shows only as FadeIn brightens it.
    SavePalette();
    BlackOutPalette();
    UncrunchImage(LogoImage, TextScreenMemory(), LogoImageLength);
    FadeIn();
}

int RunProgram() {
    InitConsole();
    ShowLogo();
    ShowPausePrompt(31, 24);
    GetKey();
    FadeOut();
    ClearScreen();
    ShowAboutPage();
    FadeOut();
    ClearScreen();
    ShowRulesPages();
    ClearScreen();
    RunQuestionnaire();
    MakeApplicationFileName();
    ShowSendingInstructions();
    WriteApplicationFile();
    ShowCredits();
    SetCursorShape(kVisibleCursor);
    return 0;
}
