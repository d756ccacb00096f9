#pragma once

// The program's one fixed run, from the opening screen to exit. Returns the
// exit status of a normal end; a halt leaves through pc::ProgramHalt.
int RunProgram();

// The opening: the logo faded in from black, the cursor hidden.
void ShowLogo();
