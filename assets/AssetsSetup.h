#pragma once

#include <optional>
#include <string>

namespace Vorel {
class Assets;
class Scripting;
} // namespace Vorel

namespace Module {

// Script-thread set-up of a freshly started runtime, before any script runs:
// installs the module loader, which reads modules from the asset store, and
// registers "Tesk/Assets" over `assets`.
void Assets(Vorel::Scripting& runtime, Vorel::Assets& assets);

// The module loader's source: a whole asset, read through the asset C
// functions and so from the store installed in the services registry.
std::optional<std::string> readModuleAsset(const std::string& path);

} // namespace Module
