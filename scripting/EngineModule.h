#pragma once

namespace Vorel {
class Engine;
class Scripting;
} // namespace Vorel

namespace Module {

// Creates the ES module "Vorel/Engine" in the runtime's context, on the script
// thread: setRunState, getRunState, quit, getTime, getVersion and
// validateVersion, each returning a promise whose work runs on the main thread
// through the engine C functions. The engine itself is reached through the
// services record, so the reference only states the dependency.
void Engine(Vorel::Scripting& runtime, Vorel::Engine& engine);

} // namespace Module
