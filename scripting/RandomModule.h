#pragma once

namespace Vorel {
class Scripting;
} // namespace Vorel

namespace Module {

// Creates the ES module "Vorel/Random" in the runtime's context, on the
// script thread: getInt, getFloat and getAngle, drawn from the process-wide
// generator.
void Random(Vorel::Scripting& runtime);

} // namespace Module
