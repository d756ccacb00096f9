#pragma once

#include <sys/types.h>

#include <optional>

// What the kernel says of a process: its time on a CPU, and the sleeps it
// chose (each a voluntary context switch, so a wake-up).
struct ProcessSample {
    long long cpuNs = 0;
    long long wakeUps = 0;
};

// None once the process is gone.
std::optional<ProcessSample> SampleProcess(pid_t pid);
