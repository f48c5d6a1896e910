#pragma once

#include "FeatureChain.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanLayerInstance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TeskVulkanLayer {

// lavapipe under the test-platform layer, with the validation layer below
// it: a test makes an instance with the faults it wants and devices on the
// first physical device; no validation message may appear.
class LayerDeviceFixture : public ::testing::Test {
protected:
    // The device extensions the renderer asks for.
    static const std::vector<const char*> rendererExtensions;

    void TearDown() override;

    // An instance with the Wayland surface extensions (which need no
    // compositor) and `extraExtensions`, reading `faults`.
    VkResult createInstance(const std::string& faults = {},
                            const std::vector<const char*>& extraExtensions = {});
    VkInstance instance() const { return instance_->handle(); }
    VkPhysicalDevice physicalDevice() const;

    std::vector<std::string> deviceExtensions(const char* layerName = nullptr) const;
    void queryFeatures(FeatureChain& chain) const;
    // The device UUID as VkPhysicalDeviceIDProperties and as
    // VkPhysicalDeviceVulkan11Properties report it.
    std::array<std::array<uint8_t, 16>, 2> deviceUuids() const;

    // A device with one queue of family 0, destroyed by TearDown.
    VkResult createDevice(const std::vector<const char*>& extensions, FeatureChain* features,
                          VkDevice* device = nullptr);
    // A device as the renderer makes it: the renderer's extensions with the
    // presentId, presentWait, timelineSemaphore and synchronization2 features.
    VkResult createRendererDevice(VkDevice* device = nullptr);
    void destroyDevices();
    static VkQueue queueOf(VkDevice device);

    TeskTest::VulkanLayerEnvironment environment_;
    std::unique_ptr<TeskTest::VulkanLayerInstance> instance_;

private:
    std::vector<VkDevice> devices_;
};

} // namespace TeskVulkanLayer
