/*
 * Sums the Pss and Rss rows of /proc/PID/smaps, sorting each Pss row by the mapping it belongs to.
 * The set from linkedLibraries is passed to read, which counts a mapped library outside it as
 * loaded at run time. Both sides go through canonical, so a symlink and its target compare equal.
 */
#include "ProcessMemory.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

std::string canonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

bool isLibrary(const std::string& path) {
    return path.starts_with("/") && path.find(".so") != std::string::npos;
}

// The line of an smaps header: "start-end perms offset dev inode [path]".
bool isMappingHeader(const std::string& line, std::string& path) {
    std::istringstream fields(line);
    std::string range;
    std::string perms;
    std::string offset;
    std::string device;
    std::string inode;
    // "Pss: 12 kB" runs out of words before the fifth field; a VmFlags row may have enough, but
    // its first word has no dash and ends in a colon.
    if (!(fields >> range >> perms >> offset >> device >> inode) ||
        range.find('-') == std::string::npos || range.back() == ':') {
        return false;
    }
    // Cleared first because getline leaves the string alone when nothing follows the inode, and an
    // anonymous mapping would inherit the previous path.
    path.clear();
    std::getline(fields >> std::ws, path);
    return true;
}

long kibOf(const std::string& line) {
    long value = 0;
    std::istringstream(line.substr(line.find(':') + 1)) >> value;
    return value;
}

} // namespace

std::set<std::string> ProcessMemory::linkedLibraries(const std::string& executable) {
    std::set<std::string> libraries;
    const std::string command = "ldd '" + executable + "' 2>/dev/null";
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return libraries;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        std::string word;
        while (fields >> word) {
            if (isLibrary(word)) {
                libraries.insert(canonical(word));
            }
        }
    }
    return libraries;
}

ProcessMemory ProcessMemory::read(pid_t pid, const std::set<std::string>& linked) {
    ProcessMemory memory;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    std::string path;
    // Both flags describe the latest header and hold for the rows below it.
    bool runtimeLibrary = false;
    bool anonymous = false;
    while (std::getline(smaps, line)) {
        if (isMappingHeader(line, path)) {
            runtimeLibrary = isLibrary(path) && !linked.contains(canonical(path));
            anonymous = path.empty() || path.starts_with("[");
        } else if (line.starts_with("Pss:")) {
            const long kib = kibOf(line);
            memory.pssKiB += kib;
            memory.runtimeLibrariesPssKiB += runtimeLibrary ? kib : 0;
            memory.anonymousPssKiB += anonymous ? kib : 0;
        } else if (line.starts_with("Rss:")) {
            memory.residentKiB += kibOf(line);
        }
    }
    return memory;
}
