#include "app/ProgramState.h"

void ResetProgramState() {
}
