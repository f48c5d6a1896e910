// The plugin example in the executable on the test compositor: its native
// module, loaded through -n, paints a checkerboard texture that the
// script's element shows.
#include "ExampleRun.h"

#include <gtest/gtest.h>

namespace {

TEST(ExamplePluginTest, TheModulesTexturePaintsTheElement) {
    ExampleRun run("plugin", {}, TESK_EXAMPLE_PLUGIN_DIR);
    ASSERT_TRUE(run.waitForRow("plugin ready"));
    TeskTest::CompositorControl& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped title=\"Tesk plugin\""));
    control.run("window title=\"Tesk plugin\" move 100 100");
    // 8 cells of 32 pixels from (132, 132): the first cell dark, the next light.
    const int levels = ExampleRun::levels;
    EXPECT_TRUE(run.waitForPixel(148, 148, 0x1e66f5, levels))
        << std::hex << control.pixel(148, 148);
    EXPECT_TRUE(run.waitForPixel(180, 148, 0xfe640b, levels))
        << std::hex << control.pixel(180, 148);
    EXPECT_TRUE(run.waitForPixel(180, 180, 0x1e66f5, levels))
        << std::hex << control.pixel(180, 180);
    EXPECT_TRUE(run.waitForPixel(116, 116, 0x1e1e2e, levels)) << "the window around it";
    control.run("window title=\"Tesk plugin\" close");
    run.finishWith({"[ info ] painted true", "[ info ] plugin ready", "[ info ] window closed"});
}

} // namespace
