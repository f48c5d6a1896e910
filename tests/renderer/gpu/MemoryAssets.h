/*
 * Serves files from a map through an asset store whose own root directory is not meant to exist.
 */
#pragma once

#include "assets/Assets.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TeskTest {

// An asset store holding the given in-memory files.
class MemoryAssets {
public:
    // The resolver holds `this`, so the object must stay where it was built. Files added later are
    // found too, as the map is searched at each request.
    MemoryAssets() {
        assets.registerExternalResolver([this](std::vector<uint8_t>& out, const std::string& path) {
            const auto found = files.find(path);
            if (found == files.end())
                return false;
            out = found->second;
            return true;
        });
    }
    Vorel::Assets assets{"/nonexistent/tesk"};
    std::map<std::string, std::vector<uint8_t>> files;
};

} // namespace TeskTest
