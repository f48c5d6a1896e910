#include "CompositorFixture.h"

#include "platform/wayland/WaylandClient.h"

#include <string>

namespace TeskTest {
namespace {

struct ScaleCase {
    const char* name;
    const char* outputScale;
    int bufferScale;
    float fractionalScale;
};

const ScaleCase scales[] = {
    {"Double", "2", 2, 1.0f},
    {"OneAndAHalf", "1.5", 2, 0.75f},
};

std::string caseName(const ::testing::TestParamInfo<ScaleCase>& info) {
    return info.param.name;
}

// The compositor applies a commit on its own schedule, after the present.
class ScaleFollowFixture : public CompositorFixture {
protected:
    using CompositorFixture::CompositorFixture;

    bool compositorHasBufferScale(const std::string& selector, int bufferScale) {
        return pumpUntil([&] {
            return control().run("window " + selector).integer("buffer_scale") == bufferScale;
        });
    }
};

// A toplevel made on the unscaled first output and moved by the compositor
// to the second output at the case's scale.
class MovedToplevelScaleTest : public ScaleFollowFixture,
                               public ::testing::WithParamInterface<ScaleCase> {
protected:
    MovedToplevelScaleTest()
        : ScaleFollowFixture({.secondOutput = true}) {}
};

TEST_P(MovedToplevelScaleTest, TakesTheScaleOfTheOutputItIsOnAndBackAgain) {
    const ScaleCase& scale = GetParam();
    control().run(std::string("output set HEADLESS-2 scale ") + scale.outputScale);
    const TeskWindowCreateOptions request = toplevelRequest(200, 100, "tesk-moved");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    // The commit and the control request reach the compositor on different
    // sockets: it places the window on an output when it maps it.
    ASSERT_TRUE(compositorShows("mapped app_id=tesk-moved"));
    ASSERT_EQ(control().run("window app_id=tesk-moved").text("output"), "HEADLESS-1");
    EXPECT_EQ(window(id).bufferScale, 1);

    control().run("window app_id=tesk-moved move 1400 100");
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == scale.bufferScale; }));
    EXPECT_EQ(window(id).fractionalScale, scale.fractionalScale);
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(window(id).renderer->get_physical_width(),
              static_cast<uint32_t>(200 * scale.bufferScale));
    EXPECT_TRUE(compositorHasBufferScale("app_id=tesk-moved", scale.bufferScale));

    control().run("window app_id=tesk-moved move 100 100");
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == 1; }));
    EXPECT_EQ(window(id).fractionalScale, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scales, MovedToplevelScaleTest, ::testing::ValuesIn(scales), caseName);

// Without the fractional-scale protocol (as on sway) a bar works its scale
// out from its output, and keeps doing so when the output's scale changes.
class OutputScaleWithoutProtocolTest : public ScaleFollowFixture,
                                       public ::testing::WithParamInterface<ScaleCase> {
protected:
    OutputScaleWithoutProtocolTest()
        : ScaleFollowFixture({.without = "wp_fractional_scale_manager_v1"}) {}
};

TEST_P(OutputScaleWithoutProtocolTest, ABarFollowsEveryScaleOfItsOutput) {
    const ScaleCase& scale = GetParam();
    const TeskWindowCreateOptions request = barRequest(0, 40, "tesk-bar");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(window(id).bufferScale, 1);

    control().run(std::string("output set HEADLESS-1 scale ") + scale.outputScale);
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == scale.bufferScale; }));
    EXPECT_EQ(window(id).fractionalScale, scale.fractionalScale);
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(compositorHasBufferScale("namespace=tesk-bar", scale.bufferScale));

    control().run("output set HEADLESS-1 scale 1");
    ASSERT_TRUE(pumpUntil([&] { return window(id).bufferScale == 1; }));
    EXPECT_EQ(window(id).fractionalScale, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Scales, OutputScaleWithoutProtocolTest, ::testing::ValuesIn(scales),
                         caseName);

} // namespace
} // namespace TeskTest
