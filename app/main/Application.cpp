#include "app/main/Application.h"

#include "app/Console.h"
#include "app/Debug.h"
#include "app/Logger.h"
#include "app/Version.h"
#include "app/main/DefaultMounts.h"
#include "app/main/EngineHooks.h"
#include "app/main/MainLoopWake.h"
#include "app/main/ScriptBootstrap.h"
#include "app/main/WindowUi.h"
#include "effects/EffectBackends.h"
#include "effects/GpuParticleEmitter.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "native/NativeModuleHost.h"
#include "native/UiProviderRegistry.h"
#include "native/UiProviderScope.h"
#include "native/vorel_renderable.h"
#include "platform/raw/RawSession.h"
#include "platform/wayland/WaylandClient.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>
#include <utility>

namespace Tesk {

namespace {

constexpr int scriptStartFailedExitCode = 128;

std::shared_ptr<Logger> installLogger(std::function<void()> wake) {
    Logger::instance = std::make_shared<Logger>(std::move(wake));
    return Logger::instance;
}

// Log rows go straight to the descriptor, so the stream is emptied first.
void printLine(std::ostream& stream, const std::string& line) {
    stream << line << '\n';
    stream.flush();
}

} // namespace

Application::Application(CommandLineOptions commandLineOptions)
    : options(std::move(commandLineOptions))
    , wake(std::make_shared<MainLoopWake>())
    , logger(installLogger(wakeCallable()))
    , compositor(assets)
    , uiRegistry{{},
                 Point(1920.0f, 1080.0f),
                 Vorel::UserInterface::UiScaleMode::Fixed,
                 [this] { return scripting.scriptTimeNowMs() / 1000.0; }}
    , services(TeskGlobal::Services{&assets, &scripting, &engine, &compositor, &uiRegistry})
    , uiProvider{&compositor, &uiRegistry, std::this_thread::get_id(), {}} {
    scripting.setMainThreadWakeCallback(wakeCallable());
    scripting.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
    scripting.name = "tesk";
    engine.name = "tesk";
    compositor.rawTtyPath = options.rawTty;
    compositor.rawSessionFactory = [](const std::string& ttyPath) {
        return std::make_shared<Tesk::RawSession>(ttyPath);
    };
    compositor.windowDestroyedHook = [this](uint32_t id) { forgetWindowUi(uiRegistry, id); };
    // Every renderer the compositor makes owns these effect backends.
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    Vorel::ParticleEmitter::installFactory(Vorel::gpuParticleEmitterFactory());
    installUiProvider();
}

// Normally everything is stopped already; after an error that escaped the
// loop, the script thread must end before the objects it uses go away.
Application::~Application() {
    scripting.stopScriptThread();
    clearUiProvider();
}

std::function<void()> Application::wakeCallable() const {
    return [wake = wake] { wake->wake(); };
}

std::function<void()> Application::quitRequest() {
    return [&engine = engine, wake = wake] {
        engine.state = Vorel::Engine::QuitRequested;
        wake->wake();
    };
}

void Application::installUiProvider() {
    Vorel::setGlobalUiProvider(uiProvider);
    Vorel::setScopedUiProvider(&scripting, uiProvider);
    vorel_renderable_set_thread_scope(&scripting);
    Vorel::setUiProviderThreadScope(&scripting);
}

void Application::clearUiProvider() {
    Vorel::clearScopedUiProvider(&scripting);
    Vorel::clearGlobalUiProvider();
    vorel_renderable_clear_thread_scope();
    Vorel::clearUiProviderThreadScope();
}

int Application::run() {
    if (!compositor.initialize()) {
        printLine(std::cerr, "Failed to initialize TeskCompositor");
        return 1;
    }
    bootstrap = std::make_unique<ScriptBootstrap>(ScriptBootstrap::Record{
        options.scriptArguments, assets, compositor, options.nativeModuleDirectory, engine,
        uiRegistry, options.bootstrapFile});
    mountAssets();
    console = std::make_unique<Console>(quitRequest(), wakeCallable());
    hooks = std::make_unique<EngineHooks>(
        loopState, EngineHooks::Targets{
                       scripting, engine, compositor, uiRegistry, *console, *wake, quitRequest(),
                       [this](Vorel::Scripting& runtime) { return (*bootstrap)(runtime); }});
    if (!startScripts()) {
        return abandonStart();
    }
    runLoop();
    shutDown();
    return loopState.loopExitCode;
}

void Application::mountAssets() {
    // The archive inside the executable goes first, so every other source
    // shadows it for equal paths; a failure is logged and start-up goes on.
    assets.mountSelf("/rom", nullptr);
    mountList =
        startupMountSources(options.defaultMounts, options.mountSources, processMountEnvironment());
    assets.mount(mountList, "/rom");
    // The store passes over sources that are not there (the default ones often
    // are not); one named with -m is the user's, and a mistyped one would
    // otherwise surface only as a missing index.js.
    for (const std::string& source : options.mountSources) {
        std::error_code error;
        if (!std::filesystem::exists(source, error)) {
            Logger::error("-m " + source +
                          ": no such file or folder; give -m the folder (or ZIP "
                          "archive) that holds the script's index.js.");
        }
    }
    // Otherwise the only row would be the missing module's, naming no option.
    if (options.mountSources.empty() && !assets.exists(bootstrap->entryPath())) {
        Logger::error("No script: give -m the folder (or ZIP archive) that holds the script's " +
                      options.bootstrapFile + ", as in tesk -m path/to/folder.");
    }
}

bool Application::startScripts() {
    hooks->watchScriptThreadEnd();
    const bool started = scripting.startScriptThread(
        [this](Vorel::Scripting& runtime) { return (*bootstrap)(runtime); },
        [this] { hooks->startupPump(); });
    return started && !loopState.startAborted;
}

int Application::abandonStart() {
    scripting.stopScriptThread();
    Module::UserInterfaceInternal::clearAllCallbackContexts();
    clearUiProvider();
    flushLogsToConsole();
    return loopState.startAborted ? loopState.startExitCode : scriptStartFailedExitCode;
}

void Application::runLoop() {
    hooks->install();
    engine.initialize();
    hooks->queueReadyEvent();
    const Vorel::Engine::DemandSchedule schedule = hooks->schedule();
    engine.runOnDemand(schedule);
}

// Renderables that native code registered may still hold what the windows'
// renderers own: they go before the compositor cleans the renderers up.
void Application::shutDown() {
    console->terminate();
    uiRegistry.clearState();
    vorel_renderable_clear_scope(&scripting);
    compositor.cleanup();
    compositor.windowDestroyedHook = nullptr;
    compositor.setWindowResizedHook({});
    clearUiProvider();
}

int runMain(const std::vector<std::string>& arguments) {
    const std::string versionLine = Version::versionLine();
    if (arguments.size() == 1 && arguments.front() == "--version") {
        printLine(std::cout, versionLine);
        return 0;
    }
    CommandLine commandLine;
    printLine(std::cout, versionLine);
    if (const auto exitCode = commandLine.parse(arguments, std::cout, std::cerr)) {
        return *exitCode;
    }
    const CommandLineOptions& options = commandLine.options();
    std::string error;
    if (!Vorel::Debug::configure_verbose(options.verbose, error)) {
        printLine(std::cerr, "Invalid --verbose value: " + error);
        return 1;
    }
    WaylandClient::setCursorThemingEnabled(!options.noSetCursor);
    int exitCode = 0;
    {
        Application application(options);
        exitCode = application.run();
    }
    // Rows logged while the objects went away.
    flushLogsToConsole();
    std::cout.flush();
    return exitCode;
}

} // namespace Tesk
