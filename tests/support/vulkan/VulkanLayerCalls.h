#pragma once

#include <cstdint>

namespace TeskTest {

// How often this process called the entry point (named as the layer's fault
// directives name it) through the test-platform layer so far; 0 while the
// layer is not loaded.
std::uint64_t vulkanLayerCalls(const char* entryPoint);
// The creations of images, views, memory, buffers, render passes and
// framebuffers so far.
std::uint64_t vulkanObjectsCreated();

} // namespace TeskTest
