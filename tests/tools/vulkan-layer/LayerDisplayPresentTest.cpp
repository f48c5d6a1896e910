/*
 * Presents frames to an emulated display and checks what arrives there and which errors come back.
 * The fixture builds a chain from card file to instance, display, plane surface, device, swapchain
 * and frame slots, and tears it down in reverse. presentFrame sends one frame through it and
 * returns the first result that is not a success. Tests then read the picture and state files
 * written for the connector, or call the swapchain functions directly with the display released, a
 * fault injected or an unsuitable swapchain requested.
 */
#include "CaseName.h"
#include "LayerDisplayFixture.h"
#include "VkStructure.h"
#include "tests/support/vulkan/VulkanTestClear.h"
#include "tests/support/vulkan/VulkanTestDevice.h"
#include "tests/support/vulkan/VulkanTestFrameSlots.h"
#include "tests/support/vulkan/VulkanTestSwapchain.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace TeskVulkanLayer {
namespace {

// One connected panel with a single 64x48 mode. Its id 7 and its size come back as constants in
// the tests below, so they must change together. The Vulkan mode gives its rate in thousandths of
// a hertz: 60000 is the same 60 Hz as in the DRM mode.
const std::string smallPanel = "connector id=7 type=14 index=1 state=connected size=344x194\n"
                               "  drm-mode 64x48@60 preferred\n"
                               "  vulkan-mode 64x48@60000\n";

// Reads the raw bytes in binary mode. A file that is missing or cannot be opened gives an empty
// string, so a picture that was not written fails its comparison.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A client presenting to an emulated display the way the raw backend does:
// a display by descriptor and connector, acquired; a plane surface on its
// mode; a device and a swapchain on it.
class VulkanLayerDisplayPresentTest : public LayerDisplayFixture {
protected:
    void openDisplay(const std::string& faults = {}) {
        openSurface(faults);
        swapchain_ = std::make_unique<TeskTest::VulkanTestSwapchain>(
            *device_, surface_, TeskTest::SwapchainSettings{{64, 48}});
        frames_ = std::make_unique<TeskTest::VulkanTestFrameSlots>(*device_);
    }

    // An acquired display, a plane surface on it and a device.
    void openSurface(const std::string& faults = {}) {
        // The card must be described before the instance is made and the card opened.
        cards().write("card0", smallPanel);
        ASSERT_EQ(createDisplayInstance(faults), VK_SUCCESS);
        card_ = cards().open("card0");
        ASSERT_EQ(getDrmDisplay(card_, 7, &display_), VK_SUCCESS);
        ASSERT_EQ(acquireDrmDisplay(card_, display_), VK_SUCCESS);
        // The panel has one mode, so entry 0 is the 64x48 one, and the surface takes the same
        // size.
        ASSERT_EQ(
            createPlaneSurface(modeProperties(display_).at(0).displayMode, 0, {64, 48}, &surface_),
            VK_SUCCESS);
        device_ = std::make_unique<TeskTest::VulkanTestDevice>(instance(), surface_);
    }

    // Takes a free slot, acquires an image, records a clear to `argb`, submits it and presents.
    // The slot's semaphore links the acquire to the submission, the image's own semaphore the
    // submission to the present.
    VkResult presentFrame(uint32_t argb) {
        TeskTest::VulkanTestFrameSlots::Slot* slot = nullptr;
        if (VkResult ready = frames_->next(slot); ready != VK_SUCCESS)
            return ready;
        uint32_t image = 0;
        if (VkResult acquired = swapchain_->acquire(slot->acquired, image); acquired != VK_SUCCESS)
            return acquired;
        TeskTest::recordClearFrame(slot->commands, swapchain_->image(image), argb);
        if (VkResult submitted = frames_->submit(*slot, swapchain_->renderedSemaphore(image));
            submitted != VK_SUCCESS)
            return submitted;
        // The id is raised only when a frame gets as far as the present call, so a frame that
        // failed earlier leaves no gap.
        return swapchain_->present(image, ++lastPresentId_);
    }

    // The queue must be idle before the semaphores and command buffers in use are destroyed. The
    // swapchain goes before its device and its surface, and the surface before the instance, which
    // the base class closes.
    void TearDown() override {
        if (device_)
            vkDeviceWaitIdle(device_->handle());
        frames_.reset();
        swapchain_.reset();
        device_.reset();
        if (surface_)
            vkDestroySurfaceKHR(instance(), surface_, nullptr);
        LayerDisplayFixture::TearDown();
    }

