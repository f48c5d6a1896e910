// The preferred scale follows the outputs a surface is on.
#include "tests/support/wayland/FractionalScaleWatcher.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>

namespace TeskTest {
namespace {

// Runs a compositor with an output at scale 1.5 and checks that the client hears 180, because the
// fractional-scale protocol counts in 120ths (1.5 * 120).
TEST(FractionalScaleTest, ScaleOneAndAHalfReachesTheClientAs180) {
    HeadlessCompositor compositor({.scale = 1.5});
    compositor.exportEnvironment();
    auto& control = compositor.control();
    TestToplevel window;
    FractionalScaleWatcher watcher(window.display(), window.surface());
    window.fillWithShm(0xff808080);
    ASSERT_TRUE(window.dispatchUntil([&] { return watcher.preferred() == 180; }))
        << "preferred scale " << watcher.preferred();
    EXPECT_EQ(control.run("window role=toplevel").number("scale"), 1.5);

    // Changing the scale under a mapped window must send a new value without a reconnect: 2 * 120
    // = 240.
    control.run("output set HEADLESS-1 scale 2");
    EXPECT_TRUE(window.dispatchUntil([&] { return watcher.preferred() == 240; }))
        << "preferred scale " << watcher.preferred();
}

} // namespace
} // namespace TeskTest
