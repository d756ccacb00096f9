/*
 * Reads a process's CPU time and voluntary switches from /proc, giving nullopt when its schedstat
 * cannot be read.
 */
#include "tests/support/ProcessSample.h"

#include <cstdlib>
#include <fstream>
#include <string>

std::optional<ProcessSample> SampleProcess(pid_t pid) {
    ProcessSample sample;
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    if (!(schedstat >> sample.cpuNs)) return std::nullopt;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // Matching only at position 0 passes over the nonvoluntary_ctxt_switches line.
    while (std::getline(status, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sample.wakeUps = std::atoll(line.c_str() + 24);
    return sample;
}
