#include "app/ProgramState.h"

#include "app/ApplicationFile.h"
#include "app/ApplicationForm.h"

void ResetProgramState() {
    ApplicationForm = {};
    ApplicationFileName = {};
}
