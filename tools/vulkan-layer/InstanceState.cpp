/*
 * Keeps the settings and learnt facts of one VkInstance and answers questions about its physical
 * devices. The rules for faults follow the environment variable while the instance lives; hidden
 * features, hidden extensions and UUID settings stay as they were at creation. One mutex guards
 * the fault rules and the per-device maps, and it is not held during calls to the next layer.
 */
#include "tools/vulkan-layer/InstanceState.h"

#include "tools/vulkan-layer/ArrayOutput.h"
#include "tools/vulkan-layer/FaultVariable.h"
#include "tools/vulkan-layer/LayerIdentity.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace TeskVulkanLayer {

InstanceState::InstanceState(VkInstance instance, const InstanceDispatch& next,
                             const FaultConfig& config, std::string faultsText)
    : instance_(instance)
    , next_(next)
    , faults_(std::make_shared<FaultCounters>(config.rules))
    , faultsText_(std::move(faultsText))
    , hiddenFeatures_(config.hiddenFeatures)
    , hiddenExtensions_(config.hiddenExtensions)
    , config_(config)
    , displays_(config.scanoutDirectory, config.displayAcquisition,
                [](int descriptor) { close(descriptor); }) {}

// An unset variable counts as empty text. Changed text that parses gives new counters; a caller
// still holding the old shared pointer can finish with it. The text is updated even when parsing
// fails.
std::shared_ptr<FaultCounters> InstanceState::faults() {
    const char* value = std::getenv(faultsVariable());
    std::lock_guard lock(mutex_);
    if (faultsText_ != (value ? value : "")) {
        FaultConfig config;
        std::string text;
        if (readFaultVariable(config, text))
            faults_ = std::make_shared<FaultCounters>(config.rules);
        faultsText_ = text;
    }
    return faults_;
}

bool InstanceState::hidesExtension(std::string_view name) const {
    return hiddenExtensions_.contains(name);
}

VkResult InstanceState::extensionsBelow(VkPhysicalDevice device,
                                        std::vector<VkExtensionProperties>& out) const {
    return readArray(
        [&](uint32_t* count, VkExtensionProperties* items) {
            // The null layer name asks for the device's own extensions rather than those of one
            // named layer.
            return next_.enumerateDeviceExtensionProperties(device, nullptr, count, items);
        },
        out);
}

EmulatedExtensions InstanceState::emulatedExtensions(VkPhysicalDevice device) {
    {
        // Released before asking below, so two threads may both work out the answer; the later one
        // overwrites the entry.
        std::lock_guard lock(mutex_);
        if (const auto it = emulated_.find(device); it != emulated_.end())
            return it->second;
    }
    std::vector<VkExtensionProperties> below;
    // A failure is not cached, so the next call asks again.
    if (extensionsBelow(device, below) != VK_SUCCESS)
        return {};
    const auto emulated = EmulatedExtensions::missingFrom(below);
    std::lock_guard lock(mutex_);
    emulated_[device] = emulated;
    return emulated;
}

void InstanceState::rememberDeviceOrder(std::span<const VkPhysicalDevice> devices) {
    std::lock_guard lock(mutex_);
    // A list of A, B gives A index 0 and B index 1; listing again overwrites the places.
    for (std::size_t i = 0; i < devices.size(); ++i)
        deviceIndex_[devices[i]] = static_cast<uint32_t>(i);
}

std::optional<std::array<uint8_t, 16>> InstanceState::uuidOverride(VkPhysicalDevice device) const {
    std::lock_guard lock(mutex_);
    const auto found = deviceIndex_.find(device);
    // Without a known place the general UUID setting applies; with one, the setting for that
    // index.
    return found == deviceIndex_.end() ? config_.deviceUuid : config_.uuidOfDevice(found->second);
}

std::array<uint8_t, 16> InstanceState::deviceUuid(VkPhysicalDevice device) const {
    if (const auto replaced = uuidOverride(device))
        return *replaced;
    VkPhysicalDeviceIDProperties id{};
    id.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    // The driver fills the UUID only in a chained structure, which it recognises by its sType.
    properties.pNext = &id;
    next_.getPhysicalDeviceProperties2(device, &properties);
    std::array<uint8_t, 16> uuid{};
    std::copy(std::begin(id.deviceUUID), std::end(id.deviceUUID), uuid.begin());
    return uuid;
}

std::optional<VkResult> InstanceState::refusal(const VkDeviceCreateInfo& info) const {
    const auto names = std::span(info.ppEnabledExtensionNames, info.enabledExtensionCount);
    // Extensions are checked first, so a request with both a hidden extension and a hidden feature
    // reports the extension.
    if (std::any_of(names.begin(), names.end(),
                    [this](const char* name) { return hidesExtension(name); }))
        return VK_ERROR_EXTENSION_NOT_PRESENT;
    if (!hiddenFeatures_.requested(&info).empty())
        return VK_ERROR_FEATURE_NOT_PRESENT;
    return std::nullopt;
}

} // namespace TeskVulkanLayer
