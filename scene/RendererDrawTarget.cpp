/*
 * Passes the scene's draw requests to a renderer draw pass. Unlit calls are sorted by whether they
 * carry parameters and a custom shader, lit calls are unpacked into arguments, and sizes,
 * matrices, fallback textures and particle emitters go through the pass's renderer.
 */
#include "scene/RendererDrawTarget.h"

#include "renderer/DrawPass.h"
#include "renderer/VulkanRenderer.h"

#include <utility>

namespace Vorel {

glm::mat4 RendererDrawTarget::getLogicalToNDCTransform() const {
    return pass_.renderer().getLogicalToNDCTransform();
}

int RendererDrawTarget::getBufferScale() const {
    return pass_.renderer().buffer_scale;
}

int RendererDrawTarget::getRenderWidth() const {
    return pass_.renderer().render_width;
}

int RendererDrawTarget::getRenderHeight() const {
    return pass_.renderer().render_height;
}

vk::Texture* RendererDrawTarget::getDefaultTexture() {
    return pass_.renderer().default_texture.texture();
}

// Consumes the call: exactly one branch runs, so the model and texture are moved once. The custom
// shader branches drop the tint, which loses nothing for Renderable, whose tint is white there
// because its colours are in the vertices.
void RendererDrawTarget::draw(DrawCall&& call) {
    if (call.parameters && call.shader) {
        pass_.draw(call.transform, std::move(call.model), std::move(call.texture),
                   call.parameters->first, call.parameters->second, *call.shader);
    } else if (call.parameters) {
        pass_.draw(call.transform, std::move(call.model), std::move(call.texture),
                   call.parameters->first, call.parameters->second, call.tint);
    } else if (call.shader) {
        pass_.draw(call.transform, std::move(call.model), std::move(call.texture), *call.shader);
    } else {
        pass_.draw(call.transform, std::move(call.model), std::move(call.texture), call.tint);
    }
}

std::optional<DrawQueue::KeptDraw> RendererDrawTarget::keepDraw(DrawTicket& ticket) {
    return pass_.keepDraw(ticket);
}

vk::TextureHandle RendererDrawTarget::getFlatNormalTexture() {
    return pass_.renderer().lighting.flatNormal();
}

void RendererDrawTarget::drawLit(LitDrawCall call) {
    // The shader is passed by address into this function's own copy of the call, so the pointer is
    // valid only until the function returns.
    pass_.drawLit(call.transform, call.model, call.textures, call.parameter, call.light,
                  call.lightColour, call.material, call.pass, &call.shader);
}

void RendererDrawTarget::submitParticleEmitter(const ParticleEmitterSubmission& submission) {
    pass_.renderer().submitParticleEmitter(submission);
}

} // namespace Vorel
