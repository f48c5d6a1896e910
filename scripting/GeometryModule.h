#pragma once

namespace Vorel {
class Scripting;
} // namespace Vorel

namespace Module {

// Creates the ES module "Vorel/Geometry" in the runtime's context, on the
// script thread: bearing, bearingTo and distance between two points, each
// point being any value with the properties x and y.
void Geometry(Vorel::Scripting& runtime);

} // namespace Module
