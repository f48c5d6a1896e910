#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Scripting;
}

namespace Module {

// Registers "Tesk/Screenshot" on the runtime (script thread).
void Screenshot(Vorel::Scripting& runtime, Tesk::Compositor& compositor);

} // namespace Module
