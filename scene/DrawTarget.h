#pragma once

#include "renderer/DrawQueue.h"
#include "renderer/Model.h"
#include "renderer/ParticleEmitterSubmission.h"
#include "renderer/SceneLighting.h"
#include "renderer/ShaderHandle.h"
#include "renderer/Texture.h"
#include "renderer/TextureHandle.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <optional>

namespace Vorel {

// One queued draw: the final matrix, the mesh (held until the frame is
// recorded), the texture by handle (an empty handle, or one that no longer
// resolves, draws with the default texture), and optionally a custom
// pipeline and the two per-draw shader parameter vectors. Without a custom
// pipeline the tint multiplies the mesh's vertex colours.
struct DrawCall {
    glm::mat4 transform{1.0f};
    glm::vec4 tint{1.0f};
    std::shared_ptr<vkr::Model> model;
    vk::TextureHandle texture;
    // The drawing renderable's own, alive during the call: the renderer keeps
    // what it resolves the handle to in it, for the frames after.
    const vk::ShaderHandle* shader = nullptr;
    std::optional<std::pair<glm::vec4, glm::vec4>> parameters;
};

// One pass of a lit draw: the base texture, the normal map and three
// material textures (an empty handle draws with the default texture), the
// four parameter vectors of the pass, and optionally a shader of the
// renderable's own (one without a pipeline counts as none).
struct LitDrawCall {
    glm::mat4 transform{1.0f};
    std::shared_ptr<vkr::Model> model;
    std::array<vk::TextureHandle, 5> textures{};
    glm::vec4 parameter{0.0f};
    glm::vec4 light{0.0f};
    glm::vec4 lightColour{0.0f};
    glm::vec4 material{0.0f};
    vkr::LightingPass pass = vkr::LightingPass::Ambient;
    vk::ShaderHandle shader;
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
    virtual void draw(DrawCall&& call) = 0;
    // The next place for a draw through the built-in pipeline without
    // parameters, filled by the caller, which the ticket may find still
    // holding its draw of the frame before; none from a target that keeps no
    // draws, which takes draw() instead.
    virtual std::optional<DrawQueue::KeptDraw> keepDraw(DrawTicket& /*ticket*/) {
        return std::nullopt;
    }
    // Scene lighting; a target without it has no flat-normal texture and
    // draws nothing lit.
    virtual vk::TextureHandle getFlatNormalTexture() { return {}; }
    virtual void drawLit(LitDrawCall /*call*/) {}
    // Hands a particle emitter's frame state to the window's particle system;
    // a target without one drops it.
    virtual void submitParticleEmitter(const ParticleEmitterSubmission& /*submission*/) {}
};

} // namespace Vorel
