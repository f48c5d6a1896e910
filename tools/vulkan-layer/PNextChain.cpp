/*
 * Unlinks structures of chosen types from a pNext chain on construction and relinks them on
 * destruction, so the chain must outlive the object.
 */
#include "tools/vulkan-layer/PNextChain.h"

#include <algorithm>

namespace TeskVulkanLayer {

PNextChainDetach::PNextChainDetach(const void** link, std::span<const VkStructureType> types)
    : PNextChainDetach(const_cast<void**>(link), types) {}

PNextChainDetach::PNextChainDetach(void** link, std::span<const VkStructureType> types) {
    auto** current = reinterpret_cast<VkBaseOutStructure**>(link);
    while (*current) {
        VkBaseOutStructure* node = *current;
        if (std::find(types.begin(), types.end(), node->sType) != types.end()) {
            // `current` stays where it is, so a listed structure that follows directly is tested
            // next.
            removed_.emplace_back(current, node);
            *current = node->pNext;
        } else {
            current = &node->pNext;
        }
    }
}

PNextChainDetach::~PNextChainDetach() {
    // Last removed goes back first: with A and B taken from one link, B returns, then A, which
    // still points to B.
    for (auto it = removed_.rbegin(); it != removed_.rend(); ++it)
        *it->first = it->second;
}

} // namespace TeskVulkanLayer
