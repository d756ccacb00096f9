#pragma once

#include <functional>

#include "app/ProgramState.h"
#include "host/posix/PosixDisk.h"
#include "pc/Machine.h"
#include "screen/Console.h"

// A scene of the program on a live host, as a run starts it: a fresh machine
// on the host's disk, the program's state reset, the console set up.
inline void RunSceneOn(pc::Host& host, const std::function<void()>& scene) {
    posix::PosixDisk disk;
    pc::Machine machine(host, disk);
    pc::MachineScope scope(machine);
    machine.Advance(0);
    ResetProgramState();
    InitConsole();
    scene();
}
