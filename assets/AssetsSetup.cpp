#include "assets/AssetsSetup.h"

#include "assets/AssetsModule.h"
#include "assets/NativeModuleContext.h"
#include "native/NativeModuleHost.h"
#include "scripting/ModuleLoader.h"
#include "scripting/Scripting.h"

#include <memory>
#include <vector>

namespace Module {

namespace {

std::vector<std::string> searchPathsFor(const std::string& nativeModuleDirectory) {
    if (nativeModuleDirectory.empty()) {
        return {};
    }
    return {nativeModuleDirectory};
}

} // namespace

void Assets(Vorel::Scripting& runtime, Vorel::Assets& assets, Tesk::Compositor&,
            const std::string& nativeModuleDirectory) {
    using Vorel::NativeModuleContext;
    const auto loaderContext = std::make_shared<NativeModuleContext>(runtime);
    Vorel::NativeModuleHost& host = runtime.nativeModules();
    host.setSearchPaths(searchPathsFor(nativeModuleDirectory));
    host.setCapability("vorel.assets", NativeModuleContext::assetsCapabilityVersion,
                       &loaderContext->assetsCapability);
    host.setCapability("vorel.render", NativeModuleContext::renderCapabilityVersion,
                       &loaderContext->renderCapability);
    // The host outlives the engine context and with it the loader below.
    host.retainLoaderContext(loaderContext);
    runtime.context().moduleLoader = [opaque = loaderContext.get()](JSContext* ctx,
                                                                    const char* moduleName) {
        return Vorel::loadModuleA(ctx, moduleName, opaque);
    };
    AssetsCommon::registerAssetModule(runtime, assets, "Tesk/Assets");
}

} // namespace Module
