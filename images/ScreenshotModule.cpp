#include "images/ScreenshotModule.h"

#include "scripting/Scripting.h"

namespace Module {

// No window can be captured yet: the module exports nothing.
void Screenshot(Vorel::Scripting& runtime, Tesk::Compositor&) {
    runtime.context().addModule("Tesk/Screenshot");
}

} // namespace Module
