#pragma once

#include "renderer/Model.h"
#include "renderer/ShaderHandle.h"
#include "renderer/Texture.h"
#include "renderer/TextureHandle.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <optional>

namespace Vorel {

// One queued draw: the final matrix, the mesh (held until the frame is
// recorded), the texture by handle (an empty handle, or one that no longer
// resolves, draws with the default texture), and optionally a custom
// pipeline and the two per-draw shader parameter vectors.
struct DrawCall {
    glm::mat4 transform{1.0f};
    std::shared_ptr<vkr::Model> model;
    vk::TextureHandle texture;
    std::optional<vk::ShaderHandle> shader;
    std::optional<std::pair<glm::vec4, glm::vec4>> parameters;
};

// The side of a window's renderer that renderables draw through.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;
    virtual glm::mat4 getLogicalToNDCTransform() const = 0;
    // Integer buffer scale of the output; text snaps to its pixel grid.
    virtual int getBufferScale() const = 0;
    // Logical size of the rendered area.
    virtual int getRenderWidth() const = 0;
    virtual int getRenderHeight() const = 0;
    // Null when the renderer has none (no device yet).
    virtual vk::Texture* getDefaultTexture() = 0;
    virtual void draw(DrawCall call) = 0;
};

} // namespace Vorel
