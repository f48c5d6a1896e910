/*
 * Brings up a Vulkan instance, device and frame backend for each test and takes them down in
 * reverse order, so a test only has to call initialize and look at the results. Render passes are
 * made on first use and kept by sample count until the destructor frees them. Buffer facts and
 * call counts come from the layer environment. Any message the instance has collected by the end
 * fails the test.
 */
#include "ParticleGpuFixture.h"

#include "renderer/ColourDepthRenderPass.h"
#include "tests/support/images/PngBytes.h"
#include "tests/support/vulkan/VulkanTestError.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace TeskTest {

// The layer environment is a member built before this body runs, so the faults are handed over
// before the instance is created.
ParticleGpuFixture::ParticleGpuFixture(const std::string& faults)
    : layer_(faults) {
    instance_.emplace();
    requireVkSuccess(instance_->result(), "vkCreateInstance");
    device_.emplace(instance_->handle());
    requireVkSuccess(frames_.initialize(device_->handle(), VulkanHeadlessDevice::queueFamily, 2),
                     "frame backend");
}

ParticleGpuFixture::~ParticleGpuFixture() {
    // A test may have shut the backend down already or never initialized it, so shutdown has to
    // stand both.
    backend_.shutdown();
    frames_.drainCompleted(device_->handle(), true);
    frames_.shutdown();
    // The passes are children of the device and have to go before it.
    for (const auto& [samples, pass] : renderPasses_)
        vkDestroyRenderPass(device_->handle(), pass, nullptr);
    device_.reset();
    instance_->destroy();
    // The instance is destroyed but its wrapper is kept, so messages raised during teardown can
    // still be read here.
    EXPECT_THAT(instance_->messages(), ::testing::IsEmpty());
}

// Vulkan requires one of these two formats to work as an optimal-tiling depth/stencil attachment,
// so a conformant driver doesn't reach the throw.
VkFormat ParticleGpuFixture::depthStencilFormat() const {
    for (const VkFormat format : {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT}) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(device_->physicalDevice(), format, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
            return format;
    }
    throw VulkanTestError("choosing a depth/stencil format", VK_ERROR_FORMAT_NOT_SUPPORTED);
}

VkRenderPass ParticleGpuFixture::renderPass(VkSampleCountFlagBits samples) {
    if (const auto made = renderPasses_.find(samples); made != renderPasses_.end())
        return made->second;
    using Vorel::attachmentDescription;
    constexpr VkFormat colour = VK_FORMAT_B8G8R8A8_SRGB;
    const Vorel::AttachmentOps cleared{VK_ATTACHMENT_LOAD_OP_CLEAR, VK_ATTACHMENT_STORE_OP_STORE};
    std::vector<VkAttachmentDescription> attachments;
    // With 4 samples the list is multisampled colour, single-sample colour, depth/stencil; with 1
    // sample the first is left out. The order matters, since a render pass refers to its
    // attachments by index.
    if (samples != VK_SAMPLE_COUNT_1_BIT)
        attachments.push_back(attachmentDescription(colour, samples, cleared,
                                                    VK_IMAGE_LAYOUT_UNDEFINED,
                                                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    attachments.push_back(attachmentDescription(colour, VK_SAMPLE_COUNT_1_BIT, cleared,
                                                VK_IMAGE_LAYOUT_UNDEFINED,
                                                VK_IMAGE_LAYOUT_PRESENT_SRC_KHR));
    attachments.push_back(attachmentDescription(depthStencilFormat(), samples, cleared,
                                                VK_IMAGE_LAYOUT_UNDEFINED,
                                                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));
    const VkRenderPass pass = Vorel::createColourDepthRenderPass(device_->handle(), attachments);
    if (!pass)
        throw VulkanTestError("vkCreateRenderPass", VK_ERROR_INITIALIZATION_FAILED);
    // Stored only after the null check, so a failed pass is not handed out later as a cached one.
    renderPasses_[samples] = pass;
    return pass;
}

bool ParticleGpuFixture::initialize(std::uint32_t capacity, VkSampleCountFlagBits samples) {
    // The scene pass is left null, so a test that wants scene pipelines has to ask for them
    // itself.
    return backend_.initialize(device_->handle(), device_->physicalDevice(), device_->queue(),
                               frames_, &assets_.assets, capacity, renderPass(samples),
                               VK_NULL_HANDLE, samples);
}

std::vector<ParticleGpuFixture::BufferFacts> ParticleGpuFixture::liveBuffers() const {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(device_->physicalDevice(), &memory);
    std::vector<BufferFacts> facts;
    for (const auto& buffer : VulkanLayerEnvironment::liveBuffers()) {
        // An index outside the table gives flags 0 instead of a read past the valid types, and
        // then fails a check for wanted flags.
        const VkMemoryPropertyFlags flags =
            buffer.memoryTypeIndex < memory.memoryTypeCount
                ? memory.memoryTypes[buffer.memoryTypeIndex].propertyFlags
                : 0;
        facts.push_back({buffer.size, buffer.usage, flags});
    }
    std::sort(facts.begin(), facts.end());
    return facts;
}

std::uint64_t ParticleGpuFixture::calls(const char* entryPoint) {
    return VulkanLayerEnvironment::calls(entryPoint);
}

void ParticleGpuFixture::addImage(const std::string& path, int width, int height) {
    // Widening first keeps the product out of int. A 64 by 64 image needs 16384 bytes, all 255 for
    // opaque white.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 255);
    assets_.files[path] = TeskTest::pngBytes(pixels, width, height);
}

} // namespace TeskTest
