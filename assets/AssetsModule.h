#pragma once

#include <string>

namespace Vorel {
class Assets;
class Scripting;
} // namespace Vorel

namespace Module::AssetsCommon {

// Creates the ES module `name` in the runtime's context, on the script thread:
// getText, getBinary, readDir, mount and mountAdjacent, each returning a
// promise whose work runs against `assets` on the main thread. Both the
// runtime and the store must outlive the module.
void registerAssetModule(Vorel::Scripting& runtime, Vorel::Assets& assets, const std::string& name);

} // namespace Module::AssetsCommon
