#pragma once

#include "native/tesk_ui.h"
#include "renderer/ShaderPool.h"
#include "renderer/TexturePool.h"
#include "scene/ParticleEmitter.h"
#include "scene/Renderable.h"

#include <cstddef>
#include <cstdint>

// Texture, shader and particle-visual steps that the UI functions and their
// handle-addressed twins share.
namespace Vorel::RenderableLooks {

// 1 to 3 as given, anything else the default.
vkr::BlendMode blendModeOf(int32_t blend);

// The pool's texture of the path (loaded when the pool has none yet), then
// the renderable prepared, but a sprite without frames, whose size comes
// from the texture at its next prepare.
void setPooledTexture(Renderable& renderable, vk::TexturePool& pool, const char* path);

// An emitter forgets its texture asset, any other renderable its texture; a
// text then draws its font's atlas again.
void clearTexture(Renderable& renderable);

// Mode 1 random, 2 over the lifetime, anything else none.
void setParticleFrames(ParticleEmitter& emitter, const TeskUiParticleFrame* frames,
                       std::size_t count, int32_t mode, uint32_t value);

} // namespace Vorel::RenderableLooks
