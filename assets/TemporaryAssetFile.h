#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// The system calls that finish a temporary file; replaceable so that their
// failures can be provoked.
struct TemporaryFileCalls {
    ssize_t (*write)(int, const void*, size_t);
    int (*fsync)(int);
    int (*close)(int);
};

TemporaryFileCalls systemTemporaryFileCalls();

// Writes `bytes` into a new owner-only file named tesk-ff-XXXXXX in the system
// temporary directory and returns its path. Empty when the file could not be
// made, written, synced or closed; no file is left behind then.
std::string writeTemporaryAssetFile(const std::vector<uint8_t>& bytes,
                                    const TemporaryFileCalls& calls = systemTemporaryFileCalls());

} // namespace Vorel
