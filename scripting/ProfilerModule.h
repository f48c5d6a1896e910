#pragma once

namespace Vorel {
class Scripting;
} // namespace Vorel

namespace Module {

// Creates the ES module "Vorel/Profiler" in the runtime's context, on the
// script thread: setEnabled, isEnabled, reset and snapshot over the
// process-wide profiler.
void Profiler(Vorel::Scripting& runtime);

} // namespace Module
