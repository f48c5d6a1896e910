#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Scripting;
struct UiRegistry;
} // namespace Vorel

namespace Module {

// Registers "Tesk/Compositor", the windows of the compositor, on the runtime
// (script thread). The runtime, compositor and registry must outlive it.
void Compositor(Vorel::Scripting& runtime, Tesk::Compositor& compositor,
                Vorel::UiRegistry& registry);

} // namespace Module
