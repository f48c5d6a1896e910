/*
 * Checks what the layer reports about a device and which devices it lets a test create. The tests
 * make an instance, often with a rule that hides something or replaces a value, read it back
 * through the fixture's queries and then try to create devices that do or do not ask for it.
 * Others cover malformed rules, how calls are counted when the rules change under a live instance,
 * and the layer's record of live buffers and memory.
 */
#include "CaseName.h"
#include "LayerDeviceFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using VulkanLayerDeviceTest = LayerDeviceFixture;

TEST_F(VulkanLayerDeviceTest, AdvertisesPresentIdAndPresentWait) {
    ASSERT_EQ(createInstance(), VK_SUCCESS);
    // Both ways of asking must agree: the device's general list, queried with null, and the list
    // of the layer itself. The cast gives the two list entries one type.
    for (const char* layer :
         {static_cast<const char*>(nullptr), TeskTest::VulkanLayerEnvironment::layerName()}) {
        const auto extensions = deviceExtensions(layer);
        EXPECT_THAT(extensions, Contains("VK_KHR_present_id"));
        EXPECT_THAT(extensions, Contains("VK_KHR_present_wait"));
    }
    FeatureChain features;
    queryFeatures(features);
    EXPECT_EQ(features.presentId.presentId, VK_TRUE);
    EXPECT_EQ(features.presentWait.presentWait, VK_TRUE);
    // What the driver reports passes unchanged.
    EXPECT_EQ(features.vulkan12.timelineSemaphore, VK_TRUE);
    EXPECT_EQ(features.synchronization2.synchronization2, VK_TRUE);
}

TEST_F(VulkanLayerDeviceTest, CreatesTheRendererDeviceWithPresentWait) {
    ASSERT_EQ(createInstance(), VK_SUCCESS);
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(createRendererDevice(&device), VK_SUCCESS);
    EXPECT_NE(vkGetDeviceProcAddr(device, "vkWaitForPresentKHR"), nullptr);
}

TEST_F(VulkanLayerDeviceTest, HandsOutPresentWaitOnlyWhereEnabled) {
    ASSERT_EQ(createInstance(), VK_SUCCESS);
    VkDevice device = VK_NULL_HANDLE;
    // The swapchain extension alone does not enable present_wait, so the lookup must give null
    // even though the layer offers the function elsewhere.
    ASSERT_EQ(createDevice({VK_KHR_SWAPCHAIN_EXTENSION_NAME}, nullptr, &device), VK_SUCCESS);
    EXPECT_EQ(vkGetDeviceProcAddr(device, "vkWaitForPresentKHR"), nullptr);
}

// `name` serves three ends: the name of the test case, the value of the hide-feature rule and the
// key that picks the flags in a FeatureChain.
struct HiddenFeatureCase {
    const char* name;
};

class VulkanLayerHiddenFeatureTest : public LayerDeviceFixture,
                                     public ::testing::WithParamInterface<HiddenFeatureCase> {};

