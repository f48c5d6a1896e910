/*
 * Loads the compiled lighting programs from the build's shader directory into a MemoryAssets
 * store, under the /rom/shaders/ paths the renderer asks for.
 */
#include "LightingShaders.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace TeskTest {

void LightingShaders::addTo(MemoryAssets& store, const std::vector<std::string>& missing) {
    for (const char* name : {"lighting.vert.spv", "lighting_ambient.frag.spv",
                             "lighting_directional.frag.spv", "lighting_point.frag.spv"}) {
        if (std::find(missing.begin(), missing.end(), name) != missing.end())
            continue;
        std::ifstream file(std::string(TESK_TEST_LIGHTING_SHADER_DIR) + "/" + name,
                           std::ios::binary);
        // Throws instead of skipping: a program left out silently would look just like one a test
        // had listed in `missing`.
        if (!file)
            throw std::runtime_error(std::string("lighting shader not built: ") + name);
        store.files[std::string("/rom/shaders/") + name] = {
            std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
}

} // namespace TeskTest
