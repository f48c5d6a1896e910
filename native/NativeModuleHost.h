#pragma once

#include "scripting/NativeModules.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Vorel {

class Scripting;

// Host of the native modules of one script runtime. No module loader exists
// yet: the host loads no module, so it has no hooks to drive and its shutdown
// steps have nothing to close.
class NativeModuleHost : public NativeModules {
public:
    explicit NativeModuleHost(Scripting& runtime);
    ~NativeModuleHost() override;
    NativeModuleHost(const NativeModuleHost&) = delete;
    NativeModuleHost& operator=(const NativeModuleHost&) = delete;

    // What a runtime installs to get hosts of this kind.
    static NativeModulesFactory factory();

    JSModuleDef* load(JSContext* ctx, const char* specifier) override;

    void setSearchPaths(std::vector<std::string> paths) override;
    void setCapability(std::string name, unsigned version, const void* table) override;
    void retainLoaderContext(std::shared_ptr<void> context) override;

    bool needsPeriodicUpdates() const override;
    bool needsContinuousRendering() const override;

    void scriptUpdate(double time, double step) override;
    void engineSolve() override;
    void engineRender() override;
    void renderBegin(uint32_t window, double time, double interpolation) override;

    void shutdownScript() override;
    void shutdownEngine() override;
    void destroy() override;
    void releaseRuntimeScope() override;
    void closeLibraries() override;

    bool isClosing() const { return closing; }

private:
    struct Capability {
        unsigned version = 0;
        const void* table = nullptr;
    };

    Scripting& runtime;
    std::atomic<bool> closing{false};
    std::mutex mutex;
    std::vector<std::string> searchPaths;
    std::map<std::string, Capability> capabilities;
    std::shared_ptr<void> loaderContext;
};

} // namespace Vorel
