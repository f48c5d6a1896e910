/*
 * Takes a script runtime through its start: one call registers the script modules, resets the
 * clocks and executes the entry module, whose result becomes the call's own. The record holds
 * references to the engine, assets, compositor and UI registry, so these must outlive every copy
 * of this object.
 */
#include "app/main/ScriptBootstrap.h"

#include "app/Engine.h"
#include "app/main/NativeModuleContext.h"
#include "assets/AssetsSetup.h"
#include "images/ImageModule.h"
#include "images/ScreenshotModule.h"
#include "modules/compositor/CompositorModule.h"
#include "modules/ui/UserInterfaceModule.h"
#include "scripting/EngineModule.h"
#include "scripting/GeometryModule.h"
#include "scripting/LogModule.h"
#include "scripting/ProfilerModule.h"
#include "scripting/RandomModule.h"
#include "scripting/Scripting.h"

#include <utility>

namespace Tesk {

ScriptBootstrap::ScriptBootstrap(Record record)
    : record(std::move(record)) {}

bool ScriptBootstrap::operator()(Vorel::Scripting& runtime) const {
    // Registration comes before execution so that the entry module can import these modules, and
    // the clocks are reset before its code can read them.
    registerModules(runtime);
    record.engine.resetTime();
    runtime.updateScriptTimeMs(0.0);
    return runtime.executeModule(entryPath(), record.scriptArguments);
}

std::string ScriptBootstrap::entryPath() const {
    return "/rom/" + record.bootstrapFile;
}

void ScriptBootstrap::registerModules(Vorel::Scripting& runtime) const {
    runtime.eventsModule();
    Vorel::NativeModuleContext::install(runtime.nativeModules(), record.nativeModuleDirectory);
    Module::Assets(runtime, record.assets);
    Module::Engine(runtime, record.engine);
    Module::Geometry(runtime);
    Module::Log(runtime);
    Module::Profiler(runtime);
    Module::Random(runtime);
    Module::Compositor(runtime, record.compositor, record.uiRegistry);
    Module::UserInterface(runtime);
    Module::Screenshot(runtime, record.compositor);
    Module::Image(runtime, record.compositor, record.assets, record.uiRegistry);
}

} // namespace Tesk
