#include "assets/TemporaryAssetFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Vorel {

namespace {

// Writes every byte; a write interrupted by a signal is tried again.
bool writeAll(int descriptor, const std::vector<uint8_t>& bytes, const TemporaryFileCalls& calls) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count =
            calls.write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<size_t>(count);
    }
    return true;
}

} // namespace

TemporaryFileCalls systemTemporaryFileCalls() {
    return {::write, ::fsync, ::close};
}

std::string writeTemporaryAssetFile(const std::vector<uint8_t>& bytes,
                                    const TemporaryFileCalls& calls) {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::temp_directory_path(error);
    if (error) {
        return {};
    }
    std::string name = (directory / "tesk-ff-XXXXXX").string();
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        return {};
    }
    const bool stored = writeAll(descriptor, bytes, calls) && calls.fsync(descriptor) == 0;
    // The descriptor is gone after close whatever it reports; a failure may
    // still mean lost data.
    const bool closed = calls.close(descriptor) == 0;
    if (!stored || !closed) {
        unlink(name.c_str());
        return {};
    }
    return name;
}

} // namespace Vorel
