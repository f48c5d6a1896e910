/*
 * Switches off or detects chosen device features in a Vulkan pNext chain. A table lists, for each
 * feature name, the structures that carry its flag and the byte offset of the flag. forEachField
 * walks the chain and pairs its nodes with that table; clear uses it to write VK_FALSE into each
 * flag found, and requested uses it to name a feature that is switched on. Names have to pass
 * isKnown first, because the walk relies on each lookup succeeding.
 */
#include "tools/vulkan-layer/HiddenFeatures.h"

#include <vulkan/vulkan_core.h>

#include <cstddef>
#include <vector>

namespace TeskVulkanLayer {
namespace {

// Where a feature's VkBool32 sits: in which structure, at which offset.
struct FeatureField {
    VkStructureType type;
    std::size_t offset;
};

struct HideableFeature {
    std::string_view name;
    std::vector<FeatureField> fields;
};

// The type and the structure given have to belong together, since the offset is later applied to
// any node with that type; the compiler does not check the pairing.
#define TESK_FEATURE_FIELD(type, structure, member)                                                \
    FeatureField {                                                                                 \
        type, offsetof(structure, member)                                                          \
    }

// A feature found both in a core version's structure and in one of its own needs both fields
// listed, as a chain may carry either. A row added here also makes its name valid for
// hide-feature, through isKnown.
const std::vector<HideableFeature>& hideableFeatures() {
    static const std::vector<HideableFeature> features{
        {"timelineSemaphore",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                             VkPhysicalDeviceVulkan12Features, timelineSemaphore),
          TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES,
                             VkPhysicalDeviceTimelineSemaphoreFeatures, timelineSemaphore)}},
        {"bufferDeviceAddress",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES,
                             VkPhysicalDeviceVulkan12Features, bufferDeviceAddress),
          TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES,
                             VkPhysicalDeviceBufferDeviceAddressFeatures, bufferDeviceAddress)}},
        {"synchronization2",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
                             VkPhysicalDeviceVulkan13Features, synchronization2),
          TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES,
                             VkPhysicalDeviceSynchronization2Features, synchronization2)}},
        {"dynamicRendering",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
                             VkPhysicalDeviceVulkan13Features, dynamicRendering),
          TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DYNAMIC_RENDERING_FEATURES,
                             VkPhysicalDeviceDynamicRenderingFeatures, dynamicRendering)}},
        {"maintenance4",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES,
                             VkPhysicalDeviceVulkan13Features, maintenance4),
          TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_FEATURES,
                             VkPhysicalDeviceMaintenance4Features, maintenance4)}},
        {"presentId",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR,
                             VkPhysicalDevicePresentIdFeaturesKHR, presentId)}},
        {"presentWait",
         {TESK_FEATURE_FIELD(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR,
                             VkPhysicalDevicePresentWaitFeaturesKHR, presentWait)}},
    };
    return features;
}

#undef TESK_FEATURE_FIELD

// Null for an unknown name. The pointer stays valid, as the table is a static that does not
// change.
const HideableFeature* findFeature(std::string_view name) {
    for (const auto& feature : hideableFeatures()) {
        if (feature.name == name)
            return &feature;
    }
    return nullptr;
}

// Visits each field of the named features that lies in `chain`.
template <class Structure, class Visit>
void forEachField(Structure* chain, const std::set<std::string, std::less<>>& names, Visit visit) {
    // Vulkan's chained structures begin with sType and pNext, so a node can be read through the
    // base type whatever it is; a null chain ends the loop at once.
    for (auto* node = chain; node; node = node->pNext) {
        for (const auto& name : names) {
            for (const auto& field : findFeature(name)->fields) {
                // Only sType tells what a node really is, so the field's offset may be applied
                // only after this match.
                if (field.type == node->sType)
                    visit(name, field, node);
            }
        }
    }
}

} // namespace

HiddenFeatures::HiddenFeatures(const std::set<std::string, std::less<>>& names)
    : names_(names) {}

bool HiddenFeatures::isKnown(std::string_view name) {
    return findFeature(name) != nullptr;
}

// Changes the caller's structures in place; nodes whose type no hidden feature lists are left
// alone.
void HiddenFeatures::clear(void* chain) const {
    forEachField(static_cast<VkBaseOutStructure*>(chain), names_,
                 [](const std::string&, const FeatureField& field, VkBaseOutStructure* node) {
                     auto* flag = reinterpret_cast<VkBool32*>(
                         reinterpret_cast<unsigned char*>(node) + field.offset);
                     *flag = VK_FALSE;
                 });
}

std::string HiddenFeatures::requested(const void* chain) const {
    std::string found;
    forEachField(static_cast<const VkBaseInStructure*>(chain), names_,
                 [&found](const std::string& name, const FeatureField& field,
                          const VkBaseInStructure* node) {
                     const auto* flag = reinterpret_cast<const VkBool32*>(
                         reinterpret_cast<const unsigned char*>(node) + field.offset);
                     // The first match is kept; the walk goes on but changes nothing more. Nodes
                     // come in chain order and names in sorted order, so a Vulkan 1.3 structure
                     // with dynamicRendering and maintenance4 both set, and both hidden, gives
                     // "dynamicRendering".
                     if (found.empty() && *flag == VK_TRUE)
                         found = name;
                 });
    return found;
}

} // namespace TeskVulkanLayer
