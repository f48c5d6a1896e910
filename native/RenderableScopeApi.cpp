/*
 * Registers renderables under handles and selects the scope in which the calling thread's handles
 * count. A thread sets its scope first: without one, registering gives 0 and resolving gives null.
 * Registry calls run inside guardCApi, which is given the value to return on failure where there
 * is a result.
 */
#include "app/CApiGuard.h"
#include "app/ThreadScopes.h"
#include "native/RenderableRegistry.h"
#include "native/vorel_renderable.h"

using Vorel::RenderableRegistry;

void* vorel_renderable_get_thread_scope(void) {
    return Vorel::threadScopes().renderable;
}

// Replaces the former scope without keeping it; a caller that nests scopes reads the old one first
// and sets it back.
void vorel_renderable_set_thread_scope(void* scope) {
    Vorel::threadScopes().renderable = scope;
}

void vorel_renderable_clear_thread_scope(void) {
    Vorel::threadScopes().renderable = nullptr;
}

uint32_t vorel_renderable_register(const VorelRenderableRef* renderable) {
    if (!renderable) {
        return 0;
    }
    return Tesk::guardCApi(uint32_t{0}, [&] {
        return RenderableRegistry::instance().add(Vorel::threadScopes().renderable, *renderable);
    });
}

void vorel_renderable_unregister(uint32_t handle) {
    Tesk::guardCApi(
        [&] { RenderableRegistry::instance().remove(Vorel::threadScopes().renderable, handle); });
}

void vorel_renderable_clear_all(void) {
    Tesk::guardCApi([] { RenderableRegistry::instance().clear(Vorel::threadScopes().renderable); });
}

void vorel_renderable_clear_scope(void* scope) {
    Tesk::guardCApi([&] { RenderableRegistry::instance().clear(scope); });
}

VorelRenderable* vorel_renderable_resolve(uint32_t handle) {
    return Tesk::guardCApi(static_cast<VorelRenderable*>(nullptr), [&] {
        // The temporary owner ends with this statement, so the raw pointer is good only while the
        // registry or another owner still holds the renderable.
        return RenderableRegistry::instance().find(Vorel::threadScopes().renderable, handle).get();
    });
}
