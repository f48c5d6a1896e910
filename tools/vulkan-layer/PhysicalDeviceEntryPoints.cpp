/*
 * Answers an application's questions about a physical device's extensions, features and
 * properties, mixing what the layers below report with what this layer emulates, hides or
 * overrides. Each entry point finds the instance's state through the physical device, and edits
 * come after any call down, so that the lower answer cannot overwrite them.
 */
#include "tools/vulkan-layer/ArrayOutput.h"
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerIdentity.h"
#include "tools/vulkan-layer/PNextChain.h"

#include <algorithm>
#include <cstring>

namespace TeskVulkanLayer {
namespace {

void dropHidden(const InstanceState& instance, std::vector<VkExtensionProperties>& extensions) {
    std::erase_if(extensions, [&instance](const VkExtensionProperties& extension) {
        return instance.hidesExtension(extension.extensionName);
    });
}

// Vulkan can report the device UUID in either of two structures, and an application may chain one,
// both or neither. Both are rewritten so that they agree; an absent one is skipped.
void rewriteUuid(const std::array<uint8_t, 16>& uuid, void* chain) {
    if (auto* id = findInChain<VkPhysicalDeviceIDProperties>(
            chain, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES))
        std::copy(uuid.begin(), uuid.end(), id->deviceUUID);
    if (auto* vulkan11 = findInChain<VkPhysicalDeviceVulkan11Properties>(
            chain, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_PROPERTIES))
        std::copy(uuid.begin(), uuid.end(), vulkan11->deviceUUID);
}

} // namespace

VKAPI_ATTR VkResult VKAPI_CALL
EnumerateDeviceExtensionProperties(VkPhysicalDevice physicalDevice, const char* layerName,
                                   uint32_t* count, VkExtensionProperties* properties) {
    return guarded([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        const bool askingThisLayer = layerName && std::strcmp(layerName, thisLayerName()) == 0;
        // A question about some other layer's extensions passes down untouched, with nothing added
        // or hidden.
        if (layerName && !askingThisLayer)
            return instance->next().enumerateDeviceExtensionProperties(physicalDevice, layerName,
                                                                       count, properties);
        std::vector<VkExtensionProperties> extensions;
        // Asked by its own name, the layer lists only what it emulates; with a null name, the
        // extensions from below come first.
        if (!askingThisLayer) {
            const VkResult below = instance->extensionsBelow(physicalDevice, extensions);
            if (below != VK_SUCCESS)
                return below;
        }
        const auto added = instance->emulatedExtensions(physicalDevice).properties();
        extensions.insert(extensions.end(), added.begin(), added.end());
        // Runs after the merge, so a hidden extension disappears whether it came from below or
        // from emulation.
        dropHidden(*instance, extensions);
        return writeArray(extensions, count, properties);
    });
}

VKAPI_ATTR void VKAPI_CALL GetPhysicalDeviceFeatures2(VkPhysicalDevice physicalDevice,
                                                      VkPhysicalDeviceFeatures2* features) {
    Tesk::guardCApi([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        const EmulatedExtensions emulated = instance->emulatedExtensions(physicalDevice);
        {
            const auto types = emulated.featureTypes();
            // The inner scope ends the detachment before reportFeatures runs; without it, the
            // emulated structures would still be missing from the chain that reportFeatures is
            // given to fill.
            const PNextChainDetach detached(&features->pNext, types);
            instance->next().getPhysicalDeviceFeatures2(physicalDevice, features);
        }
        emulated.reportFeatures(features);
        // Comes last so that hiding wins over a feature that emulation has just reported.
        instance->hiddenFeatures().clear(features);
    });
}

VKAPI_ATTR void VKAPI_CALL GetPhysicalDeviceProperties2(VkPhysicalDevice physicalDevice,
                                                        VkPhysicalDeviceProperties2* properties) {
    Tesk::guardCApi([&] {
        const auto instance = LayerRegistry::get().physicalDevices.require(physicalDevice);
        instance->next().getPhysicalDeviceProperties2(physicalDevice, properties);
        if (const auto uuid = instance->uuidOverride(physicalDevice))
            rewriteUuid(*uuid, properties);
    });
}

} // namespace TeskVulkanLayer
