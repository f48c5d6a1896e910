#include "FeatureChain.h"

#include "tools/vulkan-layer/EmulatedExtensions.h"
#include "tools/vulkan-layer/HiddenFeatures.h"
#include "tools/vulkan-layer/PNextChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace TeskVulkanLayer {
namespace {

// Each name must be one that FeatureChain::flags knows. For any other it returns an empty list,
// and the loops over flags would pass without checking anything.
constexpr std::array featureNames{"timelineSemaphore", "bufferDeviceAddress", "synchronization2",
                                  "dynamicRendering",  "maintenance4",        "presentId",
                                  "presentWait"};

// A chain as a device query fills it: every feature on.
void switchAllOn(FeatureChain& chain) {
    for (const char* name : featureNames) {
        for (VkBool32* flag : chain.flags(name))
            *flag = VK_TRUE;
    }
}

// timelineSemaphore has a flag in both the Vulkan 1.2 structure and its standalone one, and both
// must go off. Switching everything on first also shows that the features not named stay on.
TEST(VulkanLayerHiddenFeaturesTest, ClearsTheFeatureInEveryStructureHoldingIt) {
    FeatureChain chain;
    switchAllOn(chain);
    HiddenFeatures({"timelineSemaphore", "presentWait"}).clear(&chain.root);
    for (const char* name : featureNames) {
        // The names are C strings, so == would compare addresses and not text.
        const bool hidden =
            std::strcmp(name, "timelineSemaphore") == 0 || std::strcmp(name, "presentWait") == 0;
        for (const VkBool32* flag : chain.flags(name))
            EXPECT_EQ(*flag, hidden ? VK_FALSE : VK_TRUE) << name;
    }
}

// requested() gives the name of a hidden feature that is switched on in the chain, or an empty
// string. The chain leaves out the standalone structures, as a device create info must.
TEST(VulkanLayerHiddenFeaturesTest, FindsAHiddenFeatureADeviceWouldEnable) {
    FeatureChain chain(false);
    EXPECT_EQ(HiddenFeatures({"dynamicRendering"}).requested(&chain.root), "");
    chain.vulkan13.dynamicRendering = VK_TRUE;
    EXPECT_EQ(HiddenFeatures({"dynamicRendering"}).requested(&chain.root), "dynamicRendering");
    // dynamicRendering is still on here, but a feature that is not hidden must not be reported.
    EXPECT_EQ(HiddenFeatures({"presentId"}).requested(&chain.root), "");
    EXPECT_EQ(HiddenFeatures().requested(&chain.root), "");
}

TEST(VulkanLayerHiddenFeaturesTest, KnowsTheFeaturesItCanHide) {
    for (const char* name : featureNames)
        EXPECT_TRUE(HiddenFeatures::isKnown(name)) << name;
    EXPECT_FALSE(HiddenFeatures::isKnown("geometryShader"));
}

// The constructor takes the structures out and the destructor relinks them, so the inner block
// marks how long they are gone.
TEST(VulkanLayerPNextChainDetachTest, TakesStructuresOutAndPutsThemBack) {
    FeatureChain chain;
    const std::array types{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                           VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR,
                           VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR,
                           VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES};
    {
        // The head, two neighbours and the tail go.
        const PNextChainDetach detached(&chain.root.pNext, types);
        // What remains is root, vulkan13, timeline, synchronization2. Removing two neighbours
        // means vulkan13 has to skip both, and removing the tail means the new last structure must
        // end in null.
        EXPECT_EQ(chain.root.pNext, &chain.vulkan13);
        EXPECT_EQ(chain.vulkan13.pNext, &chain.timeline);
        EXPECT_EQ(chain.timeline.pNext, &chain.synchronization2);
        EXPECT_EQ(chain.synchronization2.pNext, nullptr);
    }
    // The detach object has been destroyed by now, so every link must be back in its original
    // order.
    EXPECT_EQ(chain.root.pNext, &chain.vulkan12);
    EXPECT_EQ(chain.vulkan12.pNext, &chain.vulkan13);
    EXPECT_EQ(chain.vulkan13.pNext, &chain.presentId);
    EXPECT_EQ(chain.presentId.pNext, &chain.presentWait);
    EXPECT_EQ(chain.presentWait.pNext, &chain.timeline);
    EXPECT_EQ(chain.timeline.pNext, &chain.synchronization2);
    EXPECT_EQ(chain.synchronization2.pNext, &chain.dynamicRendering);
    EXPECT_EQ(chain.dynamicRendering.pNext, nullptr);
}

// No structure in the chain has this type. Finding the last one from the root shows that the links
// between are still whole, and `detached` is alive during the search, so this is not the restored
// state.
TEST(VulkanLayerPNextChainDetachTest, LeavesAChainWithoutThoseTypesAlone) {
    FeatureChain chain;
    const std::array types{VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    const PNextChainDetach detached(&chain.root.pNext, types);
    EXPECT_EQ(findInChain<VkPhysicalDeviceDynamicRenderingFeatures>(
                  &chain.root, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES),
              &chain.dynamicRendering);
}

// The name and its terminating null must fit the fixed extensionName array, as strcpy does not
// check the length.
VkExtensionProperties extension(const char* name) {
    VkExtensionProperties properties{};
    std::strcpy(properties.extensionName, name);
    return properties;
}

// The list stands for what the driver below offers. It has present_id but not present_wait, so
// only the latter may be emulated, and provides(), properties() and featureTypes() must all agree
// on that.
TEST(VulkanLayerEmulatedExtensionsTest, ProvidesOnlyWhatIsMissingBelow) {
    const std::array onlyId{extension("VK_KHR_swapchain"), extension("VK_KHR_present_id")};
    const auto emulated = EmulatedExtensions::missingFrom(onlyId);
    EXPECT_FALSE(emulated.presentId);
    EXPECT_TRUE(emulated.presentWait);
    EXPECT_TRUE(emulated.provides("VK_KHR_present_wait"));
    EXPECT_FALSE(emulated.provides("VK_KHR_present_id"));
    // Fatal, since element 0 is read next.
    ASSERT_EQ(emulated.properties().size(), 1u);
    EXPECT_STREQ(emulated.properties()[0].extensionName, "VK_KHR_present_wait");
    EXPECT_EQ(emulated.featureTypes(),
              std::vector{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR});
}

// Only presentWait is emulated here. Its flag is switched on, while presentId keeps the off state
// the chain started with.
TEST(VulkanLayerEmulatedExtensionsTest, ReportsItsFeaturesOnly) {
    FeatureChain chain;
    EmulatedExtensions{false, true}.reportFeatures(&chain.root);
    EXPECT_EQ(chain.presentId.presentId, VK_FALSE);
    EXPECT_EQ(chain.presentWait.presentWait, VK_TRUE);
}

} // namespace
} // namespace TeskVulkanLayer
