#include "images/ImageModule.h"

#include "scripting/Scripting.h"

namespace Module {

// No image can be decoded or drawn yet: the module exports nothing.
void Image(Vorel::Scripting& runtime, Tesk::Compositor&, Vorel::Assets&, Vorel::UiRegistry&) {
    runtime.context().addModule("Tesk/Image");
}

} // namespace Module
