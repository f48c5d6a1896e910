#pragma once

#include <vulkan/vulkan_core.h>

#include <span>
#include <utility>
#include <vector>

namespace TeskVulkanLayer {

// The first structure of the given type in a pNext chain (starting at the
// structure `chain` points to), or null.
template <class Structure>
const Structure* findInChain(const void* chain, VkStructureType type) {
    for (auto* node = static_cast<const VkBaseInStructure*>(chain); node; node = node->pNext) {
        if (node->sType == type)
            return reinterpret_cast<const Structure*>(node);
    }
    return nullptr;
}

template <class Structure>
Structure* findInChain(void* chain, VkStructureType type) {
    return const_cast<Structure*>(findInChain<Structure>(static_cast<const void*>(chain), type));
}

// Takes every structure of the given types out of a chain for the lifetime of
// this object, so that the layers and driver below never see structures they
// do not know; the destructor links them back in. `link` is the pNext member
// the chain hangs from.
class PNextChainDetach {
public:
    PNextChainDetach(const void** link, std::span<const VkStructureType> types);
    PNextChainDetach(void** link, std::span<const VkStructureType> types);
    ~PNextChainDetach();
    PNextChainDetach(const PNextChainDetach&) = delete;
    PNextChainDetach& operator=(const PNextChainDetach&) = delete;

private:
    // The link that pointed at a removed structure, and that structure.
    std::vector<std::pair<VkBaseOutStructure**, VkBaseOutStructure*>> removed_;
};

} // namespace TeskVulkanLayer
