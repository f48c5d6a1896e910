/*
 * Checks how Vulkan devices are judged, ranked, looked up and logged, using candidates filled in
 * by hand instead of ones read from a driver. Most cases start from a candidate that passes,
 * change a few fields, run judgeVulkanDeviceCandidate and compare the rejections it leaves, in
 * order. Ranking and logging read the verdict stored in the candidate, so their lists are judged
 * first. Lookups and ranking return pointers into the caller's list, which is why results are
 * compared with the address of an element.
 */
#include "renderer/VulkanDeviceSelection.h"

#include "app/Debug.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace Vorel {
namespace {

using ::testing::ElementsAre;

// A device that meets every requirement, with one heap of the given size.
VulkanDeviceCandidate capableDevice(std::uint32_t index, VkPhysicalDeviceType type,
                                    VkDeviceSize heap) {
    VulkanDeviceCandidate c;
    c.index = index;
    c.id = "vk-device-9-" + std::to_string(index);
    // A made-up handle that differs by index: 0x1000 for device 0, 0x1001 for device 1. It only
    // serves as an identity to compare with outputDevice.
    c.physicalDevice =
        reinterpret_cast<VkPhysicalDevice>(static_cast<std::uintptr_t>(0x1000 + index));
    c.properties.apiVersion = VK_API_VERSION_1_3;
    c.properties.deviceType = type;
    std::strcpy(c.properties.deviceName, "Test GPU");
    auto& limits = c.properties.limits;
    // Equal to 65536 × 288 bytes, the storage for 65536 particles. The capacity case depends on
    // this value: one particle more needs 18874656 bytes and goes over.
    limits.maxStorageBufferRange = 18874368;
    limits.maxPerStageDescriptorStorageBuffers = 7;
    limits.maxDescriptorSetStorageBuffers = 8;
    limits.maxPerStageDescriptorSamplers = 1;
    limits.maxImageDimension2D = 1024;
    limits.maxImageArrayLayers = 8;
    // Each of these four flags answers for a rejection code of its own, from timeline-semaphore to
    // present-wait.
    c.vulkan12Features.timelineSemaphore = VK_TRUE;
    c.vulkan13Features.synchronization2 = VK_TRUE;
    c.presentIdFeatures.presentId = VK_TRUE;
    c.presentWaitFeatures.presentWait = VK_TRUE;
    // Taken from the list that the requirements name, so the candidate still has every extension
    // when that list grows.
    for (const char* name : requiredDeviceExtensions) {
        VkExtensionProperties extension{};
        std::strcpy(extension.extensionName, name);
        c.extensions.push_back(extension);
    }
    // Graphics, compute and presentation sit in one family because the queue-family requirement
    // wants a single family that offers all three.
    c.queueFamilies.push_back(
        {0, VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT, 1, 64, {1, 1, 1}, true});
    c.surfaceFormats.push_back({VK_FORMAT_B8G8R8A8_SRGB, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR});
    c.presentModes.push_back(VK_PRESENT_MODE_FIFO_KHR);
    c.memoryProperties.memoryHeapCount = 1;
    // The device-local flag matters as much as the size: largestDeviceLocalHeap passes over heaps
    // without it.
    c.memoryProperties.memoryHeaps[0] = {heap, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    return c;
}

// Keeps the order and the repeats, so one ElementsAre checks which requirements failed, how often
// and in what sequence.
std::vector<std::string> codes(const VulkanDeviceCandidate& c) {
    std::vector<std::string> result;
    for (const auto& rejection : c.rejections)
        result.push_back(rejection.code);
    return result;
}

// A CPU device with a heap of one byte passes, so neither the type nor the heap size is a ground
// for rejection; they count only when devices are ranked.
TEST(VulkanDeviceSelectionTest, ACapableDeviceIsSuitable) {
    auto c = capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_CPU, 1);
    judgeVulkanDeviceCandidate(c, {});
    EXPECT_TRUE(c.suitable);
    EXPECT_TRUE(c.rejections.empty());
}

// Judging does not stop at the first failure. A candidate with nothing but an API version collects
// twelve rejections, and their order is part of what is promised.
TEST(VulkanDeviceSelectionTest, AnOldDeviceGetsEveryRejectionInOrder) {
    VulkanDeviceCandidate c;
    c.properties.apiVersion = VK_API_VERSION_1_2;
    judgeVulkanDeviceCandidate(c, {});
    EXPECT_FALSE(c.suitable);
    EXPECT_THAT(codes(c), ElementsAre("api-version", "timeline-semaphore", "synchronization2",
                                      "present-id", "present-wait", "required-extension",
                                      "required-extension", "required-extension", "queue-family",
                                      "surface-formats", "present-modes", "renderer-limits"));
    // Entries 5 to 7 share the code required-extension, one for each missing name, so only the
    // message tells them apart.
    EXPECT_EQ(c.rejections[5].message, "Missing required extension VK_KHR_present_id");
    EXPECT_EQ(c.rejections[6].message, "Missing required extension VK_KHR_present_wait");
    EXPECT_EQ(c.rejections[7].message, "Missing required extension VK_KHR_swapchain");
    EXPECT_EQ(c.rejections[8].message,
              "No graphics+compute queue family can present to this surface");
}

// One device that cannot present is judged under three sets of requirements. Its queue family
// still does graphics and compute, which is all that headless use asks of it.
TEST(VulkanDeviceSelectionTest, RequirementsDecideTheSurfaceAndOutputRejections) {
    auto other = capableDevice(1, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1);
    other.queueFamilies[0].presentationSupport = false;
    other.surfaceFormats.clear();
    other.presentModes.clear();

    // Each judgement works on a fresh copy because it writes its verdict and rejections into the
    // candidate.
    VulkanDeviceCandidate windowed = other;
    judgeVulkanDeviceCandidate(windowed, {});
    EXPECT_THAT(codes(windowed), ElementsAre("queue-family", "surface-formats", "present-modes"));

    VulkanDeviceCandidate headless = other;
    judgeVulkanDeviceCandidate(headless, {.headless = true});
    EXPECT_TRUE(headless.suitable);

    VulkanDeviceCandidate mismatched = other;
    // Differs from the candidate's own handle, 0x1001, and so stands for another GPU. The mismatch
    // is reported ahead of the surface rejections and does not replace them.
    const auto outputGpu = reinterpret_cast<VkPhysicalDevice>(std::uintptr_t{0x42});
    judgeVulkanDeviceCandidate(mismatched, {.outputDevice = outputGpu});
    EXPECT_THAT(codes(mismatched),
                ElementsAre("output-mismatch", "queue-family", "surface-formats", "present-modes"));
    EXPECT_EQ(mismatched.rejections[0].message, "The raw output belongs to a different GPU");
}

TEST(VulkanDeviceSelectionTest, StorageLimitGrowsWithTheParticleCapacity) {
    auto c = capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_CPU, 1);
    // 65537 × 288 is 18874656 bytes, 288 more than the limit of 18874368, so this one requirement
    // fails and the others still hold.
    judgeVulkanDeviceCandidate(c, {.particleCapacity = 65537});
    EXPECT_THAT(codes(c), ElementsAre("renderer-limits"));
    EXPECT_EQ(c.rejections[0].message, "Device limits do not satisfy Vorel renderer requirements");
    // 288 bytes per spawn command, computed in 64 bits.
    c.properties.limits.maxStorageBufferRange = 0xFFFFFFFF;
    // The division gives 14913080, so the capacity is 14913081 and needs 4294967328 bytes, 33 over
    // the limit. In 32 bits the product would wrap to 32 and the device would pass.
    judgeVulkanDeviceCandidate(c, {.particleCapacity = 0xFFFFFFFF / 288 + 1});
    EXPECT_FALSE(c.suitable);
}

