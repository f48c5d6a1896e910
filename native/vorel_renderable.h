#pragma once

/* Renderable C API: renderables addressed by handle. A handle (0 means
 * failure) is registered under the calling thread's renderable scope and
 * resolves only under the same scope. The registry functions may be called
 * from any thread. */

#include "app/TeskExport.h"
#include "native/tesk_ui.h"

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

/* Particle emitters. */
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
