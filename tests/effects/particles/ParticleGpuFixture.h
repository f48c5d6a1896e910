#pragma once

#include "MemoryAssets.h"
#include "effects/ParticleBackend.h"
#include "renderer/VulkanFrameBackend.h"
#include "tests/support/vulkan/VulkanHeadlessDevice.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanLayerInstance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TeskTest {

// A particle backend on lavapipe without a surface: an instance with the
// test-platform layer (whose ledger shows the buffers that exist) and the
// validation layer, a device, its frame backend and the render passes the
// backend draws into, and an asset store in memory. No validation message
// may appear.
class ParticleGpuFixture : public ::testing::Test {
public:
    // A buffer as the layer's ledger shows it, with its memory's flags.
    struct BufferFacts {
        std::uint64_t size;
        VkBufferUsageFlags usage;
        VkMemoryPropertyFlags memory;
        auto operator<=>(const BufferFacts&) const = default;
    };

protected:
    explicit ParticleGpuFixture(const std::string& faults = {});
    ~ParticleGpuFixture() override;

    // A colour and depth/stencil pass like the window's, with that many samples.
    VkRenderPass renderPass(VkSampleCountFlagBits samples);
    bool initialize(std::uint32_t capacity, VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT);
    // The buffers that exist, sorted.
    std::vector<BufferFacts> liveBuffers() const;
    static std::uint64_t calls(const char* entryPoint);
    // Adds a PNG of that size to the asset store.
    void addImage(const std::string& path, int width, int height);

    VulkanLayerEnvironment layer_;
    std::optional<VulkanLayerInstance> instance_;
    std::optional<VulkanHeadlessDevice> device_;
    Vorel::VulkanFrameBackend frames_;
    MemoryAssets assets_;
    Vorel::ParticleBackend backend_;

private:
    VkFormat depthStencilFormat() const;

    std::map<VkSampleCountFlagBits, VkRenderPass> renderPasses_;
};

} // namespace TeskTest
