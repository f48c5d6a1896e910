/*
 * Answers lookups of Vulkan commands by name, giving out the layer's own functions in place of
 * those of the next layer. The loader first negotiates an interface version and receives the two
 * lookup functions; from then on each lookup settles a few special names itself, then finds the
 * state of the instance or device in LayerRegistry, asks the next layer, and searches the tables
 * of intercepted commands. Neither table is written after its construction. The plain C functions
 * at the end only read counters and the resource ledger, for tests and benchmarks in the same
 * process.
 */
#include "app/CApiGuard.h"
#include "tools/vulkan-layer/FaultCounters.h"
#include "tools/vulkan-layer/FaultEntryPoint.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerRegistry.h"

#include <vulkan/vk_layer.h>

#include <array>
#include <string_view>

namespace TeskVulkanLayer {
namespace {

// One row of a lookup table. The function is held under Vulkan's generic pointer type, so a caller
// has to cast it back to the command's real signature before calling it.
struct Intercept {
    std::string_view name;
    PFN_vkVoidFunction function;
};

// The cast accepts a function of any signature, so the compiler does not notice a name paired with
// the wrong function; check each new row against the command's Vulkan prototype.
#define TESK_INTERCEPT(name, function)                                                             \
    Intercept {                                                                                    \
        name, reinterpret_cast<PFN_vkVoidFunction>(&function)                                      \
    }

// Commands reached through an instance or a physical device. Names are matched exactly, so an
// alias needs a row of its own: vkGetPhysicalDeviceFeatures2 and its KHR form both lead to
// GetPhysicalDeviceFeatures2. vkCreateInstance has no row because GetInstanceProcAddr answers it
// before the tables are searched. The array takes its size from the rows, so adding one needs no
// count.
const std::array instanceIntercepts{
    TESK_INTERCEPT("vkDestroyInstance", DestroyInstance),
    TESK_INTERCEPT("vkEnumeratePhysicalDevices", EnumeratePhysicalDevices),
    TESK_INTERCEPT("vkEnumeratePhysicalDeviceGroups", EnumeratePhysicalDeviceGroups),
    TESK_INTERCEPT("vkEnumeratePhysicalDeviceGroupsKHR", EnumeratePhysicalDeviceGroups),
    TESK_INTERCEPT("vkEnumerateDeviceExtensionProperties", EnumerateDeviceExtensionProperties),
    TESK_INTERCEPT("vkGetPhysicalDeviceFeatures2", GetPhysicalDeviceFeatures2),
    TESK_INTERCEPT("vkGetPhysicalDeviceFeatures2KHR", GetPhysicalDeviceFeatures2),
    TESK_INTERCEPT("vkGetPhysicalDeviceProperties2", GetPhysicalDeviceProperties2),
    TESK_INTERCEPT("vkGetPhysicalDeviceProperties2KHR", GetPhysicalDeviceProperties2),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfaceSupportKHR", GetPhysicalDeviceSurfaceSupportKHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfaceCapabilitiesKHR",
                   GetPhysicalDeviceSurfaceCapabilitiesKHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfaceCapabilities2KHR",
                   GetPhysicalDeviceSurfaceCapabilities2KHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfaceFormatsKHR", GetPhysicalDeviceSurfaceFormatsKHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfaceFormats2KHR", GetPhysicalDeviceSurfaceFormats2KHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceSurfacePresentModesKHR",
                   GetPhysicalDeviceSurfacePresentModesKHR),
    TESK_INTERCEPT("vkCreateDevice", CreateDevice),
    TESK_INTERCEPT("vkGetDrmDisplayEXT", GetDrmDisplayEXT),
    TESK_INTERCEPT("vkAcquireDrmDisplayEXT", AcquireDrmDisplayEXT),
    TESK_INTERCEPT("vkReleaseDisplayEXT", ReleaseDisplayEXT),
    TESK_INTERCEPT("vkGetPhysicalDeviceDisplayPropertiesKHR",
                   GetPhysicalDeviceDisplayPropertiesKHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceDisplayProperties2KHR",
                   GetPhysicalDeviceDisplayProperties2KHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceDisplayPlanePropertiesKHR",
                   GetPhysicalDeviceDisplayPlanePropertiesKHR),
    TESK_INTERCEPT("vkGetPhysicalDeviceDisplayPlaneProperties2KHR",
                   GetPhysicalDeviceDisplayPlaneProperties2KHR),
    TESK_INTERCEPT("vkGetDisplayPlaneSupportedDisplaysKHR", GetDisplayPlaneSupportedDisplaysKHR),
    TESK_INTERCEPT("vkGetDisplayModePropertiesKHR", GetDisplayModePropertiesKHR),
    TESK_INTERCEPT("vkGetDisplayModeProperties2KHR", GetDisplayModeProperties2KHR),
    TESK_INTERCEPT("vkGetDisplayPlaneCapabilitiesKHR", GetDisplayPlaneCapabilitiesKHR),
    TESK_INTERCEPT("vkGetDisplayPlaneCapabilities2KHR", GetDisplayPlaneCapabilities2KHR),
    TESK_INTERCEPT("vkCreateDisplayModeKHR", CreateDisplayModeKHR),
    TESK_INTERCEPT("vkCreateDisplayPlaneSurfaceKHR", CreateDisplayPlaneSurfaceKHR),
    TESK_INTERCEPT("vkDestroySurfaceKHR", DestroySurfaceKHR),
};

// Commands reached through a device, a queue or a command buffer. Both lookup paths search this
// table, while the instance table serves vkGetInstanceProcAddr alone, so a device command listed
// there would slip past the layer when an application asks vkGetDeviceProcAddr for it.
const std::array deviceIntercepts{
    TESK_INTERCEPT("vkDestroyDevice", DestroyDevice),
    TESK_INTERCEPT("vkGetDeviceQueue", GetDeviceQueue),
    TESK_INTERCEPT("vkGetDeviceQueue2", GetDeviceQueue2),
    TESK_INTERCEPT("vkQueueSubmit", QueueSubmit),
    TESK_INTERCEPT("vkQueueSubmit2", QueueSubmit2),
    TESK_INTERCEPT("vkQueueSubmit2KHR", QueueSubmit2),
    TESK_INTERCEPT("vkWaitForFences", WaitForFences),
    TESK_INTERCEPT("vkResetFences", ResetFences),
    TESK_INTERCEPT("vkEndCommandBuffer", EndCommandBuffer),
    TESK_INTERCEPT("vkFreeCommandBuffers", FreeCommandBuffers),
    TESK_INTERCEPT("vkWaitSemaphores", WaitSemaphores),
    TESK_INTERCEPT("vkWaitSemaphoresKHR", WaitSemaphores),
    TESK_INTERCEPT("vkGetSemaphoreCounterValue", GetSemaphoreCounterValue),
    TESK_INTERCEPT("vkGetSemaphoreCounterValueKHR", GetSemaphoreCounterValue),
    TESK_INTERCEPT("vkCreateSwapchainKHR", CreateSwapchainKHR),
    TESK_INTERCEPT("vkDestroySwapchainKHR", DestroySwapchainKHR),
    TESK_INTERCEPT("vkGetSwapchainImagesKHR", GetSwapchainImagesKHR),
    TESK_INTERCEPT("vkAcquireNextImageKHR", AcquireNextImageKHR),
    TESK_INTERCEPT("vkAcquireNextImage2KHR", AcquireNextImage2KHR),
    TESK_INTERCEPT("vkQueuePresentKHR", QueuePresentKHR),
    TESK_INTERCEPT("vkCreateImageView", CreateImageView),
    TESK_INTERCEPT("vkCreateImage", CreateImage),
    TESK_INTERCEPT("vkAllocateMemory", AllocateMemory),
    TESK_INTERCEPT("vkCreateRenderPass", CreateRenderPass),
    TESK_INTERCEPT("vkCreateGraphicsPipelines", CreateGraphicsPipelines),
    TESK_INTERCEPT("vkCreateFramebuffer", CreateFramebuffer),
    TESK_INTERCEPT("vkCreateSemaphore", CreateSemaphore),
    TESK_INTERCEPT("vkCreateFence", CreateFence),
    TESK_INTERCEPT("vkCreateCommandPool", CreateCommandPool),
    TESK_INTERCEPT("vkAllocateCommandBuffers", AllocateCommandBuffers),
    TESK_INTERCEPT("vkCreateBuffer", CreateBuffer),
    TESK_INTERCEPT("vkBindBufferMemory", BindBufferMemory),
    TESK_INTERCEPT("vkDestroyBuffer", DestroyBuffer),
    TESK_INTERCEPT("vkFreeMemory", FreeMemory),
    TESK_INTERCEPT("vkCreateShaderModule", CreateShaderModule),
    TESK_INTERCEPT("vkCreateDescriptorSetLayout", CreateDescriptorSetLayout),
    TESK_INTERCEPT("vkCreatePipelineLayout", CreatePipelineLayout),
};

#undef TESK_INTERCEPT

// Has no row in deviceIntercepts, because a row counts only when the next layer has the command
// too, and this one is offered on the word of the device's state alone.
constexpr std::string_view waitForPresentName = "vkWaitForPresentKHR";

// Compares the text of the names one row after another and takes the first match. Null means that
// the layer does not intercept the command, which callers must tell apart from a command that is
// unavailable.
template <class Table>
PFN_vkVoidFunction findIntercept(const Table& table, std::string_view name) {
    for (const auto& intercept : table) {
        if (intercept.name == name)
            return intercept.function;
    }
    return nullptr;
}

// Ours where we intercept a command the next layer offers, else the next
// layer's own.
PFN_vkVoidFunction chooseInstanceProc(VkInstance instance, const char* name) {
    // Without state there is no next layer to ask, so a null or unknown instance gets null for
    // every name that reaches this point.
    const auto state = LayerRegistry::get().instances.find(instance);
    if (!state)
        return nullptr;
    // Asked even for commands the layer intercepts, since the answer also tells whether the
    // command exists further down.
    const PFN_vkVoidFunction below = state->next().getInstanceProcAddr(instance, name);
    // Vulkan lets an application fetch device commands through the instance as well.
    // vkQueueSubmit, for example, is missing from the first table and found in the second.
    PFN_vkVoidFunction ours = findIntercept(instanceIntercepts, name);
    if (!ours)
        ours = findIntercept(deviceIntercepts, name);
    // With vkGetDrmDisplayEXT in the table but null from below, the answer is null, so an
    // application is not led to a command that nothing underneath can carry out. A name in neither
    // table gets the next layer's pointer unchanged.
    return ours && below ? ours : below;
}

// Works like chooseInstanceProc but leaves out the instance table: vkCreateDevice, which is listed
// only there, gets whatever the next layer answers for a device lookup.
PFN_vkVoidFunction chooseDeviceProc(VkDevice device, const char* name) {
    const auto state = LayerRegistry::get().devices.find(device);
    if (!state)
        return nullptr;
    const PFN_vkVoidFunction below = state->next().getDeviceProcAddr(device, name);
    const PFN_vkVoidFunction ours = findIntercept(deviceIntercepts, name);
    return ours && below ? ours : below;
}

PFN_vkVoidFunction ownWaitForPresent() {
    return reinterpret_cast<PFN_vkVoidFunction>(&WaitForPresentKHR);
}

} // namespace

