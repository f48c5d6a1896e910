// CPU cost of presenting a 1920x1080 frame to a display that the
// test-platform layer emulates. Every present waits for the frame (an empty
// submission and its fence); with a scanout directory it also replaces the
// display's state file, and writes the picture of the frame (read from the
// mapped image) when a reader has taken the last one away, as the "picture"
// runs do before each frame. Each frame is cleared and finished before its
// present, so that only the present is timed: the call's wall time as the
// benchmark's time, the calling thread's CPU time as "cpu_ms". lavapipe, no
// validation layer.

#include "tests/support/vulkan/EmulatedCards.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestClear.h"
#include "tests/support/vulkan/VulkanTestDevice.h"
#include "tests/support/vulkan/VulkanTestError.h"
#include "tests/support/vulkan/VulkanTestFrameSlots.h"
#include "tests/support/vulkan/VulkanTestSwapchain.h"

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The display surface and the swapchain both take this extent, and the modes in the panel text
// below spell out the same 1920x1080, so they change together.
constexpr VkExtent2D frameSize{1920, 1080};
// Has to equal the id in the panel text: the display lookup and the picture's path both use it.
constexpr uint32_t connector = 1;
const std::string panel = "connector id=1 type=14 index=1 state=connected size=344x194\n"
                          "  drm-mode 1920x1080@60 preferred\n"
                          "  vulkan-mode 1920x1080@60000\n";

// Time the thread spends blocked, as in a fence wait, does not count here, nor does work done by
// other threads. A reading of 2 s and 500,000,000 ns gives 2.5.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The cast is unchecked, so Function has to be the pointer type that belongs to name. A null
// lookup throws with that name instead of letting the caller jump to null.
template <class Function>
Function instanceFunction(VkInstance instance, const char* name) {
    const auto function = reinterpret_cast<Function>(vkGetInstanceProcAddr(instance, name));
    if (!function)
        throw TeskTest::VulkanTestError(name, VK_ERROR_EXTENSION_NOT_PRESENT);
    return function;
}

// An acquired emulated display with a swapchain on its plane 0, as the raw
// backend sets one up.
class DisplayClient {
public:
    // StateOnly and Picture set the layer up identically. They part only in presentFrame, which
    // removes the last picture before each present under Picture.
    enum class Scanout { None, StateOnly, Picture };

    // The scanout directory comes from cards_, so cards_ has to be built before environment_. Both
    // exist before the body creates the instance, and the card is described before createSurface
    // opens it.
    explicit DisplayClient(Scanout scanout)
        : scanout_(scanout)
        , environment_(scanout == Scanout::None
                           ? ""
                           : std::string("scanout=").append(cards_.scanoutDirectory().string())) {
        cards_.write("card0", panel);
        createInstance();
        createSurface();
        device_ = std::make_unique<TeskTest::VulkanTestDevice>(instance_, surface_);
        swapchain_ = std::make_unique<TeskTest::VulkanTestSwapchain>(
            *device_, surface_, TeskTest::SwapchainSettings{frameSize});
        frames_ = std::make_unique<TeskTest::VulkanTestFrameSlots>(*device_);
    }

    ~DisplayClient() {
        // The GPU has to be idle before anything it may still use is destroyed. The owners are
        // reset by hand because surface and instance are raw handles destroyed in this body, while
        // members would otherwise go only after it, when their instance no longer exists.
        vkDeviceWaitIdle(device_->handle());
        frames_.reset();
        swapchain_.reset();
        device_.reset();
        vkDestroySurfaceKHR(instance_, surface_, nullptr);
        vkDestroyInstance(instance_, nullptr);
    }

    // Clears a frame and waits until it is finished, then presents it.
    void presentFrame(benchmark::State& state, uint32_t argb) {
        TeskTest::VulkanTestFrameSlots::Slot* slot = nullptr;
        TeskTest::requireVkSuccess(frames_->next(slot), "next frame");
        uint32_t image = 0;
        TeskTest::requireVkSuccess(swapchain_->acquire(slot->acquired, image), "acquire");
        TeskTest::recordClearFrame(slot->commands, swapchain_->image(image), argb);
        // The semaphore is picked by the acquired image's index, not by the frame slot.
        TeskTest::requireVkSuccess(frames_->submit(*slot, swapchain_->renderedSemaphore(image)),
                                   "submit");
        TeskTest::requireVkSuccess(vkQueueWaitIdle(device_->queue()), "vkQueueWaitIdle");
        // Done before the clocks start, so the removal is not timed. On the first frame there may
        // be no picture yet; remove then just returns false.
        if (scanout_ == Scanout::Picture)
            std::filesystem::remove(cards_.picture("card0", connector));

        // The CPU interval encloses the wall interval, so cpu_ms also includes the steady clock
        // reads and the SetIterationTime call.
        const double cpuBefore = threadCpuSeconds();
        const auto before = std::chrono::steady_clock::now();
        // Ids rise by one with each present, starting at 1.
        TeskTest::requireVkSuccess(swapchain_->present(image, ++presentId_), "present");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
        // Manual timing takes its seconds from this call, so each iteration has to make it exactly
        // once.
        state.SetIterationTime(took.count());
        cpuSeconds_ += threadCpuSeconds() - cpuBefore;
    }

