/*
 * Saves the thread's scopes, then replaces just the input owner or, given a runtime, the whole
 * record until destruction.
 */
#include "native/PluginCallScope.h"

namespace Vorel {

PluginCallScope::PluginCallScope(const void* owner)
    : saved(threadScopes()) {
    threadScopes().inputOwner = owner;
}

PluginCallScope::PluginCallScope(const void* owner, void* runtime)
    : saved(threadScopes()) {
    threadScopes() = ThreadScopes{runtime, runtime, owner};
}

PluginCallScope::~PluginCallScope() {
    threadScopes() = saved;
}

} // namespace Vorel
