#pragma once

#include <sys/types.h>

#include <string>

// A figure in KiB from the process's /proc status ("VmRSS" resident now,
// "VmHWM" the most it was resident); -1 when it cannot be read.
long processStatusKiB(pid_t pid, const std::string& field);
