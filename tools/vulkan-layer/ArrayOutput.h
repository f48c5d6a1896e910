#pragma once

#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace TeskVulkanLayer {

// The two-call idiom of Vulkan enumerations: the count when `out` is null,
// else as many items as fit, with VK_INCOMPLETE when some did not.
template <class Item>
VkResult writeArray(const std::vector<Item>& items, uint32_t* count, Item* out) {
    const auto total = static_cast<uint32_t>(items.size());
    if (!out) {
        *count = total;
        return VK_SUCCESS;
    }
    const uint32_t written = std::min(*count, total);
    std::copy_n(items.begin(), written, out);
    *count = written;
    return written < total ? VK_INCOMPLETE : VK_SUCCESS;
}

// The same for the "2" forms, whose items carry the caller's sType and
// pNext: `fill(item, out)` writes one plain item into one extensible one.
template <class Item, class Extensible, class Fill>
VkResult writeExtensibleArray(const std::vector<Item>& items, uint32_t* count, Extensible* out,
                              Fill fill) {
    const auto total = static_cast<uint32_t>(items.size());
    if (!out) {
        *count = total;
        return VK_SUCCESS;
    }
    const uint32_t written = std::min(*count, total);
    for (uint32_t i = 0; i < written; ++i)
        fill(items[i], out[i]);
    *count = written;
    return written < total ? VK_INCOMPLETE : VK_SUCCESS;
}

// Reads a whole enumeration through a call of the form
// `VkResult call(uint32_t* count, Item* items)`.
template <class Item, class Call>
VkResult readArray(Call call, std::vector<Item>& items) {
    VkResult result;
    do {
        uint32_t count = 0;
        result = call(&count, nullptr);
        if (result != VK_SUCCESS)
            return result;
        items.resize(count);
        result = call(&count, items.data());
        items.resize(count);
    } while (result == VK_INCOMPLETE);
    return result;
}

} // namespace TeskVulkanLayer
