#pragma once

#include "scripting/NativeModules.h"

#include <memory>
#include <string>
#include <vector>

struct VorelPluginHostApi;
struct VorelPluginInstance;

namespace Vorel {

class Scripting;

// Host of the native modules of one script runtime: loads "libvr-NAME.so"
// when a script imports "Module/NAME", hands the module the host API and its
// capability tables, drives its hooks from the engine loop and shuts it down,
// destroys it and unloads its library in order.
class NativeModuleHost : public NativeModules {
public:
    struct Impl;

    explicit NativeModuleHost(Scripting& runtime);
    ~NativeModuleHost() override;
    NativeModuleHost(const NativeModuleHost&) = delete;
    NativeModuleHost& operator=(const NativeModuleHost&) = delete;

    // What a runtime installs to get hosts of this kind.
    static NativeModulesFactory factory();

    // A name of ASCII letters, digits, '_' and '-' only, not empty.
    static bool isSafeModuleName(const std::string& name);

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

    bool isClosing() const;
    // The host API record of a new module context, as a module integrating
    // now gets it: whatever comes through it, and the tables it hands out,
    // acts for that module. It lives as long as the host.
    const VorelPluginHostApi& openModuleApi(std::string name);

private:
    bool anyProvides(bool (*test)(const VorelPluginInstance&)) const;

    std::shared_ptr<Impl> impl;
};

} // namespace Vorel
