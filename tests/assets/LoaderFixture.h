#pragma once

// A script runtime set up as at start-up (module loader, "Tesk/Assets") over an
// asset store installed in the services record, whose "/rom" is a scratch
// directory; its native module host names each "Module/" name it is asked for
// in a ReferenceError. The test thread is the main thread; unless a test
// starts the script thread, it runs the engine itself.

#include "AssetFixtureFiles.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "assets/AssetsSetup.h"
#include "scripting/MockNativeModules.h"
#include "scripting/RuntimeFixture.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Vorel::Testing {

class LoaderFixture : public RuntimeFixture {
protected:
    LoaderFixture() {
        installMockNativeModules(runtime, [](MockNativeModules& host) {
            ON_CALL(host, load).WillByDefault([](JSContext* ctx, const char* specifier) {
                JS_ThrowReferenceError(ctx, "native host asked for %s", specifier);
                return static_cast<JSModuleDef*>(nullptr);
            });
        });
    }

    ~LoaderFixture() override {
        // The engine goes while the store it was reading from is still there.
        runtime.stopScriptThread();
        runtime.clearState();
    }

    // The set-up step of a fresh runtime, on the calling thread.
    void setUpRuntime(Scripting& owner) {
        recorder.install(owner);
        Module::Assets(owner, assets);
    }

    // Runs the engine on the test thread.
    void setUpHere() {
        runtime.initializeRuntime();
        setUpRuntime(runtime);
    }

    // Writes the files below the "/rom" directory and mounts it (again), so
    // that they are indexed.
    void provideRom(const std::map<std::string, std::string>& files) {
        for (const auto& [relative, content] : files) {
            writeFile(romDirectory() / relative, content);
        }
        std::string error;
        EXPECT_TRUE(assets.mountPath(romDirectory().string(), "/rom", &error)) << error;
    }

    std::filesystem::path romDirectory() const { return scratch.path() / "rom"; }

    // The error rows logged since the last call.
    std::vector<std::string> takeErrors() {
        std::vector<std::string> errors;
        for (const auto& row : Logger::instance->drainBuffer()) {
            if (row.level == Logger::Level::Error) {
                errors.push_back(row.text);
            }
        }
        return errors;
    }

    // Global code evaluated on the test thread, as text.
    std::string evalHere(const std::string& code) { return evaluateHere(runtime, code); }

    ScratchDirectory scratch;
    Assets assets{std::string()};
    TeskGlobal::ScopedServices services{TeskGlobal::Services{.assets = &assets}};
};

} // namespace Vorel::Testing
