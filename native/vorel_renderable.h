#pragma once

/* Renderable C API: renderables addressed by handle. A handle (0 means
 * failure) is registered under the calling thread's renderable scope and
 * resolves only under the same scope. The registry functions may be called
 * from any thread. */

#include "app/TeskExport.h"
#include "native/tesk_ui.h"

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <memory>
namespace Vorel {
class Renderable;
}
typedef std::shared_ptr<Vorel::Renderable> VorelRenderableRef;
typedef Vorel::Renderable VorelRenderable;
#else
/* Opaque to C: registering takes the engine's own shared reference. */
typedef struct VorelRenderableRef VorelRenderableRef;
typedef struct VorelRenderable VorelRenderable;
#endif

/* The configuration of a particle emitter reached by handle: the fields of
 * TeskUiParticleConfig with the channel first and no running flag, so that
 * the emission fields lie four bytes later and the rest where they lie
 * there. */
typedef struct VorelParticleEmitterConfig {
    /* 1 overlay, anything else the world channel. */
    uint32_t channel;
    float rate;
    uint32_t seed;
    TeskUiPoint direction;
    float coneAngle;
    TeskUiParticleRange lifetime;
    TeskUiParticleRange speed;
    TeskUiParticleRange startSize;
    TeskUiParticleRange endSize;
    TeskUiVec4 startColourMin;
    TeskUiVec4 startColourMax;
    TeskUiVec4 endColourMin;
    TeskUiVec4 endColourMax;
    TeskUiParticleRange initialRotation;
    TeskUiParticleRange angularVelocity;
    TeskUiPoint acceleration;
    uint32_t shapeType;
    uint32_t directionMode;
    TeskUiPoint shapeOffset;
    TeskUiPoint shapeSize;
    TeskUiPoint positionJitter;
    float innerRadius;
    float arcStart;
    float arcAngle;
    TeskUiPoint velocityJitterMin;
    TeskUiPoint velocityJitterMax;
    TeskUiParticleValue sizeOverLifetime;
    TeskUiParticleValue dragOverLifetime;
    TeskUiParticleGradient colourOverLifetime;
    uint32_t noiseEnabled;
    uint32_t noiseSeed;
    uint32_t noiseOctaves;
    TeskUiPoint noiseStrength;
    TeskUiPoint noisePositionAmount;
    float noiseFrequency;
    float noiseScrollSpeed;
    float noiseRotationAmount;
    float noiseSizeAmount;
    TeskUiParticleValue noiseStrengthOverLifetime;
} VorelParticleEmitterConfig;

static_assert(sizeof(VorelParticleEmitterConfig) == 648, "VorelParticleEmitterConfig is 648 bytes");
static_assert(offsetof(VorelParticleEmitterConfig, channel) == 0 &&
                  offsetof(VorelParticleEmitterConfig, rate) == 4 &&
                  offsetof(VorelParticleEmitterConfig, acceleration) ==
                      offsetof(TeskUiParticleConfig, acceleration) + 4 &&
                  offsetof(VorelParticleEmitterConfig, shapeType) ==
                      offsetof(TeskUiParticleConfig, shapeType) &&
                  offsetof(VorelParticleEmitterConfig, colourOverLifetime) ==
                      offsetof(TeskUiParticleConfig, colourOverLifetime) &&
                  offsetof(VorelParticleEmitterConfig, noiseEnabled) ==
                      offsetof(TeskUiParticleConfig, noiseEnabled) &&
                  offsetof(VorelParticleEmitterConfig, noiseStrengthOverLifetime) ==
                      offsetof(TeskUiParticleConfig, noiseStrengthOverLifetime),
              "VorelParticleEmitterConfig field offsets");

/* Renderable handles registered or resolved on a thread belong to its scope. */
TESK_API void* vorel_renderable_get_thread_scope(void);
TESK_API void vorel_renderable_set_thread_scope(void* scope);
TESK_API void vorel_renderable_clear_thread_scope(void);

/* A new handle sharing ownership of the renderable; 0 for a null argument or
 * without a thread scope. */
