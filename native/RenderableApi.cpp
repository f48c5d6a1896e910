/*
 * Lets C callers change, measure and animate a renderable they know by a handle. A function turns
 * its plain records into engine types with UiRecords and gives RenderableFrame a callback, which
 * runs on the renderable that the handle names in the calling thread's scope. Setters and getters
 * report 1 or 0, while the polyline and mesh functions report failure as -1. Some setters leave
 * the geometry unprepared, so the size and bounds getters prepare the renderable before they
 * measure it.
 */
#include "native/AnimationChanges.h"
#include "native/RenderableFrame.h"
#include "native/UiRecords.h"
#include "native/vorel_renderable.h"
#include "scene/ParticleEmitter.h"
#include "scene/Polyline.h"
#include "scene/Sprite.h"

#include <utility>

using namespace Vorel;

int vorel_renderable_set_layer(uint32_t handle, int32_t layer) {
    return RenderableFrame::change(__func__, handle,
                                   [&](Renderable& renderable) { renderable.setLayer(layer); });
}

int vorel_renderable_set_enabled(uint32_t handle, int32_t enabled) {
    return RenderableFrame::change(
        __func__, handle, [&](Renderable& renderable) { renderable.setEnabled(enabled != 0); });
}

int vorel_renderable_set_offset(uint32_t handle, TeskUiPoint offset) {
    return RenderableFrame::change(__func__, handle, [&](Renderable& renderable) {
        renderable.setOffset(UiRecords::toPoint(offset));
    });
}

// A null out gives 0 before the handle is looked up, and out keeps its old content when the handle
// is unknown.
int vorel_renderable_get_offset(uint32_t handle, TeskUiPoint* out) {
    return RenderableFrame::read(__func__, handle, out, [](Renderable& renderable) {
        return UiRecords::toRecord(renderable.getOffset());
    });
}

int vorel_renderable_set_scale(uint32_t handle, TeskUiPoint scale) {
    return RenderableFrame::change(__func__, handle, [&](Renderable& renderable) {
        renderable.setScale(UiRecords::toPoint(scale));
    });
}

int vorel_renderable_get_scale(uint32_t handle, TeskUiPoint* out) {
    return RenderableFrame::read(__func__, handle, out, [](Renderable& renderable) {
        return UiRecords::toRecord(renderable.getScale());
    });
}

int vorel_renderable_get_size(uint32_t handle, TeskUiPoint* out) {
    return RenderableFrame::read(__func__, handle, out, [](Renderable& renderable) {
        // Preparing first brings in changes whose setters did not prepare, such as new polyline
        // points; the bounds could otherwise be those of the earlier geometry.
        renderable.prepare();
        return UiRecords::toRecord(renderable.getLocalBoundsAABB().size);
    });
}

int vorel_renderable_get_bounds(uint32_t handle, TeskUiAabb* out) {
    return RenderableFrame::read(__func__, handle, out, [](Renderable& renderable) {
        renderable.prepare();
        return UiRecords::toRecord(renderable.getLocalBoundsAABB());
    });
}

int vorel_renderable_clear_shader(uint32_t handle) {
    return RenderableFrame::change(__func__, handle,
                                   [](Renderable& renderable) { renderable.clearShader(); });
}

int vorel_renderable_set_shader_params(uint32_t handle, TeskUiVec4 a, TeskUiVec4 b) {
    return RenderableFrame::change(__func__, handle, [&](Renderable& renderable) {
        renderable.setShaderParameters(UiRecords::toColour(a), UiRecords::toColour(b));
    });
}

int vorel_renderable_clear_shader_params(uint32_t handle) {
    return RenderableFrame::change(
        __func__, handle, [](Renderable& renderable) { renderable.clearShaderParameters(); });
}

int vorel_renderable_set_sprite_frame(uint32_t handle, int32_t frame) {
    // reshape prepares the sprite after the new frame is set, so a size read next already fits it;
    // a handle of another kind gives 0.
    return RenderableFrame::reshape<Sprite>(__func__, handle,
                                            [&](Sprite& sprite) { sprite.setFrame(frame); });
}

int vorel_renderable_add_sprite_frame(uint32_t handle, TeskUiSpriteFrame frame) {
    return RenderableFrame::reshape<Sprite>(__func__, handle, [&](Sprite& sprite) {
        sprite.addFrame(UiRecords::toSpriteFrame(frame));
    });
}

