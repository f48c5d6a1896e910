// The C++ test module, written against the engine's renderable classes,
// imported by a script of a runtime on its own thread: what it registers is
// reachable by handle under the runtime's scope until released or until the
// runtime clears its state, which happens before the module's library closes.
#include "PluginLog.h"
#include "UiApiFixture.h"
#include "native/NativeModuleHost.h"
#include "native/vorel_plugin.h"
#include "native/vorel_renderable.h"
#include "scene/Text.h"
#include "scene/TileMap.h"
#include "scripting/ModuleLoader.h"
#include "scripting/RuntimeFixture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

using Vorel::Testing::pluginLoaded;

class RenderablesModule : public Vorel::Testing::RuntimeFixture {
protected:
    RenderablesModule() {
        runtime.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
        Vorel::setGlobalUiProvider(
            Vorel::UiProvider{&windows, &registry, std::this_thread::get_id(), {}});
        windows.add(window, 200, 100);
    }
    ~RenderablesModule() override {
        vorel_renderable_clear_thread_scope();
        Vorel::clearGlobalUiProvider();
    }

    // Imports the module as `m` and gives the handles of a text and a 3 x 2 tile map.
    void importAndMake(uint32_t& text, uint32_t& tiles) {
        ASSERT_TRUE(start([this](Vorel::Scripting& owner) {
            recorder.install(owner);
            Vorel::installModuleLoader(owner, {});
            owner.nativeModules().setSearchPaths({TESK_TEST_PLUGIN_DIR});
            owner.nativeModules().setCapability("vorel.render", 2, &renderProvider);
            return true;
        }));
        eval("import('Module/renderables').then(m => { globalThis.m = m;"
             "  record('made ' + m.makeText() + ' ' + m.makeTiles(3, 2)); }, e => record(String(e)))");
        ASSERT_TRUE(waitFor([&] { return !recorder.rows().empty(); }));
        std::istringstream made(recorder.rows().front());
        std::string word;
        made >> word >> text >> tiles;
        ASSERT_EQ(word, "made") << recorder.rows().front();
        // The test thread is the process thread, under the runtime's scope.
        vorel_renderable_set_thread_scope(&runtime);
    }

    // What m.showText settled with.
    std::string shown(uint32_t text, uint32_t inWindow) {
        const std::string row = "shown " + std::to_string(text) + " " + std::to_string(inWindow);
        eval("m.showText(" + std::to_string(text) + ", " + std::to_string(inWindow) +
             ", 'Sans', 'Hi', 20).then(r => record('" + row + " ' + r), e => record('" + row +
             " ' + e))");
        std::string settled;
        EXPECT_TRUE(waitFor([&] {
            for (const std::string& recorded : recorder.rows()) {
                if (recorded.starts_with(row + " ")) {
                    settled = recorded.substr(row.size() + 1);
                }
            }
            return !settled.empty();
        }));
        return settled;
    }

    static constexpr uint32_t window = 1;
    UiApiTest::FakeWindows windows;
    Vorel::UiRegistry registry;
    const VorelRenderCapability renderProvider{2, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr, nullptr};
};

TEST_F(RenderablesModule, ItsTextsAndTileMapsServeTheHandleFunctionsUntilReleased) {
    uint32_t text = 0;
    uint32_t tiles = 0;
    importAndMake(text, tiles);
    ASSERT_NE(text, 0u);
    ASSERT_NE(tiles, 0u);
    EXPECT_NE(dynamic_cast<Vorel::Text*>(vorel_renderable_resolve(text)), nullptr);
    EXPECT_NE(dynamic_cast<Vorel::TileMap*>(vorel_renderable_resolve(tiles)), nullptr);

    EXPECT_EQ(vorel_renderable_tile_set(tiles, 5, TeskUiPoint{2, 1}), 1);
    uint16_t tile = 0;
    EXPECT_EQ(vorel_renderable_tile_get(tiles, &tile, TeskUiPoint{2, 1}), 1);
    EXPECT_EQ(tile, 5u);
    const uint16_t* data = nullptr;
    size_t count = 0;
    EXPECT_EQ(vorel_renderable_tile_get_map_data(tiles, &data, &count), 1);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(vorel_renderable_tile_set(text, 5, TeskUiPoint{}), 0) << "a text is no tile map";

    // Run on the process thread through submit; the fake window has no
    // renderer, so no font, and a text without a font is not measured.
    EXPECT_EQ(shown(text, window), "0 1 0 0 0");
    EXPECT_EQ(shown(tiles, window), "0 0 0 0 0");
    EXPECT_EQ(dynamic_cast<Vorel::Text&>(*vorel_renderable_resolve(text)).getString(), "Hi");

    eval("m.release(" + std::to_string(text) + ")");
    EXPECT_EQ(vorel_renderable_resolve(text), nullptr);
    EXPECT_NE(vorel_renderable_resolve(tiles), nullptr);
}

// The tile map is never released: the runtime drops it with its scope
// before the library that made it closes.
TEST_F(RenderablesModule, WhatItNeverReleasesGoesBeforeItsLibraryCloses) {
    uint32_t text = 0;
    uint32_t tiles = 0;
    importAndMake(text, tiles);
    ASSERT_TRUE(pluginLoaded("renderables"));
    runtime.stopScriptThread();
    runtime.nativeModules().shutdownEngine();
    runtime.clearState();
    EXPECT_EQ(vorel_renderable_resolve(text), nullptr);
    EXPECT_EQ(vorel_renderable_resolve(tiles), nullptr);
    EXPECT_FALSE(pluginLoaded("renderables"));
}

} // namespace
