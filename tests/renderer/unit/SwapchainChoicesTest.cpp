/*
 * Tests the pure decisions behind creating a swapchain: surface format, present mode, extent,
 * image count, composite alpha and sample count. Each takes what the surface or device offers plus
 * what is wanted and returns one value, so plain structs stand in for a real surface. Most of the
 * cases cover fallbacks: an empty offer, a missing mode, a size outside the limits or an unusable
 * request.
 */
#include "renderer/SwapchainChoices.h"

#include <gtest/gtest.h>

#include <limits>

namespace Vorel {
namespace {

constexpr VkColorSpaceKHR srgb = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
// Any space other than the wanted one would do; it shows that a good format in the wrong space is
// not preferred.
constexpr VkColorSpaceKHR otherSpace = VK_COLOR_SPACE_DISPLAY_P3_NONLINEAR_EXT;

struct FormatCase {
    std::vector<VkSurfaceFormatKHR> offered;
    VkSurfaceFormatKHR expected;
};

TEST(SwapchainChoicesTest, SurfaceFormatPreferenceOrder) {
    // BGRA sRGB wins even when listed second, then BGRA UNORM, which beats an RGBA sRGB listed
    // before it. Both count only in the sRGB colour space; failing that, the first offer is taken
    // as it is. An empty offer gives VK_FORMAT_UNDEFINED, which callers can test for.
    const std::vector<FormatCase> cases{
        {{{VK_FORMAT_B8G8R8A8_UNORM, srgb}, {VK_FORMAT_B8G8R8A8_SRGB, srgb}},
         {VK_FORMAT_B8G8R8A8_SRGB, srgb}},
        {{{VK_FORMAT_R8G8B8A8_SRGB, srgb}, {VK_FORMAT_B8G8R8A8_UNORM, srgb}},
         {VK_FORMAT_B8G8R8A8_UNORM, srgb}},
        {{{VK_FORMAT_R8G8B8A8_UNORM, otherSpace}, {VK_FORMAT_B8G8R8A8_UNORM, otherSpace}},
         {VK_FORMAT_R8G8B8A8_UNORM, otherSpace}},
        {{{VK_FORMAT_R5G6B5_UNORM_PACK16, srgb}, {VK_FORMAT_B8G8R8A8_SRGB, otherSpace}},
         {VK_FORMAT_R5G6B5_UNORM_PACK16, srgb}},
        {{}, {VK_FORMAT_UNDEFINED, static_cast<VkColorSpaceKHR>(0)}},
    };
    for (const auto& c : cases) {
        const VkSurfaceFormatKHR chosen = SwapchainChoices::surfaceFormat(c.offered);
        EXPECT_EQ(chosen.format, c.expected.format);
        EXPECT_EQ(chosen.colorSpace, c.expected.colorSpace);
    }
}

TEST(SwapchainChoicesTest, PresentModeIsMailboxInWindowsAndFifoOnRawOutputs) {
    const std::vector<VkPresentModeKHR> both{VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR};
    EXPECT_EQ(SwapchainChoices::presentMode(both, false), VK_PRESENT_MODE_MAILBOX_KHR);
    EXPECT_EQ(SwapchainChoices::presentMode(both, true), VK_PRESENT_MODE_FIFO_KHR);
    // FIFO comes back although the list lacks it: Vulkan requires surfaces to support it, so it is
    // the fallback that needs no check.
    EXPECT_EQ(SwapchainChoices::presentMode({VK_PRESENT_MODE_IMMEDIATE_KHR}, false),
              VK_PRESENT_MODE_FIFO_KHR);
}

// Fills only the extents; limits of 1 and 16384 are what the clamping cases below run into.
VkSurfaceCapabilitiesKHR capabilities(std::uint32_t currentWidth, std::uint32_t currentHeight) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.currentExtent = {currentWidth, currentHeight};
    caps.minImageExtent = {1, 1};
    caps.maxImageExtent = {16384, 16384};
    return caps;
}

// `sizing` holds the logical width and height, the scale, and whether the surface's current extent
// takes precedence.
struct ExtentCase {
    SwapchainSizing sizing;
    VkExtent2D current;
    VkExtent2D expected;
};

TEST(SwapchainChoicesTest, ExtentIsTheScaledLogicalSizeWithinLimits) {
    // Vulkan's special current extent, meaning the surface takes its size from the swapchain.
    constexpr std::uint32_t any = std::numeric_limits<std::uint32_t>::max();
    // The size is multiplied by the scale, then clamped: 10000 * 2 = 20000 becomes 16384, and a
    // width of 0 becomes 1. A scale of 0 counts as 1. With the flag set the current extent wins,
    // unless it is the special value, which is no usable size.
    const std::vector<ExtentCase> cases{
        {{800, 600, 2, false}, {any, any}, {1600, 1200}},
        {{800, 600, 0, false}, {any, any}, {800, 600}},
        {{0, 600, 1, false}, {any, any}, {1, 600}},
        {{10000, 600, 2, false}, {any, any}, {16384, 1200}},
        {{800, 600, 1, true}, {1920, 1080}, {1920, 1080}},
        {{800, 600, 1, true}, {any, any}, {800, 600}},
        {{800, 600, 1, false}, {1920, 1080}, {800, 600}},
    };
    for (const auto& c : cases) {
        const VkExtent2D chosen =
            SwapchainChoices::extent(capabilities(c.current.width, c.current.height), c.sizing);
        EXPECT_EQ(chosen.width, c.expected.width);
        EXPECT_EQ(chosen.height, c.expected.height);
    }
}

TEST(SwapchainChoicesTest, ImageCountIsOneAboveTheMinimumWithinTheMaximum) {
    VkSurfaceCapabilitiesKHR caps{};
    caps.minImageCount = 2;
    // Zero means no upper limit in Vulkan; taken literally it would cap the count at 0.
    caps.maxImageCount = 0;
    EXPECT_EQ(SwapchainChoices::imageCount(caps), 3u);
    caps.minImageCount = 3;
    // One above the minimum would be 4, so the maximum holds it at 3.
    caps.maxImageCount = 3;
    EXPECT_EQ(SwapchainChoices::imageCount(caps), 3u);
}

TEST(SwapchainChoicesTest, CompositeAlphaFollowsTransparency) {
    const VkCompositeAlphaFlagsKHR opaqueAndInherit =
        VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR | VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    // With transparency wanted, pre-multiplied is the first choice, inherit the second and opaque
    // the last.
    EXPECT_EQ(SwapchainChoices::compositeAlpha(opaqueAndInherit, true),
              VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR);
    EXPECT_EQ(SwapchainChoices::compositeAlpha(
                  opaqueAndInherit | VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, true),
              VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR);
    EXPECT_EQ(SwapchainChoices::compositeAlpha(VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, true),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
    EXPECT_EQ(SwapchainChoices::compositeAlpha(VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, false),
              VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR);
}

TEST(SwapchainChoicesTest, MsaaRequestsAreNormalisedAndCappedByTheDevice) {
    // Requests that are not a power of two from 2 to 64 turn multisampling off; 128 is not lowered
    // to 64, nor 3 to 2.
    for (const int odd : {0, 1, -4, 3, 6, 128, 256})
        EXPECT_EQ(SwapchainChoices::normalisedSampleRequest(odd), 1) << odd;
    for (const int power : {2, 4, 8, 16, 32, 64})
        EXPECT_EQ(SwapchainChoices::normalisedSampleRequest(power), power);
    const VkSampleCountFlags upToFour =
        VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT | VK_SAMPLE_COUNT_4_BIT;
    // A count is usable only if both masks have it: 8 is in the first alone, so 4 is the highest
    // left.
    const VkSampleCountFlagBits max =
        SwapchainChoices::maxUsableSampleCount(upToFour | VK_SAMPLE_COUNT_8_BIT, upToFour);
    EXPECT_EQ(max, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(SwapchainChoices::sampleCount(8, max), VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(SwapchainChoices::sampleCount(2, max), VK_SAMPLE_COUNT_2_BIT);
    // The request is normalised before the cap applies, so 3 ends as 1 although the device could
    // do 2.
    EXPECT_EQ(SwapchainChoices::sampleCount(3, max), VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(SwapchainChoices::maxUsableSampleCount(VK_SAMPLE_COUNT_1_BIT, upToFour),
              VK_SAMPLE_COUNT_1_BIT);
}

} // namespace
} // namespace Vorel