int vorel_renderable_set_polyline_points(uint32_t handle, const TeskUiPolylinePoint* points,
                                         size_t count) {
    // Null points pass with a count of 0, which the conversion receives as an empty range.
    if (!points && count > 0) {
        return -1;
    }
    // Called directly because change would report failure as 0, where this function gives -1. The
    // polyline is not prepared here.
    return RenderableFrame::onRenderable<Polyline>(__func__, handle, -1, [&](Polyline& polyline) {
        polyline.setPoints(UiRecords::toPolylinePoints(points, count));
        return 1;
    });
}

// Indices beyond the vertices, or more vertices than indices reach, are
// refused as in the UI function.
int vorel_renderable_set_mesh_geometry(uint32_t handle, const TeskUiMeshVertex* vertices,
                                       size_t vertexCount, const uint16_t* indices,
                                       size_t indexCount) {
    if (!vertices || (!indices && indexCount > 0)) {
        return -1;
    }
    return RenderableFrame::onRenderable<Renderable>(
        __func__, handle, -1, [&](Renderable& renderable) {
            // The lookup accepts any Renderable, so the kind is tested here by its type tag
            // instead of by a class as for sprites.
            if (renderable.getType() != Renderable::Type::Mesh) {
                return -1;
            }
            auto mesh = UiRecords::toMesh(vertices, vertexCount, indices, indexCount);
            // A refused mesh ends the call before the renderable is touched, so it keeps its
            // former geometry.
            if (!mesh) {
                return -1;
            }
            renderable.setModelGeometry(std::move(*mesh));
            return 1;
        });
}

int vorel_renderable_start_particles(uint32_t handle) {
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle, [](ParticleEmitter& emitter) { emitter.start(); });
}

int vorel_renderable_stop_particles(uint32_t handle) {
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle, [](ParticleEmitter& emitter) { emitter.stop(); });
}

int vorel_renderable_clear_particles(uint32_t handle) {
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle, [](ParticleEmitter& emitter) { emitter.clear(); });
}

int vorel_renderable_burst_particles(uint32_t handle, uint32_t count) {
    return RenderableFrame::change<ParticleEmitter>(
        __func__, handle, [&](ParticleEmitter& emitter) { emitter.burst(count); });
}

int vorel_renderable_start_animation(uint32_t handle, int32_t index, double time) {
    return RenderableFrame::change(__func__, handle, [&](Renderable& renderable) {
        renderable.startAnimation(index, time, true);
    });
}

int vorel_renderable_stop_animation(uint32_t handle, double time) {
    // Stopping is starting index -1 with the same time, so both go through one path, and the name
    // handed to the frame is the start function's.
    return vorel_renderable_start_animation(handle, -1, time);
}

int vorel_renderable_create_animation(uint32_t handle, const TeskUiAnimationFrame* frames,
                                      size_t count, int32_t* outIndex) {
    // outIndex is required because the index it receives is how later calls name the animation; it
    // is written on success alone.
    if (!frames || !outIndex) {
        return 0;
    }
    return RenderableFrame::onRenderable<Renderable>(
        __func__, handle, 0, [&](Renderable& renderable) {
            auto animation = UiRecords::toAnimation(frames, count);
            if (!animation) {
                return 0;
            }
            *outIndex = static_cast<int32_t>(renderable.addAnimation(std::move(*animation)));
            return 1;
        });
}

int vorel_renderable_update_animation(uint32_t handle, int32_t index,
                                      const TeskUiAnimationFrame* frames, size_t count,
                                      double time) {
    // A zero count is refused here, whereas creation leaves that case to the conversion.
    if (!frames || count == 0) {
        return 0;
    }
    return RenderableFrame::onRenderable<Renderable>(
        __func__, handle, 0, [&](Renderable& renderable) {
            // What replaceKeys returns is the result of the call, so a 0 from it looks the same to
            // the caller as an unknown handle.
            return AnimationChanges::replaceKeys(renderable, index, frames, count, time);
        });
}

int vorel_renderable_set_on_animation_end(uint32_t handle, int32_t index,
                                          TeskUiAnimationEndCallback callback, void* user) {
    return RenderableFrame::onRenderable<Renderable>(
        __func__, handle, 0, [&](Renderable& renderable) {
            // Callback and user pointer go on unchecked, a null callback included, and setEnd
            // decides the result.
            return AnimationChanges::setEnd(renderable, index, callback, user);
        });
}
