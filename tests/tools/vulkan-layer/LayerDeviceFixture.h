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
    // Bounds a wait that is expected to end at once, or not to end at all.
    static constexpr uint64_t generousTimeoutNs = 10'000'000'000;

    void TearDown() override;

    // An instance with the Wayland surface extensions (which need no
    // compositor) and `extraExtensions`, reading `faults`. Closes the
    // instance made before, with its devices.
    VkResult createInstance(const std::string& faults = {},
                            const std::vector<const char*>& extraExtensions = {});
    VkInstance instance() const { return instance_->handle(); }
    VkPhysicalDevice physicalDevice() const;

    std::vector<std::string> deviceExtensions(const char* layerName = nullptr) const;
    void queryFeatures(FeatureChain& chain) const;
    // The device UUID as VkPhysicalDeviceIDProperties and as
    // VkPhysicalDeviceVulkan11Properties report it.
    std::array<std::array<uint8_t, 16>, 2> deviceUuids() const;

    // A device with one queue of family 0, destroyed with the instance.
    VkResult createDevice(const std::vector<const char*>& extensions, FeatureChain* features,
                          VkDevice* device = nullptr);
    // A device as the renderer makes it: the renderer's extensions with the
    // presentId, presentWait, timelineSemaphore and synchronization2 features.
    VkResult createRendererDevice(VkDevice* device = nullptr);
    static VkQueue queueOf(VkDevice device);

    TeskTest::VulkanLayerEnvironment environment_;
    std::unique_ptr<TeskTest::VulkanLayerInstance> instance_;

private:
    // Destroys the devices and the instance; no validation message may have come.
    void closeInstance();
    void destroyDevices();

    std::vector<VkDevice> devices_;
};

} // namespace TeskVulkanLayer
