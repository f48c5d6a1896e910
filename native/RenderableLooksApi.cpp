/*
 * Sets textures, shaders and particle visuals on a renderable named by handle. Functions that need
 * a renderer's pool work inside UiFrame::onOwnerThread, whose call object finds the window; the
 * rest go through RenderableFrame. The handle is resolved before the window, and where a pool is
 * needed, a missing renderable, window, renderer or pool ends the call with 0 and no change.
 */
#include "native/RenderableFrame.h"
#include "native/RenderableLooks.h"
#include "native/UiRecords.h"
#include "native/vorel_renderable.h"

using namespace Vorel;

// The window only chooses whose pools load the texture or build the
// pipeline; callers pass the window that draws the renderable.

int vorel_renderable_set_texture(uint32_t handle, uint32_t window, const char* path) {
    return UiFrame::onOwnerThread(__func__, 0, [&](const UiCall& call) {
        const std::shared_ptr<Renderable> held = path ? RenderableFrame::resolve(handle) : nullptr;
        // A text draws from its font's atlas, so a path is refused for it.
        if (!held || held->getType() == Renderable::Type::Text) {
            return 0;
        }
        // An emitter is given the path as its asset and needs no pool here, so this succeeds even
        // when the window is unknown.
        if (auto* emitter = dynamic_cast<ParticleEmitter*>(held.get())) {
            emitter->setTextureAsset(path);
            return 1;
        }
        const Window* record = call.window(window);
        if (!record || !record->renderer || !record->renderer->texturePool) {
            return 0;
        }
        RenderableLooks::setPooledTexture(*held, *record->renderer->texturePool, path);
        return 1;
    });
}

int vorel_renderable_clear_texture(uint32_t handle) {
    return RenderableFrame::change(__func__, handle, [](Renderable& renderable) {
        RenderableLooks::clearTexture(renderable);
    });
}

int vorel_renderable_set_shader_paths(uint32_t handle, uint32_t window, const char* vertexPath,
                                      const char* fragmentPath, int32_t blend) {
    return UiFrame::onOwnerThread(__func__, 0, [&](const UiCall& call) {
        // A null path skips the lookup, and an empty reference in turn skips the window, so one
        // test below covers these failures.
        const std::shared_ptr<Renderable> held =
            vertexPath && fragmentPath ? RenderableFrame::resolve(handle) : nullptr;
        const Window* record = held ? call.window(window) : nullptr;
        if (!record || !record->renderer || !record->renderer->shader_pool) {
            return 0;
        }
        // A blend outside 1 to 3, such as 7, still sets the shader, with the Premultiplied mode.
        held->setShader(record->renderer->shader_pool->load(vertexPath, fragmentPath,
                                                            RenderableLooks::blendModeOf(blend)));
        return 1;
    });
}

int vorel_renderable_set_particle_frames(uint32_t handle, const TeskUiParticleFrame* frames,
                                         size_t count, int32_t mode, uint32_t value) {
    if (!frames && count > 0) {
        return 0;
    }
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle, [&](ParticleEmitter& emitter) {
            RenderableLooks::setParticleFrames(emitter, frames, count, mode, value);
        });
}

int vorel_renderable_set_particle_config(uint32_t handle, VorelParticleEmitterConfig config) {
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle,
        [&](ParticleEmitter& emitter) { emitter.setConfig(UiRecords::toParticleConfig(config)); });
}
