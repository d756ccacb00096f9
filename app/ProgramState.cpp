#include "app/ProgramState.h"

#include "app/ApplicationFile.h"
#include "app/ApplicationForm.h"
#include "palette/Dac.h"

void ResetProgramState() {
    ApplicationForm = {};
    ApplicationFileName = {};
    SavedPalette = {};
}