    int card_ = -1;
    VkDisplayKHR display_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::unique_ptr<TeskTest::VulkanTestDevice> device_;
    std::unique_ptr<TeskTest::VulkanTestSwapchain> swapchain_;
    std::unique_ptr<TeskTest::VulkanTestFrameSlots> frames_;
    // Raised before use, so the first frame has id 1; in Vulkan a present id of 0 means that the
    // frame has none.
    uint64_t lastPresentId_ = 0;
};

using VulkanLayerDisplayStackTest = OnLayerStack<VulkanLayerDisplayPresentTest>;

// A picture is written when missing: the first frame's, then the frame
// presented after the test took the picture away.
TEST_P(VulkanLayerDisplayStackTest, ScanoutPicturesShowTheirFramesExactly) {
    openDisplay();
    const auto picture = cards().picture("card0", 7);
    const auto expected = [](const char* rgb) {
        // A binary PPM: the header, then 64 * 48 = 3072 pixels of three bytes, 9216 bytes in all.
        // The colour 0xff102030 must appear as 10 20 30, without its alpha byte.
        std::string pixels = "P6\n64 48\n255\n";
        for (int i = 0; i < 64 * 48; ++i)
            pixels.append(rgb, 3);
        return pixels;
    };
    for (uint32_t colour : {0xff102030u, 0xff405060u})
        ASSERT_EQ(presentFrame(colour), VK_SUCCESS);
    // The second frame had another colour, so this also shows that an existing picture is not
    // overwritten. Comparing inside EXPECT_TRUE keeps the binary data out of a failure message.
    EXPECT_TRUE(readFile(picture) == expected("\x10\x20\x30")) << "not the first frame";
    std::filesystem::remove(picture);
    ASSERT_EQ(presentFrame(0xff0a80f0u), VK_SUCCESS);
    // The frame after the removal is the third one presented, so its id is 3. The wait makes sure
    // it was shown before the picture is read.
    ASSERT_EQ(device_->waitForPresent(swapchain_->handle(), 3, generousTimeoutNs), VK_SUCCESS);
    EXPECT_TRUE(readFile(picture) == expected("\x0a\x80\xf0")) << "not the third frame";
    EXPECT_EQ(readFile(cards().state("card0", 7)), "acquired=1\nplane=0\npresents=3\n");
}

TEST_P(VulkanLayerDisplayStackTest, AReleasedDisplayLosesItsSurface) {
    openDisplay();
    ASSERT_EQ(presentFrame(0xff000000u), VK_SUCCESS);
    ASSERT_EQ(releaseDisplay(display_), VK_SUCCESS);
    // The frame stops when it tries to acquire an image, so it is not presented and the state file
    // still counts one present.
    EXPECT_EQ(presentFrame(0xff000000u), VK_ERROR_SURFACE_LOST_KHR);
    EXPECT_EQ(readFile(cards().state("card0", 7)), "acquired=0\nplane=0\npresents=1\n");
}

INSTANTIATE_TEST_SUITE_P(Stacks, VulkanLayerDisplayStackTest, layerStacks, CaseName());

using AcquireCall = VkResult (*)(VkDevice, VkSwapchainKHR, uint64_t timeout, VkFence,
                                 uint32_t* index);

// Gives the two Vulkan acquire functions one signature, so that the same test runs on both.
struct AcquireForm {
    const char* name;
    AcquireCall acquire;
};

VkResult acquireFirstForm(VkDevice device, VkSwapchainKHR swapchain, uint64_t timeout,
                          VkFence fence, uint32_t* index) {
    return vkAcquireNextImageKHR(device, swapchain, timeout, VK_NULL_HANDLE, fence, index);
}

VkResult acquireSecondForm(VkDevice device, VkSwapchainKHR swapchain, uint64_t timeout,
                           VkFence fence, uint32_t* index) {
    auto info =
        vkStructure<VkAcquireNextImageInfoKHR>(VK_STRUCTURE_TYPE_ACQUIRE_NEXT_IMAGE_INFO_KHR);
    info.swapchain = swapchain;
    info.timeout = timeout;
    info.fence = fence;
    // One bit for each physical device in the group; with a single device that is bit 0. The mask
    // must not be zero.
    info.deviceMask = 1;
    return vkAcquireNextImage2KHR(device, &info, index);
}

class VulkanLayerDisplayAcquireTest : public VulkanLayerDisplayPresentTest,
                                      public ::testing::WithParamInterface<AcquireForm> {};

TEST_P(VulkanLayerDisplayAcquireTest, HandsOutEachImageOnceThenRunsOutOrLosesTheSurface) {
    openDisplay();
    const VkDevice device = device_->handle();
    const VkSwapchainKHR swapchain = swapchain_->handle();
    const auto acquire = [&](uint64_t timeout, VkFence fence, uint32_t* index) {
        return GetParam().acquire(device, swapchain, timeout, fence, index);
    };
    auto fenceInfo = vkStructure<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateFence(device, &fenceInfo, nullptr, &fence), VK_SUCCESS);
    uint32_t count = 0;
    ASSERT_EQ(vkGetSwapchainImagesKHR(device, swapchain, &count, nullptr), VK_SUCCESS);

