#pragma once

#include "app/ThreadScopes.h"

namespace Vorel {

// While a native module's code runs on this thread: the module's own key
// owns the input handler sets it makes. Restores the thread's previous
// scopes when it ends.
class PluginCallScope {
public:
    explicit PluginCallScope(const void* owner);
    // Also acts for the runtime, as the work it runs for a script does.
    PluginCallScope(const void* owner, void* runtime);
    ~PluginCallScope();
    PluginCallScope(const PluginCallScope&) = delete;
    PluginCallScope& operator=(const PluginCallScope&) = delete;

private:
    ThreadScopes saved;
};

} // namespace Vorel