    // A sum over all presents so far; presentFrames turns it into a mean.
    double cpuSeconds() const { return cpuSeconds_; }

private:
    void createInstance() {
        // The list holds a whole dependency chain: acquiring a DRM display needs direct mode,
        // which needs the display extension, which needs the surface extension.
        const std::vector<const char*> extensions = {
            VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_DISPLAY_EXTENSION_NAME,
            VK_EXT_DIRECT_MODE_DISPLAY_EXTENSION_NAME, VK_EXT_ACQUIRE_DRM_DISPLAY_EXTENSION_NAME};
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        application.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &application;
        info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
        info.ppEnabledExtensionNames = extensions.data();
        TeskTest::requireVkSuccess(vkCreateInstance(&info, nullptr, &instance_),
                                   "vkCreateInstance");
    }

    void createSurface() {
        // Goes in as the capacity of the output, so at most one device is written to gpu.
        uint32_t count = 1;
        VkPhysicalDevice gpu = VK_NULL_HANDLE;
        vkEnumeratePhysicalDevices(instance_, &count, &gpu);
        const int card = cards_.open("card0");
        VkDisplayKHR display = VK_NULL_HANDLE;
        TeskTest::requireVkSuccess(
            instanceFunction<PFN_vkGetDrmDisplayEXT>(instance_, "vkGetDrmDisplayEXT")(
                gpu, card, connector, &display),
            "vkGetDrmDisplayEXT");
        // The display is acquired before a surface is made on it, through the same card descriptor
        // that found it.
        TeskTest::requireVkSuccess(instanceFunction<PFN_vkAcquireDrmDisplayEXT>(
                                       instance_, "vkAcquireDrmDisplayEXT")(gpu, card, display),
                                   "vkAcquireDrmDisplayEXT");
        VkDisplayModePropertiesKHR mode{};
        // Set again because the enumeration above overwrote count with its own result.
        count = 1;
        vkGetDisplayModePropertiesKHR(gpu, display, &count, &mode);
        // Zero initialisation also selects plane 0 and stack index 0. With the opaque alpha mode
        // below, globalAlpha has no effect.
        VkDisplaySurfaceCreateInfoKHR info{};
        info.sType = VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR;
        info.displayMode = mode.displayMode;
        info.transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
        info.globalAlpha = 1.0f;
        info.alphaMode = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
        info.imageExtent = frameSize;
        TeskTest::requireVkSuccess(
            vkCreateDisplayPlaneSurfaceKHR(instance_, &info, nullptr, &surface_),
            "vkCreateDisplayPlaneSurfaceKHR");
    }

    // Declaration order matters: environment_ reads cards_ while it is built, and both outlive the
    // instance, which the destructor's body destroys.
    Scanout scanout_;
    TeskTest::EmulatedCards cards_;
    TeskTest::VulkanLayerEnvironment environment_;
    VkInstance instance_ = VK_NULL_HANDLE;
    VkSurfaceKHR surface_ = VK_NULL_HANDLE;
    std::unique_ptr<TeskTest::VulkanTestDevice> device_;
    std::unique_ptr<TeskTest::VulkanTestSwapchain> swapchain_;
    std::unique_ptr<TeskTest::VulkanTestFrameSlots> frames_;
    uint64_t presentId_ = 0;
    double cpuSeconds_ = 0;
};

// Each run gets its own client, whose setup stays outside the manual time. The colour steps before
// use, so the first frames are 0xff010203 and 0xff020406 and neighbours differ.
void presentFrames(benchmark::State& state, DisplayClient::Scanout scanout) {
    DisplayClient client(scanout);
    uint32_t colour = 0xff000000u;
    for (auto _ : state)
        client.presentFrame(state, colour += 0x010203u);
    // Mean per present in milliseconds: 0.5 s of CPU over 1000 iterations gives 0.5.
    state.counters["cpu_ms"] =
        benchmark::Counter(client.cpuSeconds() * 1e3 / static_cast<double>(state.iterations()));
}

void BM_PresentWritingPicture(benchmark::State& state) {
    presentFrames(state, DisplayClient::Scanout::Picture);
}
// Without manual time the figure would also cover the clear and the queue wait.
BENCHMARK(BM_PresentWritingPicture)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PresentWritingState(benchmark::State& state) {
    presentFrames(state, DisplayClient::Scanout::StateOnly);
}
BENCHMARK(BM_PresentWritingState)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline: what the StateOnly run takes beyond this is the cost of the scanout files.
void BM_PresentWithoutScanout(benchmark::State& state) {
    presentFrames(state, DisplayClient::Scanout::None);
}
BENCHMARK(BM_PresentWithoutScanout)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
