#pragma once

#include "scripting/NativeModules.h"
#include "scripting/Scripting.h"

#include <gmock/gmock.h>
#include <quickjs.h>

namespace Vorel::Testing {

// A native module host whose calls a test can expect and script.
class MockNativeModules : public NativeModules {
public:
    MOCK_METHOD(JSModuleDef*, load, (JSContext * ctx, const char* specifier), (override));
    MOCK_METHOD(void, setSearchPaths, (std::vector<std::string> paths), (override));
    MOCK_METHOD(void, setCapability, (std::string name, unsigned version, const void* table),
                (override));
    MOCK_METHOD(void, retainLoaderContext, (std::shared_ptr<void> context), (override));
    MOCK_METHOD(bool, needsPeriodicUpdates, (), (const, override));
    MOCK_METHOD(bool, needsContinuousRendering, (), (const, override));
    MOCK_METHOD(void, scriptUpdate, (double time, double step), (override));
    MOCK_METHOD(void, engineSolve, (), (override));
    MOCK_METHOD(void, engineRender, (), (override));
    MOCK_METHOD(void, renderBegin, (uint32_t window, double time, double interpolation),
                (override));
    MOCK_METHOD(void, shutdownScript, (), (override));
    MOCK_METHOD(void, shutdownEngine, (), (override));
    MOCK_METHOD(void, destroy, (), (override));
    MOCK_METHOD(void, releaseRuntimeScope, (), (override));
    MOCK_METHOD(void, closeLibraries, (), (override));
};

// Installs a factory of nice mocks on the runtime; `prepare` sets up each new
// host before the runtime gets it. The hosts stay the runtime's.
inline void installMockNativeModules(Scripting& runtime,
                                     std::function<void(MockNativeModules&)> prepare = {}) {
    runtime.setNativeModulesFactory([prepare = std::move(prepare)](Scripting&) {
        auto host = std::make_unique<::testing::NiceMock<MockNativeModules>>();
        if (prepare) {
            prepare(*host);
        }
        return host;
    });
}

} // namespace Vorel::Testing
