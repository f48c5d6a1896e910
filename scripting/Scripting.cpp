/*
 * Sets up and ends a script runtime and stores the callbacks its owner installs. The native module
 * host is made on first use by the installed factory, so the factory has to be set before anything
 * asks for the host.
 */
#include "scripting/Scripting.h"

#include "scripting/PromiseCreationStack.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace Vorel {

Scripting::Scripting()
    : mainThreadId(std::this_thread::get_id())
    , nativeThreadId(mainThreadId)
    , threadLauncher([](std::function<void()> body) { return std::thread(std::move(body)); })
    , interruptScriptsAfterNs(std::numeric_limits<int64_t>::max())
    , bootstrapDeadlineNs(std::numeric_limits<int64_t>::max())
    , nextTimerFireMs(std::numeric_limits<double>::infinity()) {}

Scripting::~Scripting() {
    // The script thread uses the engine objects while it runs, so it has to end before the state
    // is cleared.
    stopScriptThread();
    clearState();
}

void Scripting::setNativeModulesFactory(NativeModulesFactory factory) {
    nativeModulesFactory = std::move(factory);
}

NativeModules& Scripting::nativeModules() {
    if (!nativeModuleHost) {
        if (!nativeModulesFactory) {
            throw std::logic_error("No native module host is installed");
        }
        nativeModuleHost = nativeModulesFactory(*this);
    }
    return *nativeModuleHost;
}

void Scripting::addClearStateHook(std::function<void()> hook) {
    clearStateHooks.push_back(std::move(hook));
}

void Scripting::setUnexpectedExitHandler(std::function<void()> handler) {
    std::lock_guard lock(stateMutex);
    unexpectedExitHandler = std::move(handler);
}

void Scripting::setThreadLauncher(ThreadLauncher launcher) {
    threadLauncher = std::move(launcher);
}

} // namespace Vorel