TEST_P(VulkanLayerHiddenFeatureTest, ReadsFalseAndRefusesDevices) {
    const std::string feature = GetParam().name;
    ASSERT_EQ(createInstance("hide-feature=" + feature), VK_SUCCESS);
    FeatureChain reported;
    queryFeatures(reported);
    // A feature can sit in more than one structure of the chain, as synchronization2 does in
    // `vulkan13` and in a structure of its own. Hiding it must clear each of them, or a client
    // could still find it.
    for (const VkBool32* flag : reported.flags(feature))
        EXPECT_EQ(*flag, VK_FALSE);

    FeatureChain asked(false);
    for (VkBool32* flag : asked.flags(feature))
        *flag = VK_TRUE;
    EXPECT_EQ(createDevice(rendererExtensions, &asked), VK_ERROR_FEATURE_NOT_PRESENT);
    // The same extensions without the features must still work, which shows that the refusal above
    // came from the feature alone.
    EXPECT_EQ(createDevice(rendererExtensions, nullptr), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Features, VulkanLayerHiddenFeatureTest,
                         ::testing::Values(HiddenFeatureCase{"timelineSemaphore"},
                                           HiddenFeatureCase{"synchronization2"},
                                           HiddenFeatureCase{"presentId"},
                                           HiddenFeatureCase{"presentWait"},
                                           HiddenFeatureCase{"dynamicRendering"}),
                         CaseName());

TEST_F(VulkanLayerDeviceTest, HidesExtensionsAndRefusesDevicesAskingForThem) {
    // Two rules joined by a semicolon must both apply, while present_id, which neither names,
    // stays visible.
    ASSERT_EQ(createInstance("hide-extension=VK_KHR_present_wait;hide-extension=VK_KHR_swapchain"),
              VK_SUCCESS);
    const auto extensions = deviceExtensions();
    EXPECT_THAT(extensions, Not(Contains("VK_KHR_present_wait")));
    EXPECT_THAT(extensions, Not(Contains("VK_KHR_swapchain")));
    EXPECT_THAT(extensions, Contains("VK_KHR_present_id"));
    EXPECT_EQ(createDevice({VK_KHR_SWAPCHAIN_EXTENSION_NAME}, nullptr),
              VK_ERROR_EXTENSION_NOT_PRESENT);
    // The renderer's extension list holds both hidden names, so this request must fail as well;
    // the device after it asks for no extension and passes.
    EXPECT_EQ(createRendererDevice(), VK_ERROR_EXTENSION_NOT_PRESENT);
    EXPECT_EQ(createDevice({}, nullptr), VK_SUCCESS);
}

TEST_F(VulkanLayerDeviceTest, ReportsTheConfiguredDeviceUuid) {
    // The first instance has no rule and gives the driver's own UUID. The second createInstance
    // closes it, so the value must be read before.
    ASSERT_EQ(createInstance(), VK_SUCCESS);
    const auto driverUuids = deviceUuids();
    ASSERT_EQ(createInstance("device-uuid=00112233-4455-6677-8899-aabbccddeeff"), VK_SUCCESS);
    const std::array<uint8_t, 16> configured{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    // If the driver already had this UUID, the checks below would pass without the layer doing
    // anything.
    ASSERT_NE(driverUuids[0], configured);
    EXPECT_EQ(deviceUuids()[0], configured);
    EXPECT_EQ(deviceUuids()[1], configured);
}

TEST_F(VulkanLayerDeviceTest, RefusesAnInstanceForMalformedFaults) {
    ::testing::internal::CaptureStderr();
    const VkResult result = createInstance("fail=vkQueueSubmit@1:VK_ERROR_DEVICE_LOTS");
    // The capture ends before the first check, so a failure message of the test itself is not
    // swallowed.
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_THAT(output, HasSubstr("unknown VkResult \"VK_ERROR_DEVICE_LOTS\""));
}

// Every instance counts its calls from 1; a change of the variable starts
// the counting again with the new rules, which a malformed value leaves.
TEST_F(VulkanLayerDeviceTest, CountsCallsPerInstanceSinceTheFaultsLastChanged) {
    const std::string faults = "fail=vkCreateDevice@1:VK_ERROR_INITIALIZATION_FAILED";
    ASSERT_EQ(createInstance(faults), VK_SUCCESS);
    EXPECT_EQ(createDevice({}, nullptr), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(createDevice({}, nullptr), VK_SUCCESS);
    // The same rule on a new instance fails its first device again, although the old instance had
    // already counted two calls.
    ASSERT_EQ(createInstance(faults), VK_SUCCESS);
    EXPECT_EQ(createDevice({}, nullptr), VK_ERROR_INITIALIZATION_FAILED);
    // The variable changes while the instance is alive, and the next call must follow it. Setting
    // the rule again afterwards restarts the count, so the next device is call 1 and fails, and
    // the one after it passes.
    environment_.setFaults("");
    EXPECT_EQ(createDevice({}, nullptr), VK_SUCCESS);
    environment_.setFaults(faults);
    EXPECT_EQ(createDevice({}, nullptr), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(createDevice({}, nullptr), VK_SUCCESS);
    ::testing::internal::CaptureStderr();
    // The malformed value must leave both the old rule and its count. Two calls were counted since
    // the last change, so this one is the third and passes; had the count restarted, it would be
    // call 1 and fail.
    environment_.setFaults("fail=vkCreateDevice@1:VK_ERROR_DEVICE_LOTS");
    EXPECT_EQ(createDevice({}, nullptr), VK_SUCCESS);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("unknown VkResult \"VK_ERROR_DEVICE_LOTS\""));
}

TEST_F(VulkanLayerDeviceTest, KeepsALedgerOfLiveBuffersAndMemory) {
    using Environment = TeskTest::VulkanLayerEnvironment;
    ASSERT_EQ(createInstance(), VK_SUCCESS);
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(createDevice({}, nullptr, &device), VK_SUCCESS);
    // The ledger is compared with its state at this point, since the device may already hold
    // buffers or memory of its own.
    const auto buffersBefore = Environment::liveBuffers().size();
    const auto bytesBefore = Environment::liveMemoryBytes();

    auto info = vkStructure<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    info.size = 1000;
    info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateBuffer(device, &info, nullptr, &buffer), VK_SUCCESS);
    // The third field is the memory type, which reads UINT32_MAX as long as the buffer is not
    // bound.
    EXPECT_THAT(Environment::liveBuffers(),
                Contains(::testing::FieldsAre(1000u, info.usage, UINT32_MAX)));

    VkMemoryRequirements requirements{};
    vkGetBufferMemoryRequirements(device, buffer, &requirements);
    auto allocation = vkStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocation.allocationSize = requirements.size;
    // Picks the lowest memory type the buffer allows: bits 0b0110 have one trailing zero and give
    // type 1. Vulkan sets at least one bit.
    allocation.memoryTypeIndex = static_cast<uint32_t>(std::countr_zero(requirements.memoryTypeBits));
    VkDeviceMemory memory = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateMemory(device, &allocation, nullptr, &memory), VK_SUCCESS);
    // The driver may ask for more than the buffer's 1000 bytes, so memory is counted by the
    // allocated size while the buffer keeps its own.
    EXPECT_EQ(Environment::liveMemoryBytes(), bytesBefore + requirements.size);
    ASSERT_EQ(vkBindBufferMemory(device, buffer, memory, 0), VK_SUCCESS);
    EXPECT_THAT(Environment::liveBuffers(),
                Contains(::testing::FieldsAre(1000u, info.usage, allocation.memoryTypeIndex)));

    // Both entries must leave the ledger, which brings the buffer count and the byte count back to
    // the earlier values.
    vkDestroyBuffer(device, buffer, nullptr);
    vkFreeMemory(device, memory, nullptr);
    EXPECT_EQ(Environment::liveBuffers().size(), buffersBefore);
    EXPECT_EQ(Environment::liveMemoryBytes(), bytesBefore);
}

} // namespace
} // namespace TeskVulkanLayer
