#include "modules/compositor/CompositorModule.h"

#include "scripting/Scripting.h"

namespace Module {

// No window can be created yet: the module exports nothing and installs no
// compositor callback.
void Compositor(Vorel::Scripting& runtime, Tesk::Compositor&, Vorel::UiRegistry&) {
    runtime.context().addModule("Tesk/Compositor");
}

} // namespace Module
