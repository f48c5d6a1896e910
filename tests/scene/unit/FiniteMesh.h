#pragma once

#include "renderer/Model.h"

#include <algorithm>
#include <cmath>

namespace Vorel::test {

// Every position, colour and texture coordinate of the mesh is a number the
// GPU can use.
inline bool allFinite(const vkr::Model& mesh) {
    return std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const vkr::Vertex& v) {
        for (const float value : {v.x, v.y, v.z, v.r, v.g, v.b, v.a, v.u, v.v}) {
            if (!std::isfinite(value)) {
                return false;
            }
        }
        return true;
    });
}

} // namespace Vorel::test
