/*
 * Decides which of two present extensions must be supplied on top of what lies below, and
 * describes them to the rest of the layer. missingFrom turns an extension list into two flags, and
 * the other methods read nothing but those flags. An extension already offered below therefore
 * adds no name, no feature type and no feature report here.
 */
#include "tools/vulkan-layer/EmulatedExtensions.h"

#include "tools/vulkan-layer/PNextChain.h"

#include <algorithm>
#include <cstring>

namespace TeskVulkanLayer {
namespace {

bool listed(std::span<const VkExtensionProperties> extensions, std::string_view name) {
    // The string_view makes this compare text; two char pointers would compare addresses.
    return std::any_of(extensions.begin(), extensions.end(),
                       [name](const VkExtensionProperties& e) { return e.extensionName == name; });
}

VkExtensionProperties extensionProperties(const char* name, uint32_t specVersion) {
    VkExtensionProperties properties{};
    // Copying one byte less than the array holds leaves the last zero from the initialisation in
    // place, so the name is always terminated.
    std::strncpy(properties.extensionName, name, sizeof properties.extensionName - 1);
    properties.specVersion = specVersion;
    return properties;
}

} // namespace

EmulatedExtensions EmulatedExtensions::missingFrom(std::span<const VkExtensionProperties> below) {
    // The order follows the struct's fields, presentId then presentWait. If only VK_KHR_present_id
    // is listed below, the result is {false, true}.
    return {!listed(below, VK_KHR_PRESENT_ID_EXTENSION_NAME),
            !listed(below, VK_KHR_PRESENT_WAIT_EXTENSION_NAME)};
}

bool EmulatedExtensions::provides(std::string_view extensionName) const {
    return (presentId && extensionName == VK_KHR_PRESENT_ID_EXTENSION_NAME) ||
           (presentWait && extensionName == VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
}

std::vector<VkExtensionProperties> EmulatedExtensions::properties() const {
    std::vector<VkExtensionProperties> added;
    if (presentId)
        added.push_back(
            extensionProperties(VK_KHR_PRESENT_ID_EXTENSION_NAME, VK_KHR_PRESENT_ID_SPEC_VERSION));
    if (presentWait)
        added.push_back(extensionProperties(VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
                                            VK_KHR_PRESENT_WAIT_SPEC_VERSION));
    return added;
}

std::vector<VkStructureType> EmulatedExtensions::featureTypes() const {
    std::vector<VkStructureType> types;
    if (presentId)
        types.push_back(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    if (presentWait)
        types.push_back(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    return types;
}

// Only ever sets a feature to true. A structure absent from the chain is skipped, and one whose
// extension is not provided here keeps the value it already has.
void EmulatedExtensions::reportFeatures(void* chain) const {
    auto* id = findInChain<VkPhysicalDevicePresentIdFeaturesKHR>(
        chain, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR);
    if (presentId && id)
        id->presentId = VK_TRUE;
    auto* wait = findInChain<VkPhysicalDevicePresentWaitFeaturesKHR>(
        chain, VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR);
    if (presentWait && wait)
        wait->presentWait = VK_TRUE;
}

} // namespace TeskVulkanLayer
