#pragma once

#include "VulkanTestError.h"

#include <cstdint>
#include <vector>

namespace TeskTest {

// Runs a two-call Vulkan enumeration (count, then items) given as
// call(&count, items); throws VulkanTestError named after it on failure.
template <class Item, class Call>
std::vector<Item> enumerateVk(const char* name, Call call) {
    uint32_t count = 0;
    requireVkSuccess(call(&count, nullptr), name);
    std::vector<Item> items(count);
    requireVkSuccess(call(&count, items.data()), name);
    items.resize(count);
    return items;
}

} // namespace TeskTest
