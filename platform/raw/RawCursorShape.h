#pragma once

#include "renderer/Model.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <string>

namespace Tesk {

// The software cursor's look: which names an output accepts, each name's
// mesh in cursor pixels (y down, fixed size whatever the output's scale) and
// its hotspot, the mesh point that sits on the pointer.
class RawCursorShape {
public:
    // Exactly the names the cursor knows, compared case-sensitively.
    static bool accepts(const std::string& name);
    // Appends the name's triangles to the model; unknown names get the arrow.
    static void build(const std::string& name, vkr::Model& model);
    static glm::vec2 hotspot(const std::string& name);
    // Places the name's mesh on an output whose layout origin is given, with
    // the hotspot on the pointer (layout coordinates).
    static glm::mat4 placement(const std::string& name, glm::vec2 pointer, glm::vec2 origin);
};

} // namespace Tesk
