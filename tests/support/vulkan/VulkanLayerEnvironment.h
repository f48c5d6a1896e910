#pragma once

#include "tests/support/vulkan/EmulatedCards.h"
#include "tools/vulkan-layer/LiveBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TeskTest {

// While it lives, instances this process creates load the test-platform
// Vulkan layer (tools/vulkan-layer) above every layer the application
// enables itself, such as the validation layer, with the faults given in the
// layer's TESK_VULKAN_FAULTS grammar. The destructor puts the environment
// back as it was.
class VulkanLayerEnvironment {
public:
    explicit VulkanLayerEnvironment(const std::string& faults = {});
    ~VulkanLayerEnvironment();
    VulkanLayerEnvironment(const VulkanLayerEnvironment&) = delete;
    VulkanLayerEnvironment& operator=(const VulkanLayerEnvironment&) = delete;

    // Faults for the instances created from now on (each instance reads them
    // once, when it is created).
    void setFaults(const std::string& faults);

    // Cards for the layer's emulated direct displays, made on first use;
    // from then on the instances created write what the displays show into
    // the cards' scanout directory.
    EmulatedCards& cards();
    // How the emulated displays of the instances created from now on are
    // acquired (the layer's display-acquisition): "per-gpu", the common
    // drivers' rule (one acquisition per GPU, through a DRM master
    // descriptor the layer keeps and closes on any release), or
    // "per-display", the extension's own.
    void setDisplayAcquisition(const std::string& rule);

    // Stacks the layer's upper copy in front of it, nearest the application:
    // that copy sees present id and present wait offered from below and
    // passes them through. It reads its faults from a variable of its own.
    void putUpperCopyInFront();
    void setUpperCopyFaults(const std::string& faults);

    // Instances created from now on see two lavapipe devices, the second
    // from a copy of the driver; false (and nothing changed) where the build
    // found no lavapipe to copy.
    bool addSecondGpu();

    // The layer's count of object creations so far (its README); throws
    // std::runtime_error while the layer is not loaded.
    static std::uint64_t creationCalls();
    // How often this process called the entry point (named as in the fault
    // directives) through the layer; throws as creationCalls does.
    static std::uint64_t calls(const char* entryPoint);
    // The device memory allocations and the buffers that exist in this
    // process; throw as creationCalls does.
    static std::uint64_t liveMemoryBytes();
    // Direct-display calls this process made on a descriptor that was not
    // open; throws as creationCalls does.
    static std::uint64_t closedDescriptorCalls();
    static std::vector<TeskVulkanLayerLiveBuffer> liveBuffers();

    static const char* layerName();
    static const char* upperCopyName();

private:
    struct SavedVariable {
        std::string name;
        std::optional<std::string> value;
    };

    void set(const std::string& name, const std::string& value);

    std::vector<SavedVariable> saved_;
    std::string faults_;
    std::string displayAcquisition_;
    std::unique_ptr<EmulatedCards> cards_;
};

} // namespace TeskTest
