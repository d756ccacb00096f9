#pragma once

// A CPU time limit whose soft value is its hard one ends the process with
// SIGKILL, which leaves no chance to give the terminal back. Where that is
// so, makes SIGXCPU come a little before: the soft limit a second lower, or,
// for a limit of one second, a timer on the process's CPU time at three
// quarters of it.
void WarnBeforeTheCpuLimit();
