/*
 * Reads call counters from the test-platform layer by looking up a function the library exports. A
 * library that is not loaded, or lacks that function, counts as 0 calls.
 */
#include "tests/support/vulkan/VulkanLayerCalls.h"

#include <dlfcn.h>

#include <initializer_list>

namespace TeskTest {

std::uint64_t vulkanLayerCalls(const char* entryPoint) {
    // The loader opened the layer; this only finds it.
    void* layer = dlopen(TESK_VULKAN_LAYER_DIR "/libVkLayer_tesk_test_platform.so",
                         RTLD_NOW | RTLD_NOLOAD);
    if (!layer)
        return 0;
    using Calls = std::uint64_t (*)(const char*);
    const auto calls = reinterpret_cast<Calls>(dlsym(layer, "teskVulkanLayerCalls"));
    const std::uint64_t counted = calls ? calls(entryPoint) : 0;
    // A successful dlopen adds a reference even with RTLD_NOLOAD; this gives it back.
    dlclose(layer);
    return counted;
}

std::uint64_t vulkanObjectsCreated() {
    std::uint64_t created = 0;
    // The counts are running totals, so the work of one step is the difference between two
    // readings.
    for (const char* creation : {"vkCreateImage", "vkCreateImageView", "vkAllocateMemory",
                                 "vkCreateBuffer", "vkCreateRenderPass", "vkCreateFramebuffer"})
        created += vulkanLayerCalls(creation);
    return created;
}

} // namespace TeskTest
