#pragma once

namespace Tesk {
class Compositor;
}
namespace Vorel {
class Scripting;
}

namespace Module {

class ExportTable;

// setPostFx, setPostFxEnabled, setPostFxPassEnabled, setPostFxParam and
// patchPostFxParams: a window's chain of post-processing passes.
void addPostFxFunctions(ExportTable& table, Vorel::Scripting& runtime,
                        Tesk::Compositor& compositor);

} // namespace Module