// The special names are settled before the registry is consulted, so their answers do not depend
// on the instance, which may be null. Everything else goes through chooseInstanceProc and needs an
// instance the registry knows.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetInstanceProcAddr(VkInstance instance,
                                                             const char* name) {
    return Tesk::guardCApi(PFN_vkVoidFunction{nullptr}, [&]() -> PFN_vkVoidFunction {
        const std::string_view wanted = name;
        // Returning the layer's own lookup function keeps later lookups coming through this layer;
        // the next layer's function would bypass the tables from then on. The same holds for
        // vkGetDeviceProcAddr below.
        if (wanted == "vkGetInstanceProcAddr")
            return reinterpret_cast<PFN_vkVoidFunction>(&GetInstanceProcAddr);
        if (wanted == "vkGetDeviceProcAddr")
            return reinterpret_cast<PFN_vkVoidFunction>(&GetDeviceProcAddr);
        // An application asks for this command with a null instance, before any instance exists,
        // so it cannot wait for the registry lookup.
        if (wanted == "vkCreateInstance")
            return reinterpret_cast<PFN_vkVoidFunction>(&CreateInstance);
        // Whether a device gets present wait is settled by vkGetDeviceProcAddr.
        if (wanted == waitForPresentName)
            return ownWaitForPresent();
        return chooseInstanceProc(instance, name);
    });
}

