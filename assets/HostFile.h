#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace Vorel {

enum class HostFileRead {
    // Nothing readable there: missing, not permitted, or not a regular file.
    NotOpened,
    // The file opened but could not be read to its end.
    Failed,
    Read,
};

// Reads a whole host file as it is now. `out` is replaced on success, cleared
// on a failed read and untouched when nothing opened.
HostFileRead readHostFile(const std::filesystem::path& path, std::vector<uint8_t>& out);

// The current size of a host file; none when it cannot be queried.
bool hostFileSize(const std::filesystem::path& path, uint64_t& size);

} // namespace Vorel
