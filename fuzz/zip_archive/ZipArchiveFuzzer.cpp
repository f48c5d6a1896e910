// Mounting and reading a ZIP archive, whole or within a byte range of its
// file (archives appended to other data included). A mount fails with a
// reason and leaves nothing behind, or lists only sound virtual paths, each
// found, in order, and read at the size its index recorded.

#include "FuzzCheck.h"
#include "assets/Assets.h"
#include "assets/VirtualPath.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The input's bytes as a file that the store opens by its path.
class MemoryFile {
public:
    MemoryFile()
        : descriptor(memfd_create("zip-archive-fuzzer", MFD_CLOEXEC))
        , path("/proc/self/fd/" + std::to_string(descriptor)) {
        fuzzCheck(descriptor >= 0, "a memory file can be created");
    }
    ~MemoryFile() { close(descriptor); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::string& replace(const std::vector<uint8_t>& bytes) const {
        fuzzCheck(ftruncate(descriptor, 0) == 0 && pwrite(descriptor, bytes.data(), bytes.size(),
                                                          0) == static_cast<ssize_t>(bytes.size()),
                  "the memory file takes the input");
        return path;
    }

private:
    int descriptor;
    std::string path;
};

void checkMountedAssets(const Vorel::Assets& store) {
    std::vector<std::string> listed;
    store.allInPath("/", listed);
    std::string previousKey;
    for (const std::string& path : listed) {
        const auto key = Vorel::lookupKey(path);
        fuzzCheck(key && path.starts_with("/rom/") && Vorel::foldAsciiCase(path) == *key,
                  "a listed asset has a normalised path below the destination");
        fuzzCheck(previousKey < *key, "the listing is sorted by lookup key, each key once");
        previousKey = *key;
        fuzzCheck(store.exists(path), "a listed asset exists");
        std::vector<uint8_t> bytes;
        if (store.get(bytes, path)) {
            fuzzCheck(bytes.size() == store.sizeOf(path), "an asset reads at its recorded size");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MemoryFile file;
    FuzzedDataProvider input(data, size);
    const bool ranged = input.ConsumeBool();
    const auto offset = input.ConsumeIntegral<uint16_t>();
    const auto length = input.ConsumeIntegral<uint16_t>();
    const std::string& path = file.replace(input.ConsumeRemainingBytes<uint8_t>());

    Vorel::Assets store("");
    std::string error = "stale";
    const bool mounted = ranged ? store.mountArchiveRange(path, offset, length, "/rom", &error)
                                : store.mountPath(path, "/rom", &error);
    fuzzCheck(mounted == error.empty(), "a mount gives a reason exactly when it fails");
    if (!mounted) {
        std::vector<std::string> listed;
        store.allInPath("/", listed);
        fuzzCheck(listed.empty(), "a failed mount leaves nothing behind");
        return 0;
    }
    checkMountedAssets(store);
    return 0;
}
