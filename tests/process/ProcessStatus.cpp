/*
 * Finds the line that starts with the field and a colon; stol skips the blanks and stops before
 * the unit.
 */
#include "ProcessStatus.h"

#include <fstream>

long processStatusKiB(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}
