#include "native/vorel_renderable.h"

namespace {
thread_local void* renderableThreadScope = nullptr;
}

void* vorel_renderable_get_thread_scope(void) {
    return renderableThreadScope;
}

void vorel_renderable_set_thread_scope(void* scope) {
    renderableThreadScope = scope;
}

void vorel_renderable_clear_thread_scope(void) {
    renderableThreadScope = nullptr;
}

// No renderable registry exists yet, so no scope holds handles.
void vorel_renderable_clear_scope(void*) {}
