#pragma once

#include <string>

namespace Vorel {
class Assets;
class Scripting;
} // namespace Vorel

namespace Tesk {
class Compositor;
}

namespace Module {

// Script-thread set-up of a freshly started runtime, before any script runs:
// gives its native module host the search directory (none when empty) and
// the asset and render capabilities, installs the module loader and registers
// "Tesk/Assets" over `assets`. The compositor is not used.
void Assets(Vorel::Scripting& runtime, Vorel::Assets& assets, Tesk::Compositor& compositor,
            const std::string& nativeModuleDirectory);

} // namespace Module
