#pragma once

#include "app/Engine.h"
#include "app/TeskGlobal.h"
#include "app/main/CommandLine.h"
#include "app/main/LoopState.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "native/UiProvider.h"
#include "scripting/Scripting.h"
#include "ui/UiRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Console;
class Logger;

namespace Tesk {

class EngineHooks;
class MainLoopWake;
class ScriptBootstrap;

// The process objects of one run, created in the order of their members and
// destroyed in reverse; the logger stays installed until the process exits.
class Application {
public:
    // Builds and installs the process objects; throws when the main loop's
    // wake descriptor cannot be created.
    explicit Application(CommandLineOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Starts the scripts, runs the engine loop until a quit request ends it
    // and stops everything again; returns the exit code.
    int run();

private:
    std::function<void()> wakeCallable() const;
    std::function<void()> quitRequest();
    void installUiProvider();
    void clearUiProvider();
    void mountAssets();
    bool startScripts();
    int abandonStart();
    void runLoop();
    void shutDown();

    CommandLineOptions options;
    std::shared_ptr<MainLoopWake> wake;
    std::shared_ptr<Logger> logger;
    Vorel::Assets assets;
    Vorel::Scripting scripting;
    Vorel::Engine engine;
    Compositor compositor;
    Vorel::UiRegistry uiRegistry;
    TeskGlobal::ScopedServices services;
    Vorel::UiProvider uiProvider;
    LoopState loopState;
    std::unique_ptr<ScriptBootstrap> bootstrap;
    std::vector<std::string> mountList;
    std::unique_ptr<Console> console;
    std::unique_ptr<EngineHooks> hooks;
};

// The whole process after the program name: the version line, the command
// line, the debug channels, then the application; returns the exit code.
int runMain(const std::vector<std::string>& arguments);

} // namespace Tesk
