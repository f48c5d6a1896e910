/*
 * Sets and clears textures and particle frames on a renderable and maps blend numbers to blend
 * modes. Callers resolve the renderable and pass it in; what is done to its texture then depends
 * on its class, found by dynamic_cast.
 */
#include "native/RenderableLooks.h"

#include "scene/Sprite.h"
#include "scene/Text.h"

#include <utility>
#include <vector>

namespace Vorel::RenderableLooks {

// 2 is cast to the mode with that value, while 0, 4 or -1 gives Premultiplied.
vkr::BlendMode blendModeOf(int32_t blend) {
    return blend >= 1 && blend <= 3 ? static_cast<vkr::BlendMode>(blend)
                                    : vkr::BlendMode::Premultiplied;
}

void setPooledTexture(Renderable& renderable, vk::TexturePool& pool, const char* path) {
    if (!pool.try_get(path)) {
        pool.load(path, vkr::TextureSemantic::Colour);
    }
    renderable.setTexture(pool.handle(path));
    const auto* sprite = dynamic_cast<const Sprite*>(&renderable);
    if (!sprite || !sprite->frames().empty()) {
        renderable.prepare();
    }
}

void clearTexture(Renderable& renderable) {
    if (auto* emitter = dynamic_cast<ParticleEmitter*>(&renderable)) {
        emitter->clearTextureAsset();
    } else {
        renderable.setTexture({});
    }
    // This comes after the texture was emptied, so the text's own atlas step has the last word.
    if (auto* text = dynamic_cast<Text*>(&renderable)) {
        text->onAtlasChanged();
        text->prepare();
    }
}

void setParticleFrames(ParticleEmitter& emitter, const TeskUiParticleFrame* frames,
                       std::size_t count, int32_t mode, uint32_t value) {
    // With a count of 0 the frames pointer is not read and the emitter gets an empty list.
    std::vector<ParticleFrame> converted;
    converted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        converted.push_back(ParticleFrame{frames[i].x, frames[i].y, frames[i].z, frames[i].w});
    }
    const auto frameMode =
        mode == 1 || mode == 2 ? static_cast<ParticleFrameMode>(mode) : ParticleFrameMode::Fixed;
    emitter.setFrames(std::move(converted), frameMode, value);
}

} // namespace Vorel::RenderableLooks
