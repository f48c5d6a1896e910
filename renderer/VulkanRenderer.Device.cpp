/*
 * Chooses the GPU and creates the logical device with a single queue on it. A successful selection
 * stores both the device handle and its UUID, and that UUID then decides later selections, so
 * recovery stays on the same GPU. Selection has to come before device creation, which reads the
 * chosen handle and the surface from the window backend. Selection explains a refusal in
 * selection_error, while device creation reports only true or false.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/VkStructure.h"
#include "renderer/VulkanDeviceSelection.h"

#include <iostream>

// The choice of GPU and the logical device.
namespace Vorel {

// Looks for the GPU from the most direct source to the least: the preselected handle, the device
// already in use, then the remembered UUID. Only the last needs an enumeration, done without a
// surface. Null means that none of them led to a device.
VkPhysicalDevice VulkanRenderer::raw_output_gpu() const {
    if (preselected_device)
        return preselected_device;
    if (window_backend->physicalDevice)
        return window_backend->physicalDevice;
    if (!selected_device_uuid)
        return VK_NULL_HANDLE;
    const auto candidates = enumerateVulkanDeviceCandidates(
        window_backend->instance, VK_NULL_HANDLE, particle_config.capacity, VK_NULL_HANDLE, true);
    const auto* candidate = findVulkanDeviceCandidateByUuid(candidates, *selected_device_uuid);
    // The candidate points into the local list, so the handle is copied out before the list goes
    // away.
    return candidate ? candidate->physicalDevice : VK_NULL_HANDLE;
}

void VulkanRenderer::log_selection(const std::vector<VulkanDeviceCandidate>& candidates,
                                   const VulkanDeviceCandidate* selected) const {
    const char* policy = recovering ? "recovery-uuid" : selection_policy.c_str();
    logVulkanDeviceCandidates(candidates, policy, selected);
}

// On success the window backend holds the device and its surface formats, and the UUID is
// remembered. On refusal the backend's device is left as it was. A candidate that was found but is
// unsuitable is refused too, with no second choice tried.
bool VulkanRenderer::select_physical_device() {
    selection_error.clear();
    VkPhysicalDevice outputGpu = VK_NULL_HANDLE;
    // Settled before the enumeration, which takes this GPU as an argument. Without raw output it
    // stays null.
    if (raw_output) {
        outputGpu = raw_output_gpu();
        if (!outputGpu) {
            selection_error = "Raw output GPU is unavailable";
            return false;
        }
    }
    const auto candidates =
        enumerateVulkanDeviceCandidates(window_backend->instance, window_backend->surface,
                                        particle_config.capacity, outputGpu, false,
                                        &window_backend->surfaceFormats);
    const VulkanDeviceCandidate* chosen = nullptr;
    // The UUID outranks a preselected handle. Handles belong to one instance and mean nothing
    // after it is recreated, while the UUID still names the same GPU.
    if (selected_device_uuid) {
        chosen = findVulkanDeviceCandidateByUuid(candidates, *selected_device_uuid);
        if (!chosen) {
            logVulkanDeviceCandidates(candidates, "recovery-uuid", nullptr);
            std::cerr << "Previously selected Vulkan device is no longer available; refusing to "
                         "switch GPUs\n";
            selection_error = "previously selected Vulkan device UUID is no longer available; "
                              "recovery will not switch GPUs";
            return false;
        }
    } else if (preselected_device) {
        // A preselected handle that is not in the list leaves chosen null, which ends in the
        // refusal below and not in a preferred candidate.
        for (const auto& candidate : candidates) {
            if (candidate.physicalDevice == preselected_device) {
                chosen = &candidate;
                break;
            }
        }
    } else {
        chosen = preferredVulkanDeviceCandidate(candidates);
    }
    // Checked here for all three ways of choosing, since a match by UUID or handle says nothing
    // about suitability.
    if (chosen && chosen->suitable) {
        window_backend->physicalDevice = chosen->physicalDevice;
        // The formats were already read during the enumeration. They are stored under the pair of
        // device and surface, because a different surface can offer different formats.
        window_backend->surfaceFormats.remember(chosen->physicalDevice, window_backend->surface,
                                                chosen->surfaceFormats);
        selected_device_uuid = chosen->deviceUuid();
        // The preselection is used up by its first success; from then on the UUID just stored
        // makes the choice.
        preselected_device = VK_NULL_HANDLE;
        log_selection(candidates, chosen);
        return true;
    }
    // From here chosen tells the two failures apart: set means the device was found but refused,
    // null means that nothing matched.
    logVulkanDeviceCandidates(candidates, selection_policy.c_str(), chosen);
    std::cerr << "Failed to find a suitable GPU!\n";
    // The vulkan debug channel lists each device with the reasons it was refused.
    selection_error = chosen ? "selected Vulkan device is unsuitable (--verbose vulkan says why)"
                             : "no suitable Vulkan device is available (--verbose vulkan says why)";
    return false;
}

bool VulkanRenderer::check_device_extension_support(VkPhysicalDevice device) const {
    std::uint32_t count = 0;
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> extensions(count);
    vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data());
    // The second call writes back how many entries it filled. Cutting the list to that number
    // keeps blank entries out of the check.
    extensions.resize(count);
    return hasRequiredDeviceExtensions(extensions);
}

bool VulkanRenderer::is_device_suitable(VkPhysicalDevice device) const {
    // The same judgement as the candidates, without presentation.
    VkInstance instance = window_backend->instance;
    // The range-for keeps the returned list alive until the loop ends. A device that is not in the
    // list counts as unsuitable.
    for (auto& candidate : enumerateVulkanDeviceCandidates(
             instance, VK_NULL_HANDLE, particle_config.capacity, device, true)) {
        if (candidate.physicalDevice == device)
            return candidate.suitable;
    }
    return false;
}

// Needs the physical device and the surface already set in the backend. On success the backend
// owns the device and holds its queue, the family index, the indirect draw flag and the present
// wait function.
bool VulkanRenderer::create_logical_device() {
    VulkanWindowBackend& backend = *window_backend;
    std::uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(backend.physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(backend.physicalDevice, &familyCount, families.data());
    std::optional<std::uint32_t> chosenFamily;
    // One family has to do graphics, compute and presentation, so all work goes to one queue and
    // resources never change owner between families.
    constexpr VkQueueFlags wanted = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;
    for (std::uint32_t i = 0; i < familyCount && !chosenFamily; ++i) {
        VkBool32 presents = VK_FALSE;
        // The tests run from left to right, so the surface is asked only about families that have
        // both flags and at least one queue. If family 0 only transfers and family 1 passes
        // everything, the loop stops with 1. The optional is needed because 0 is itself a valid
        // index.
        if ((families[i].queueFlags & wanted) == wanted && families[i].queueCount != 0 &&
            vkGetPhysicalDeviceSurfaceSupportKHR(backend.physicalDevice, i, backend.surface,
                                                 &presents) == VK_SUCCESS &&
            presents)
            chosenFamily = i;
    }
    if (!chosenFamily)
        return false;

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = *chosenFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    auto vulkan12 = vkStructure<VkPhysicalDeviceVulkan12Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES);
    auto vulkan13 = vkStructure<VkPhysicalDeviceVulkan13Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    auto presentId = vkStructure<VkPhysicalDevicePresentIdFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    auto presentWait = vkStructure<VkPhysicalDevicePresentWaitFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    // These features are requested without asking first. If the device lacks one of them,
    // vkCreateDevice fails and so does this method.
    vulkan12.timelineSemaphore = VK_TRUE;
    vulkan13.synchronization2 = VK_TRUE;
    presentId.presentId = VK_TRUE;
    presentWait.presentWait = VK_TRUE;
    // Links the four structures into one chain that starts at vulkan12. They are locals linked by
    // address, so they must stay in scope until vkCreateDevice returns. The core features travel
    // separately through pEnabledFeatures, which Vulkan allows only while the chain holds no
    // VkPhysicalDeviceFeatures2.
    vulkan12.pNext = &vulkan13;
    vulkan13.pNext = &presentId;
    presentId.pNext = &presentWait;
    // Runs of draws go to the GPU as one indirect call where the device can.
    VkPhysicalDeviceFeatures offered{};
    vkGetPhysicalDeviceFeatures(backend.physicalDevice, &offered);
    VkPhysicalDeviceFeatures core{};
    // Both features are turned on together or not at all: with multiDrawIndirect but no
    // drawIndirectFirstInstance, both stay off. The recorder learns the outcome through the
    // backend flag set below.
    core.multiDrawIndirect = offered.multiDrawIndirect && offered.drawIndirectFirstInstance;
    core.drawIndirectFirstInstance = core.multiDrawIndirect;

    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &vulkan12;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    info.enabledExtensionCount = static_cast<std::uint32_t>(requiredDeviceExtensions.size());
    info.ppEnabledExtensionNames = requiredDeviceExtensions.data();
    info.pEnabledFeatures = &core;
    VkDevice device = VK_NULL_HANDLE;
    if (vkCreateDevice(backend.physicalDevice, &info, nullptr, &device) != VK_SUCCESS) {
        std::cerr << "Failed to create logical device!\n";
        return false;
    }
    // Handed over before anything else can fail, so destroyDevice below has a device to release.
    backend.adoptDevice(device);
    vkGetDeviceQueue(device, *chosenFamily, 0, &backend.queue);
    backend.queueFamilyIndex = *chosenFamily;
    backend.multiDrawIndirect = core.multiDrawIndirect == VK_TRUE;
    // An extension function is fetched from the device itself, and the result is null when the
    // device does not provide it. Waiting for presentation is required here, so null gives up the
    // new device.
    backend.waitForPresent = reinterpret_cast<PFN_vkWaitForPresentKHR>(
        vkGetDeviceProcAddr(device, "vkWaitForPresentKHR"));
    if (!backend.waitForPresent) {
        // Keep the GPU choice; only the device goes.
        const VkPhysicalDevice physicalDevice = backend.physicalDevice;
        backend.destroyDevice();
        backend.physicalDevice = physicalDevice;
        return false;
    }
    return true;
}

} // namespace Vorel
