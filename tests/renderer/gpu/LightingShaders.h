#pragma once

#include "MemoryAssets.h"

#include <string>
#include <vector>

namespace TeskTest {

// The tests' lighting programs: the ambient pass draws the base colour under
// the ambient light, the directional pass adds the light on the normal map
// (and reads the three material textures), the point pass adds the light
// fading linearly to its range.
class LightingShaders {
public:
    // Every program the renderer looks for, except those named in `missing`.
    static void addTo(MemoryAssets& store, const std::vector<std::string>& missing = {});
};

} // namespace TeskTest
