#include "CompositorFixture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TeskTest {
namespace {

// Configures the test compositor sends a toplevel before the next frame, as
// an interactive resize does, and the swapchains that frame may build.
struct ConfigureBurst {
    const char* name;
    // Each one configure command; "count N" sends N sizes in one go.
    std::vector<std::string> commands;
    int width;
    int height;
    std::uint64_t builds;
};

class ConfigureBurstTest : public CompositorFixture,
                           public ::testing::WithParamInterface<ConfigureBurst> {
protected:
    long long registries() {
        return control().run("client app_id=tesk-burst").integer("registries");
    }
};

TEST_P(ConfigureBurstTest, BuildsOneSwapchainPerFrameAtMostAndNoRegistry) {
    const ConfigureBurst& burst = GetParam();
    const TeskWindowCreateOptions request = toplevelRequest(320, 240, "tesk-burst");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    settle();
    const std::uint64_t built = window(id).renderer->swapchains_built();
    const long long registriesBefore = registries();

    for (const std::string& command : burst.commands) {
        control().run("configure app_id=tesk-burst " + command);
    }
    settle();
    ASSERT_TRUE(pumpUntil(
        [&] { return window(id).width == burst.width && window(id).height == burst.height; }));
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));

    EXPECT_EQ(window(id).renderer->swapchains_built() - built, burst.builds);
    EXPECT_EQ(window(id).renderer->get_physical_width(), static_cast<uint32_t>(burst.width));
    EXPECT_EQ(registries(), registriesBefore);
    EXPECT_TRUE(compositorShows("size app_id=tesk-burst " + std::to_string(burst.width) + " " +
                                std::to_string(burst.height)));
}

const ConfigureBurst bursts[] = {
    {"OneOfTheSameSize", {"320 240"}, 320, 240, 0},
    {"ManyOfTheSameSize", std::vector<std::string>(12, "320 240"), 320, 240, 0},
    {"ManySizes", {"400 300 count 25"}, 400, 300, 1},
    {"ManySizesEndingWhereTheyBegan", {"400 300 count 5", "320 240"}, 320, 240, 0},
};

INSTANTIATE_TEST_SUITE_P(Bursts, ConfigureBurstTest, ::testing::ValuesIn(bursts),
                         [](const auto& info) { return std::string(info.param.name); });

// The driver's format query makes a registry on the session's connection
// each time: a window asks once, however often its swapchain is built.
class SurfaceFormatsTest : public CompositorFixture {};

TEST_F(SurfaceFormatsTest, AWindowAsksForThemOnce) {
    layer_.setFaults("fail=vkGetPhysicalDeviceSurfaceFormatsKHR@2+:VK_ERROR_SURFACE_LOST_KHR");
    const TeskWindowCreateOptions request = toplevelRequest(320, 240, "tesk-formats");
    const uint32_t id = tesk_create_window(&request);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    settle();
    control().run("configure app_id=tesk-formats 400 300");
    settle();
    ASSERT_TRUE(pumpUntil([&] { return window(id).width == 400; }));
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(window(id).renderer->get_physical_width(), 400u);
}

} // namespace
} // namespace TeskTest