// Pointers handed out here are called directly by the application for this device, so a command
// that is not intercepted at this point does not pass through the layer again.
VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL GetDeviceProcAddr(VkDevice device, const char* name) {
    return Tesk::guardCApi(PFN_vkVoidFunction{nullptr}, [&]() -> PFN_vkVoidFunction {
        const std::string_view wanted = name;
        if (wanted == "vkGetDeviceProcAddr")
            return reinterpret_cast<PFN_vkVoidFunction>(&GetDeviceProcAddr);
        if (wanted == waitForPresentName) {
            // The next layer is not asked. An unknown device, or one whose state does not offer
            // present wait, gets null even though vkGetInstanceProcAddr returns a pointer for the
            // same name.
            const auto state = LayerRegistry::get().devices.find(device);
            return state && state->offersPresentWait() ? ownWaitForPresent() : nullptr;
        }
        return chooseDeviceProc(device, name);
    });
}

} // namespace TeskVulkanLayer

extern "C" {

// The version field works both ways: it arrives with the newest interface the loader supports and
// leaves with the one the layer will use. A loader offering 1 is refused, and one offering 5 gets
// 2 back.
VK_LAYER_EXPORT VKAPI_ATTR VkResult VKAPI_CALL
vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* version) {
    // Interface 2: the loader takes our get-proc-addr functions from here.
    constexpr uint32_t interfaceVersion = 2;
    // The order of the tests matters: the pointer is checked before it is read, and the structure
    // type before the version is relied on. Nothing is written on failure.
    if (!version || version->sType != LAYER_NEGOTIATE_INTERFACE_STRUCT ||
        version->loaderLayerInterfaceVersion < interfaceVersion)
        return VK_ERROR_INITIALIZATION_FAILED;
    version->loaderLayerInterfaceVersion = interfaceVersion;
    version->pfnGetInstanceProcAddr = &TeskVulkanLayer::GetInstanceProcAddr;
    version->pfnGetDeviceProcAddr = &TeskVulkanLayer::GetDeviceProcAddr;
    // Null tells the loader that the layer has no separate lookup for physical-device commands;
    // those it intercepts are found through GetInstanceProcAddr.
    version->pfnGetPhysicalDeviceProcAddr = nullptr;
    return VK_SUCCESS;
}

