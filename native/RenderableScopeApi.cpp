#include "app/ThreadScopes.h"
#include "native/vorel_renderable.h"

void* vorel_renderable_get_thread_scope(void) {
    return Vorel::threadScopes().renderable;
}

void vorel_renderable_set_thread_scope(void* scope) {
    Vorel::threadScopes().renderable = scope;
}

void vorel_renderable_clear_thread_scope(void) {
    Vorel::threadScopes().renderable = nullptr;
}

// No renderable registry exists yet, so no scope holds handles.
void vorel_renderable_clear_scope(void*) {}
