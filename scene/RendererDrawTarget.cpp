#include "scene/RendererDrawTarget.h"

#include "renderer/VulkanRenderer.h"

namespace Vorel {

glm::mat4 RendererDrawTarget::getLogicalToNDCTransform() const {
    return renderer_.getLogicalToNDCTransform();
}

int RendererDrawTarget::getBufferScale() const {
    return renderer_.buffer_scale;
}

int RendererDrawTarget::getRenderWidth() const {
    return renderer_.render_width;
}

int RendererDrawTarget::getRenderHeight() const {
    return renderer_.render_height;
}

vk::Texture* RendererDrawTarget::getDefaultTexture() {
    return renderer_.default_texture.texture();
}

void RendererDrawTarget::draw(DrawCall call) {
    if (call.parameters && call.shader) {
        renderer_.draw(call.transform, call.model, call.texture, call.parameters->first,
                       call.parameters->second, *call.shader);
    } else if (call.parameters) {
        renderer_.draw(call.transform, call.model, call.texture, call.parameters->first,
                       call.parameters->second);
    } else if (call.shader) {
        renderer_.draw(call.transform, call.model, call.texture, *call.shader);
    } else {
        renderer_.draw(call.transform, call.model, call.texture);
    }
}

vk::TextureHandle RendererDrawTarget::getFlatNormalTexture() {
    return renderer_.lighting.flatNormal();
}

void RendererDrawTarget::drawLit(LitDrawCall call) {
    renderer_.drawLit(call.transform, call.model, call.textures, call.parameter, call.light,
                      call.lightColour, call.material, call.pass, &call.shader);
}

} // namespace Vorel
