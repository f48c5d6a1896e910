#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Vorel {

// One shader parameter of a post-processing pass; the alternatives' order
// is the C API's type numbering.
using PostFxParamValue = std::variant<float, std::int32_t, bool, glm::vec2, glm::vec3, glm::vec4>;
using PostFxParams = std::unordered_map<std::string, PostFxParamValue>;

// One full-screen pass: a vertex and a fragment shader from the asset store
// and its named parameters.
struct PostFxPass {
    // Setters address the first pass with an id.
    std::string id;
    bool enabled = true;
    std::string vert;
    std::string frag;
    // 0: the pass sees the scene before the UI is drawn; otherwise the
    // whole frame, UI included.
    std::int32_t uiMode = 1;
    PostFxParams params;
};

// The most passes one window can run; the effect descriptor pool is sized
// for that many.
inline constexpr std::size_t maxPostFxPasses = 511;

// A window's post-processing: a master switch and the passes in running order.
struct PostFxConfig {
    bool enabled = false;
    std::vector<PostFxPass> passes;
};

} // namespace Vorel
