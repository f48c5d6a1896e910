/*
 * Connects a script runtime to the asset store: the module loader gets a function that fetches a
 * whole asset by path through the C functions, and the asset module is registered on the same
 * runtime.
 */
#include "assets/AssetsSetup.h"

#include "assets/AssetsModule.h"
#include "assets/tesk_assets.h"
#include "scripting/ModuleLoader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Module {

std::optional<std::string> readModuleAsset(const std::string& path) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (tesk_assets_read_all(path.c_str(), &data, &size) == 0) {
        return std::nullopt;
    }
    // Hands the buffer back even if building the string throws.
    const std::unique_ptr<const uint8_t, void (*)(const uint8_t*)> buffer(
        data, tesk_assets_free_read_buffer);
    return std::string(reinterpret_cast<const char*>(buffer.get()), size);
}

void Assets(Vorel::Scripting& runtime, Vorel::Assets& assets) {
    Vorel::installModuleLoader(runtime, readModuleAsset);
    AssetsCommon::registerAssetModule(runtime, assets, "Tesk/Assets");
}

} // namespace Module
