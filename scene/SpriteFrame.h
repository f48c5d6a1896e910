#pragma once

#include "app/AABB.h"
#include "app/Point.h"

#include <glm/vec4.hpp>

namespace Vorel {

// One frame of a sprite or panel: the quad's size in local units, its pivot,
// the part of the texture shown (in texture pixels) and a colour.
struct SpriteFrame {
    Point size;
    Point origin;
    AABB textureRect;
    glm::vec4 colour{1.0f};
};

} // namespace Vorel
