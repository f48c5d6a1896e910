#pragma once

#include <sys/types.h>

#include <set>
#include <string>

// Proportional set size of a process, split into what the libraries it
// loaded at run time (GPU drivers, Vulkan layers and what they pull in) map
// and the rest.
struct ProcessMemory {
    long pssKiB = 0;
    long runtimeLibrariesPssKiB = 0;
    // Anonymous memory of every kind (heaps, stacks, the drivers' own).
    long anonymousPssKiB = 0;
    long residentKiB = 0;

    // The shared libraries the executable links (its loader's closure, as
    // ldd lists it); empty when ldd fails.
    static std::set<std::string> linkedLibraries(const std::string& executable);
    // From /proc/PID/smaps; a library mapping not among `linked` counts as
    // loaded at run time.
    static ProcessMemory read(pid_t pid, const std::set<std::string>& linked);
};