TEST(VulkanDeviceSelectionTest, PreferenceRanksTypeThenHeapThenIndex) {
    std::vector<VulkanDeviceCandidate> list;
    // The integrated GPU has by far the largest heap, 1 TiB against 1 MiB and 1 GiB, and still has
    // to come last: the type outweighs the heap.
    list.push_back(capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, 1ull << 40));
    // Devices 1 and 2 tie in type and heap, which leaves the lower index to decide.
    list.push_back(capableDevice(1, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1 << 20));
    list.push_back(capableDevice(2, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1 << 20));
    list.push_back(capableDevice(3, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 1 << 30));
    for (auto& c : list)
        judgeVulkanDeviceCandidate(c, {});
    // Device 3 would win with its 1 GiB heap. Getting device 1 instead shows that unsuitable
    // devices are left out before the ranking. Each step below then removes the current winner to
    // reveal the next.
    list[3].suitable = false;
    EXPECT_EQ(preferredVulkanDeviceCandidate(list), &list[1]);
    list[1].suitable = false;
    EXPECT_EQ(preferredVulkanDeviceCandidate(list), &list[2]);
    list[2].suitable = false;
    EXPECT_EQ(preferredVulkanDeviceCandidate(list), &list[0]);
    list[0].suitable = false;
    // With no suitable device left the answer is null, not the least bad candidate.
    EXPECT_EQ(preferredVulkanDeviceCandidate(list), nullptr);
}