// Exported under the standard name and forwarded to the same function that negotiation hands out,
// so both routes give the same answers.
VK_LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance,
                                                                               const char* name) {
    return TeskVulkanLayer::GetInstanceProcAddr(instance, name);
}

VK_LAYER_EXPORT VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetDeviceProcAddr(VkDevice device,
                                                                             const char* name) {
    return TeskVulkanLayer::GetDeviceProcAddr(device, name);
}

// For tests in the same process: how often the entry point (a name the
// fault directives take) was called through this copy; 0 for another name.
VK_LAYER_EXPORT uint64_t teskVulkanLayerCalls(const char* entryPoint) {
    return Tesk::guardCApi(uint64_t{0}, [&]() -> uint64_t {
        // A null name is turned into the same empty result as an unknown one, so both end as 0
        // without a null reaching the name lookup.
        const auto known =
            entryPoint ? TeskVulkanLayer::faultEntryPointFromName(entryPoint) : std::nullopt;
        return known ? TeskVulkanLayer::FaultCounters::processCalls(*known) : 0;
    });
}

// Direct-display calls on a descriptor that was not open (README.md); a
// test fails when there are any.
VK_LAYER_EXPORT uint64_t teskVulkanLayerClosedDescriptorCalls() {
    // Relaxed order is enough because the value is only a count; a reader must not conclude from
    // it that other memory written by the counting thread is visible.
    return TeskVulkanLayer::LayerRegistry::get().closedDescriptorCalls.load(
        std::memory_order_relaxed);
}

// Calls of the creation entry points so far (README.md); a benchmark finds
// it with dlsym in the loaded layer.
VK_LAYER_EXPORT uint64_t teskVulkanLayerCreationCalls() {
    return TeskVulkanLayer::LayerRegistry::get().creationCalls.load(std::memory_order_relaxed);
}

// Bytes of the device memory allocations that exist (README.md).
VK_LAYER_EXPORT uint64_t teskVulkanLayerLiveMemoryBytes() {
    return Tesk::guardCApi(uint64_t{0}, [] {
        return TeskVulkanLayer::LayerRegistry::get().resources.liveMemoryBytes();
    });
}

// The buffers that exist, in no order: up to `capacity` of them go to
// `buffers`; the answer is how many exist.
VK_LAYER_EXPORT uint64_t teskVulkanLayerLiveBuffers(TeskVulkanLayerLiveBuffer* buffers,
                                                    uint64_t capacity) {
    return Tesk::guardCApi(uint64_t{0}, [&]() -> uint64_t {
        // The entries and the returned count come from this one result, so they agree with each
        // other even if buffers are created or destroyed meanwhile.
        const auto live = TeskVulkanLayer::LayerRegistry::get().resources.liveBuffers();
        // Null `buffers` asks for the count only. With 5 live buffers and a capacity of 3, three
        // entries are written and 5 is returned, which tells the caller that its array was too
        // small.
        for (uint64_t i = 0; buffers && i < capacity && i < live.size(); ++i)
            buffers[i] = live[i];
        return live.size();
    });
}

} // extern "C"
