/*
 * Offers the asset store to C callers through plain functions. Each call into the store first
 * checks its pointers, then runs inside Tesk::guardCApi with the function's failure value, and
 * copes with no store being installed. Results are copied into the caller's buffer or into malloc
 * blocks that the caller gives back through the two free functions here. Nothing returned points
 * into the store's own memory.
 */
#include "app/CApiGuard.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "assets/TemporaryAssetFile.h"
#include "assets/tesk_assets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// May be null, so callers test the result before using it.
Vorel::Assets* store() {
    return TeskGlobal::services().assets;
}

// The asset's bytes from the installed store; false without a store or asset.
bool readAsset(const char* path, std::vector<uint8_t>& bytes) {
    const auto* assets = store();
    return assets && assets->get(bytes, path);
}

// Copies the text and its NUL, or nothing at all when that does not fit.
bool copyWhole(const std::string& text, char* out, size_t capacity) {
    // The text `abc` needs a capacity of 4. On refusal `out` is left unwritten.
    if (capacity < text.size() + 1) {
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Uses malloc because tesk_assets_free_string_list releases the strings with free.
char* duplicate(const std::string& text) {
    auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy) {
        std::memcpy(copy, text.c_str(), text.size() + 1);
    }
    return copy;
}

int32_t readIntoBuffer(const char* path, const uint8_t** data, size_t* size) {
    if (!path || !data || !size) {
        return 0;
    }
    return Tesk::guardCApi<int32_t>(0, [&] {
        std::vector<uint8_t> bytes;
        if (!readAsset(path, bytes)) {
            return 0;
        }
        // At least one byte, so that an empty asset also gets a block to release.
        auto* block = static_cast<uint8_t*>(std::malloc(std::max<size_t>(bytes.size(), 1)));
        if (!block) {
            return 0;
        }
        // An empty vector may have a null data pointer, which memcpy must not be given. The
        // outputs are written only after this point, so a result of 0 leaves them as they were.
        if (!bytes.empty()) {
            std::memcpy(block, bytes.data(), bytes.size());
        }
        *data = block;
        *size = bytes.size();
        return 1;
    });
}

// NULL, with everything freed, when an allocation fails.
char** copyList(const std::vector<std::string>& paths) {
    // `paths` must not be empty: calloc may return NULL for zero elements, which would be taken
    // for a failed allocation.
    auto** list = static_cast<char**>(std::calloc(paths.size(), sizeof(char*)));
    if (!list) {
        return nullptr;
    }
    for (size_t index = 0; index < paths.size(); ++index) {
        list[index] = duplicate(paths[index]);
        if (!list[index]) {
            // Passing the index as the count frees just the strings made so far: a failure at
            // index 2 releases 0 and 1, then the array.
            tesk_assets_free_string_list(list, static_cast<int>(index));
            return nullptr;
        }
    }
    return list;
}

} // namespace

int32_t tesk_assets_read_all(const char* path, const uint8_t** data, size_t* size) {
    return readIntoBuffer(path, data, size);
}

int32_t tesk_assets_get_binary(const char* path, const uint8_t** data, size_t* size) {
    return readIntoBuffer(path, data, size);
}

void tesk_assets_free_read_buffer(const uint8_t* data) {
    std::free(const_cast<uint8_t*>(data));
}

int32_t tesk_assets_exists(const char* path) {
    if (!path) {
        return 0;
    }
    return Tesk::guardCApi<int32_t>(0, [&] {
        const auto* assets = store();
        return assets && assets->exists(path) ? 1 : 0;
    });
}

int32_t tesk_assets_get_text(const char* path, char* out, size_t capacity) {
    if (!path || !out || capacity == 0) {
        return 0;
    }
    return Tesk::guardCApi<int32_t>(0, [&] {
        const auto* assets = store();
        // The text lookup reports no miss, so a path that yields no bytes gives an empty string
        // and 1. A result of 0 can mean that there is no store or that the text does not fit.
        return assets && copyWhole(assets->getTextAsset(path), out, capacity) ? 1 : 0;
    });
}

int32_t tesk_assets_list_dir(const char* path, char*** out) {
    if (!path || !out) {
        return -1;
    }
    *out = nullptr;
    // The result is -1 on failure, 0 for no matches and otherwise the count. `*out` was cleared
    // beforehand, so it holds a list only with a positive count.
    return Tesk::guardCApi<int32_t>(-1, [&] {
        const auto* assets = store();
        if (!assets) {
            return -1;
        }
        std::vector<std::string> paths;
        assets->allInPath(path, paths);
        if (paths.empty()) {
            return 0;
        }
        // The count must be representable in the result.
        if (paths.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            return -1;
        }
        char** list = copyList(paths);
        if (!list) {
            return -1;
        }
        *out = list;
        return static_cast<int32_t>(paths.size());
    });
}

// `count` must be the number tesk_assets_list_dir returned for this list: a smaller one leaks
// strings, a larger one reads past the array.
void tesk_assets_free_string_list(char** list, int count) {
    if (!list) {
        return;
    }
    for (int index = 0; index < count; ++index) {
        std::free(list[index]);
    }
    std::free(list);
}

int32_t tesk_assets_resolve_to_tempfile(const char* path, char* out, size_t capacity) {
    if (!path || !out || capacity == 0) {
        return 0;
    }
    return Tesk::guardCApi<int32_t>(0, [&] {
        std::vector<uint8_t> bytes;
        if (!readAsset(path, bytes)) {
            return 0;
        }
        const std::string name = Vorel::writeTemporaryAssetFile(bytes);
        if (name.empty()) {
            return 0;
        }
        if (!copyWhole(name, out, capacity)) {
            // The caller never learns this name, so the file is removed here. After success it is
            // left in place for the caller.
            unlink(name.c_str());
            return 0;
        }
        return 1;
    });
}
