#pragma once

/* Renderable C API: renderables addressed by handle. A handle (0 means
 * failure) is registered under the calling thread's renderable scope and
 * resolves only under the same scope. The registry functions may be called
 * from any thread. */

#include "app/TeskExport.h"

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