TEST(VulkanDeviceSelectionTest, LookupsFindTheFirstMatch) {
    std::vector<VulkanDeviceCandidate> list;
    list.push_back(capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_CPU, 1));
    list.push_back(capableDevice(1, VK_PHYSICAL_DEVICE_TYPE_CPU, 1));
    // Only the last of the 16 bytes differs, so a comparison that stopped early would return the
    // first device.
    list[1].idProperties.deviceUUID[15] = 7;
    EXPECT_EQ(findVulkanDeviceCandidate(list, "vk-device-9-1"), &list[1]);
    // A common prefix of both ids finds nothing: ids have to match as a whole.
    EXPECT_EQ(findVulkanDeviceCandidate(list, "vk-device-9-"), nullptr);
    EXPECT_EQ(findVulkanDeviceCandidateByUuid(list, list[1].deviceUuid()), &list[1]);
    EXPECT_EQ(findVulkanDeviceCandidateByUuid(list, {}), &list[0]);
}

TEST(VulkanDeviceSelectionTest, HeapAndNamesAndHex) {
    auto c = capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_CPU, 5);
    c.memoryProperties.memoryHeapCount = 3;
    c.memoryProperties.memoryHeaps[1] = {9, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    // The largest heap is not device-local, so the result is 9: neither 100 nor the sum of 5 and
    // 9.
    c.memoryProperties.memoryHeaps[2] = {100, 0};
    EXPECT_EQ(c.largestDeviceLocalHeap(), 9u);
    // Without any device-local heap the size is 0; the heap of 100 does not step in.
    c.memoryProperties.memoryHeaps[0].flags = 0;
    c.memoryProperties.memoryHeaps[1].flags = 0;
    EXPECT_EQ(c.largestDeviceLocalHeap(), 0u);
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x10};
    // Two lower-case digits for each byte, with leading zeros kept and no separators. A length of
    // zero gives an empty string.
    EXPECT_EQ(vulkanUuidHex(bytes, 3), "00ab10");
    EXPECT_EQ(vulkanUuidHex(bytes, 0), "");
    EXPECT_STREQ(vulkanDeviceTypeName(VK_PHYSICAL_DEVICE_TYPE_CPU), "cpu");
    EXPECT_STREQ(vulkanDeviceTypeName(VK_PHYSICAL_DEVICE_TYPE_OTHER), "other");
    // A value outside the known types shares the name of the OTHER type, so the log has a name to
    // print for it too.
    EXPECT_STREQ(vulkanDeviceTypeName(static_cast<VkPhysicalDeviceType>(99)), "other");
}

TEST(VulkanDeviceSelectionTest, LogNamesEveryCandidateRejectionAndTheSelection) {
    std::vector<VulkanDeviceCandidate> list;
    list.push_back(capableDevice(0, VK_PHYSICAL_DEVICE_TYPE_CPU, 4096));
    list.push_back(capableDevice(1, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, 0));
    // Gives the second device exactly one rejection, which the log prints indented below its
    // candidate line.
    list[1].presentModes.clear();
    for (auto& c : list)
        judgeVulkanDeviceCandidate(c, {});
    std::string error;
    ASSERT_TRUE(Debug::configure_verbose("vulkan", error)) << error;
    ::testing::internal::CaptureStdout();
    // The policy is printed as passed in. A selection ends the block with its id and name, a null
    // one with the word none.
    logVulkanDeviceCandidates(list, "native", &list[0]);
    logVulkanDeviceCandidates(list, "recovery-uuid", nullptr);
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The verbosity is set without an object and would outlast this case, so it is set to none
    // before the next one runs.
    ASSERT_TRUE(Debug::configure_verbose("none", error));
    EXPECT_EQ(out, "[vulkan] candidate id=vk-device-9-0 index=0 name=\"Test GPU\" type=cpu "
                   "localHeap=4096 suitable=yes\n"
                   "[vulkan] candidate id=vk-device-9-1 index=1 name=\"Test GPU\" type=discrete "
                   "localHeap=0 suitable=no\n"
                   "[vulkan]   rejected present-modes: The surface exposes no presentation modes\n"
                   "[vulkan] selected policy=native id=vk-device-9-0 name=\"Test GPU\"\n"
                   "[vulkan] candidate id=vk-device-9-0 index=0 name=\"Test GPU\" type=cpu "
                   "localHeap=4096 suitable=yes\n"
                   "[vulkan] candidate id=vk-device-9-1 index=1 name=\"Test GPU\" type=discrete "
                   "localHeap=0 suitable=no\n"
                   "[vulkan]   rejected present-modes: The surface exposes no presentation modes\n"
                   "[vulkan] selected policy=recovery-uuid none\n");
}

TEST(VulkanDeviceSelectionTest, NullInstanceGivesNoCandidates) {
    // A null instance gives an empty list, which callers can handle like a machine without
    // devices.
    EXPECT_TRUE(
        enumerateVulkanDeviceCandidates(VK_NULL_HANDLE, VK_NULL_HANDLE, 65536, VK_NULL_HANDLE, true)
            .empty());
}

} // namespace
} // namespace Vorel
