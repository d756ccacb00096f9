#include "app/ProgramState.h"

#include "app/ApplicationForm.h"

void ResetProgramState() {
    ApplicationForm = {};
}