TESK_API uint32_t vorel_renderable_register(const VorelRenderableRef* renderable);
/* Releases the handle's share; an unknown handle changes nothing. */
TESK_API void vorel_renderable_unregister(uint32_t handle);
/* Drops every handle of the calling thread's scope. */
TESK_API void vorel_renderable_clear_all(void);
/* Drops every renderable handle registered under the scope; null does nothing. */
TESK_API void vorel_renderable_clear_scope(void* scope);
/* The renderable, borrowed (valid while some owner keeps it), or null. */
TESK_API VorelRenderable* vorel_renderable_resolve(uint32_t handle);

/* Functions on the renderable of a handle of the calling thread's scope.
 * Process thread only: called on another thread a function logs
 * "Presentation API called outside the process thread" and fails. They
 * return 1 on success and 0 on failure (an unknown handle, or a renderable of
 * another kind, among them) unless stated otherwise, and request no redraw. */
TESK_API int vorel_renderable_set_layer(uint32_t handle, int32_t layer);
TESK_API int vorel_renderable_set_enabled(uint32_t handle, int32_t enabled);
TESK_API int vorel_renderable_set_offset(uint32_t handle, TeskUiPoint offset);
TESK_API int vorel_renderable_get_offset(uint32_t handle, TeskUiPoint* out);
TESK_API int vorel_renderable_set_scale(uint32_t handle, TeskUiPoint scale);
TESK_API int vorel_renderable_get_scale(uint32_t handle, TeskUiPoint* out);
/* Prepared first, so the size and bounds are current. */
TESK_API int vorel_renderable_get_size(uint32_t handle, TeskUiPoint* out);
TESK_API int vorel_renderable_get_bounds(uint32_t handle, TeskUiAabb* out);

TESK_API int vorel_renderable_clear_shader(uint32_t handle);
/* The shader pair from the window's shader pool; blend 1 to 3, else the default. */
TESK_API int vorel_renderable_set_shader_paths(uint32_t handle, uint32_t window,
                                               const char* vertex_path, const char* fragment_path,
                                               int32_t blend);
/* The texture of the path from the window's texture pool; a particle
 * emitter keeps the path as its texture asset, a text takes none. */
TESK_API int vorel_renderable_set_texture(uint32_t handle, uint32_t window, const char* path);
TESK_API int vorel_renderable_clear_texture(uint32_t handle);
TESK_API int vorel_renderable_set_shader_params(uint32_t handle, TeskUiVec4 a, TeskUiVec4 b);
TESK_API int vorel_renderable_clear_shader_params(uint32_t handle);

/* Sprites. */
TESK_API int vorel_renderable_set_sprite_frame(uint32_t handle, int32_t frame);
TESK_API int vorel_renderable_add_sprite_frame(uint32_t handle, TeskUiSpriteFrame frame);
/* Polylines: replaces the points; -1 on every failure. */
TESK_API int vorel_renderable_set_polyline_points(uint32_t handle,
                                                  const TeskUiPolylinePoint* points, size_t count);
/* Meshes: -1 on every failure, among them an index not below the vertex
 * count and more than 65,536 vertices. */
TESK_API int vorel_renderable_set_mesh_geometry(uint32_t handle, const TeskUiMeshVertex* vertices,
                                                size_t vertex_count, const uint16_t* indices,
                                                size_t index_count);

/* Particle emitters: emission is neither started nor stopped by a new
 * configuration or new frames. */
TESK_API int vorel_renderable_set_particle_config(uint32_t handle,
                                                  VorelParticleEmitterConfig config);
/* Frame mode 1 random, 2 over the lifetime, anything else none. */
TESK_API int vorel_renderable_set_particle_frames(uint32_t handle,
                                                  const TeskUiParticleFrame* frames, size_t count,
                                                  int32_t mode, uint32_t value);
TESK_API int vorel_renderable_start_particles(uint32_t handle);
TESK_API int vorel_renderable_stop_particles(uint32_t handle);
TESK_API int vorel_renderable_clear_particles(uint32_t handle);
TESK_API int vorel_renderable_burst_particles(uint32_t handle, uint32_t count);

