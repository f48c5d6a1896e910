/*
 * Stores bytes in a fresh temporary file and returns its path only once write, sync and close have
 * all succeeded. The three calls come in through a table, while creating and removing the file do
 * not.
 */
#include "assets/TemporaryAssetFile.h"

#include "app/WriteAll.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace Vorel {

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
    // Replaces the X characters inside name, so name must be writable and holds the real path
    // afterwards.
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0) {
        return {};
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const bool stored =
        Tesk::writeAll(descriptor, text, calls.write) && calls.fsync(descriptor) == 0;
    // The descriptor is gone after close whatever it reports; a failure may
    // still mean lost data.
    const bool closed = calls.close(descriptor) == 0;
    if (!stored || !closed) {
        // Once the file exists, a failed step must also remove it.
        unlink(name.c_str());
        return {};
    }
    return name;
}

} // namespace Vorel
