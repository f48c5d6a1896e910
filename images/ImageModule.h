#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Assets;
class Scripting;
struct UiRegistry;
} // namespace Vorel

namespace Module {

// Registers "Tesk/Image" on the runtime (script thread).
void Image(Vorel::Scripting& runtime, Tesk::Compositor& compositor, Vorel::Assets& assets,
           Vorel::UiRegistry& registry);

} // namespace Module
