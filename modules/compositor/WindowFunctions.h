#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// The window functions and the session lock: each converts its arguments at
// once and settles its promise with one compositor call on the main thread.
void addWindowFunctions(ExportTable& table, Vorel::Scripting& runtime,
                        Tesk::Compositor& compositor);

} // namespace Module
