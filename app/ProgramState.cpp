/*
 * Assigns empty values to three globals and leaves the beep's state to ResetBeep.
 */
#include "app/ProgramState.h"

#include "app/ApplicationFile.h"
#include "app/ApplicationForm.h"
#include "fields/Beep.h"
#include "palette/Dac.h"

void ResetProgramState() {
    ApplicationForm = {};
    ApplicationFileName = {};
    SavedPalette = {};
    ResetBeep();
}
