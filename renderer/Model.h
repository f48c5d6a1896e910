#pragma once

#include <cstdint>
#include <vector>

namespace vkr {

// One mesh vertex; also the GPU vertex layout (binding 0, stride 36).
struct Vertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    float u = 0.0f, v = 0.0f;
};
static_assert(sizeof(Vertex) == 36);

// A triangle-list mesh with 16-bit indices and its change flags: writers set
// them when they replace data, the upload manager clears them once the
// device copy is current. A new model has all three set.
struct Model {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    // Vertex data changed since the last upload.
    bool cacheInvalid = true;
    // Index data changed since the last upload.
    bool indexCacheInvalid = true;
    // A count changed: the device copy must be rewritten as a whole.
    bool cacheDestroy = true;

    // Where the upload manager that saw the model last keeps its record of
    // it, so that a frame of many meshes costs no lookups. Only that manager
    // reads it, and only after checking that it still holds.
    struct UploadStateHint {
        std::uint64_t manager = 0;
        std::uint64_t epoch = 0;
        void* state = nullptr;
    };
    mutable UploadStateHint uploadStateHint;
};

} // namespace vkr