    std::set<uint32_t> handedOut;
    for (uint32_t i = 0; i < count; ++i) {
        // Starts at a value no image has, so an acquire that left the index unwritten would fail
        // the range check below.
        uint32_t index = count;
        ASSERT_EQ(acquire(generousTimeoutNs, fence, &index), VK_SUCCESS);
        EXPECT_EQ(vkWaitForFences(device, 1, &fence, VK_TRUE, generousTimeoutNs), VK_SUCCESS);
        // The fence is used for each acquire in turn and must be unsignalled before the next one.
        vkResetFences(device, 1, &fence);
        handedOut.insert(index);
    }
    // Distinct indices whose largest is below `count` must be exactly 0 to count - 1: with three
    // images, the set is {0, 1, 2}.
    EXPECT_EQ(handedOut.size(), count);
    EXPECT_LT(*handedOut.rbegin(), count);
    uint32_t index = 0;
    // No image was presented, so none is free. Vulkan tells the two cases apart: a timeout of zero
    // gives VK_NOT_READY, while a wait that runs out, here after one millisecond, gives
    // VK_TIMEOUT.
    EXPECT_EQ(acquire(0, fence, &index), VK_NOT_READY);
    EXPECT_EQ(acquire(1'000'000, fence, &index), VK_TIMEOUT);
    ASSERT_EQ(releaseDisplay(display_), VK_SUCCESS);
    EXPECT_EQ(acquire(0, fence, &index), VK_ERROR_SURFACE_LOST_KHR);
    // The failed acquires did not touch the fence, so nothing is pending on it and it can be
    // destroyed.
    vkDestroyFence(device, fence, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, VulkanLayerDisplayAcquireTest,
                         ::testing::Values(AcquireForm{"AcquireNextImage", acquireFirstForm},
                                           AcquireForm{"AcquireNextImage2", acquireSecondForm}),
                         CaseName());

// Each case departs from the 64x48 surface in one respect, the format or the extent, so the
// refusal can be traced to it.
struct RefusedSwapchain {
    const char* name;
    VkFormat format;
    VkExtent2D extent;
};

class VulkanLayerDisplayRefusedSwapchainTest
    : public VulkanLayerDisplayPresentTest,
      public ::testing::WithParamInterface<RefusedSwapchain> {};

// What the validation layer would report, had it seen the swapchain; the
// layer's pictures would read beyond the images.
TEST_P(VulkanLayerDisplayRefusedSwapchainTest, IsRefusedWithoutAHandle) {
    // Stops short of openDisplay, which would already put a working swapchain on the surface.
    openSurface();
    auto info = vkStructure<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    info.surface = surface_;
    info.minImageCount = 2;
    info.imageFormat = GetParam().format;
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = GetParam().extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    info.compositeAlpha = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    info.presentMode = VK_PRESENT_MODE_FIFO_KHR;
    info.clipped = VK_TRUE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    EXPECT_EQ(vkCreateSwapchainKHR(device_->handle(), &info, nullptr, &swapchain),
              VK_ERROR_INITIALIZATION_FAILED);
    // The handle starts out null, so this shows that the refused call did not write one.
    EXPECT_EQ(swapchain, VK_NULL_HANDLE);
}

INSTANTIATE_TEST_SUITE_P(
    Infos, VulkanLayerDisplayRefusedSwapchainTest,
    ::testing::Values(RefusedSwapchain{"UnofferedFormat", VK_FORMAT_R16G16B16A16_SFLOAT, {64, 48}},
                      RefusedSwapchain{"LargerExtent", VK_FORMAT_B8G8R8A8_UNORM, {128, 96}},
                      RefusedSwapchain{"SmallerExtent", VK_FORMAT_R8G8B8A8_SRGB, {32, 24}}),
    CaseName());

// Acquires and presents are counted apart. Frame 2 fails at acquire 2 and never presents, so frame
// 3 makes present 2 and frame 4 makes present 3, where the second rule strikes.
TEST_F(VulkanLayerDisplayPresentTest, InjectedFaultsReachTheSwapchainCalls) {
    openDisplay("fail=vkAcquireNextImageKHR@2:VK_ERROR_OUT_OF_DATE_KHR;"
                "fail=vkQueuePresentKHR@3:VK_ERROR_SURFACE_LOST_KHR");
    EXPECT_EQ(presentFrame(0xff000000u), VK_SUCCESS);
    EXPECT_EQ(presentFrame(0xff000000u), VK_ERROR_OUT_OF_DATE_KHR);
    EXPECT_EQ(presentFrame(0xff000000u), VK_SUCCESS);
    EXPECT_EQ(presentFrame(0xff000000u), VK_ERROR_SURFACE_LOST_KHR);
    // Frame 2 used no id, so the failed present of frame 4 carries id 3. Waiting for it must
    // report the lost surface, not run into the timeout.
    EXPECT_EQ(device_->waitForPresent(swapchain_->handle(), 3, generousTimeoutNs),
              VK_ERROR_SURFACE_LOST_KHR);
}

} // namespace
} // namespace TeskVulkanLayer