/* Animations, at times the caller gives: a running animation is advanced to
 * the time first; index -1 stops, other indices outside the list are ignored. */
TESK_API int vorel_renderable_start_animation(uint32_t handle, int32_t index, double time);
TESK_API int vorel_renderable_stop_animation(uint32_t handle, double time);
/* Appends an animation of the frames (none is allowed) and writes its index. */
TESK_API int vorel_renderable_create_animation(uint32_t handle, const TeskUiAnimationFrame* frames,
                                               size_t count, int32_t* out_index);
/* Replaces the keys of an animation; the running one restarts with them at
 * the time, and its end callback stays. */
TESK_API int vorel_renderable_update_animation(uint32_t handle, int32_t index,
                                               const TeskUiAnimationFrame* frames, size_t count,
                                               double time);
/* callback(user, time) when the animation ends; null clears it. The user
 * pointer is never released. */
TESK_API int vorel_renderable_set_on_animation_end(uint32_t handle, int32_t index,
                                                   TeskUiAnimationEndCallback callback,
                                                   void* user);

/* Texts: every change but the metrics basis prepares the text at once. */
TESK_API int vorel_renderable_set_text_string(uint32_t handle, const char* utf8);
/* The font of that name from the window's renderer. */
TESK_API int vorel_renderable_set_text_font(uint32_t handle, uint32_t window,
                                            const char* font_name);
/* 1 to 1,024 pixels. */
TESK_API int vorel_renderable_set_text_size(uint32_t handle, uint32_t size);
TESK_API int vorel_renderable_set_text_letter_spacing(uint32_t handle, float spacing);
TESK_API int vorel_renderable_set_text_line_spacing(uint32_t handle, float factor);
TESK_API int vorel_renderable_set_text_colour(uint32_t handle, TeskUiVec4 colour);
/* 1 centre, 2 right, else left. */
TESK_API int vorel_renderable_set_text_justify(uint32_t handle, int32_t justify);
/* 1 centre, 2 bottom, else top. */
TESK_API int vorel_renderable_set_text_vertical_align(uint32_t handle, int32_t align);
/* 1 word-wrap, 2 fully justified, else none. */
TESK_API int vorel_renderable_set_text_layout_mode(uint32_t handle, int32_t mode);
/* 1 ink bounds, else the metric box; shows from the next layout. */
TESK_API int vorel_renderable_set_text_metrics_basis(uint32_t handle, int32_t basis);
TESK_API int vorel_renderable_set_text_aabb(uint32_t handle, TeskUiAabb box);
TESK_API int vorel_renderable_clear_text_aabb(uint32_t handle);
TESK_API int vorel_renderable_add_text_colour_area(uint32_t handle, size_t start, size_t end,
                                                   uint32_t* out_id, TeskUiVec4 colour);
TESK_API int vorel_renderable_delete_text_colour_area(uint32_t handle, uint32_t area_id);
TESK_API int vorel_renderable_list_text_colour_areas(uint32_t handle, TeskUiTextColourArea* out,
                                                     size_t capacity, size_t* out_count);
TESK_API int vorel_renderable_measure_text(uint32_t handle, TeskUiTextMetrics* out);

/* Tile maps; a cell is (column, row). */
TESK_API int vorel_renderable_tile_set(uint32_t handle, uint16_t tile, TeskUiPoint cell);
/* 0 is written for a cell outside the map. */
TESK_API int vorel_renderable_tile_get(uint32_t handle, uint16_t* out, TeskUiPoint cell);
TESK_API int vorel_renderable_tile_get_coord(uint32_t handle, TeskUiPoint* out,
                                             TeskUiPoint position);
/* The map's own tiles, borrowed until the map data is replaced. */
TESK_API int vorel_renderable_tile_get_map_data(uint32_t handle, const uint16_t** out_data,
                                                size_t* out_count);
TESK_API int vorel_renderable_tile_set_map_data(uint32_t handle, const uint16_t* tiles,
                                                size_t count);
