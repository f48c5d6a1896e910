#pragma once

#include "LayerDeviceFixture.h"
#include "tests/support/vulkan/EmulatedCards.h"

#include <string>
#include <vector>

namespace TeskVulkanLayer {

// A client of emulated direct displays, as the raw backend is one: cards
// described in files, opened like DRM nodes, and an instance with the
// direct-display extensions.
class LayerDisplayFixture : public LayerDeviceFixture {
protected:
    TeskTest::EmulatedCards& cards() { return environment_.cards(); }

    VkResult createDisplayInstance(const std::string& faults = {});

    VkResult getDrmDisplay(int card, uint32_t connectorId, VkDisplayKHR* display,
                           VkPhysicalDevice device = VK_NULL_HANDLE) const;
    VkResult acquireDrmDisplay(int card, VkDisplayKHR display) const;
    VkResult releaseDisplay(VkDisplayKHR display) const;
    VkResult createDisplayMode(VkDisplayKHR display, VkDisplayModeParametersKHR parameters,
                               VkDisplayModeKHR* mode) const;

    std::vector<VkDisplayPropertiesKHR> displayProperties() const;
    std::vector<VkDisplayModePropertiesKHR> modeProperties(VkDisplayKHR display) const;
    std::vector<VkDisplayPlanePropertiesKHR> planeProperties() const;
    std::vector<VkDisplayKHR> planeSupportedDisplays(uint32_t plane) const;

    // An opaque surface on the plane with the plane's own stack index.
    VkResult createPlaneSurface(VkDisplayModeKHR mode, uint32_t plane, VkExtent2D extent,
                                VkSurfaceKHR* surface) const;

private:
    template <class Function>
    Function instanceFunction(const char* name) const;
};

// Where the layer sits: alone, or under its upper copy, which must pass
// every display call down to it unchanged.
struct LayerStack {
    const char* name;
    bool upperCopy;
};

inline const auto layerStacks =
    ::testing::Values(LayerStack{"Layer", false}, LayerStack{"UnderItsUpperCopy", true});

// A display test run on each stack (instantiate it with `layerStacks`).
template <class Fixture>
class OnLayerStack : public Fixture, public ::testing::WithParamInterface<LayerStack> {
protected:
    OnLayerStack() {
        if (GetParam().upperCopy)
            this->environment_.putUpperCopyInFront();
    }
};

} // namespace TeskVulkanLayer
