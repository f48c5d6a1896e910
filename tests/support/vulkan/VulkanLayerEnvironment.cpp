#include "tests/support/vulkan/VulkanLayerEnvironment.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace TeskTest {
namespace {

std::optional<std::string> currentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Puts `first` in front of a colon-separated list held by a variable.
std::string prepended(const std::string& first, const std::optional<std::string>& list) {
    return list && !list->empty() ? first + ":" + *list : first;
}

} // namespace

VulkanLayerEnvironment::VulkanLayerEnvironment(const std::string& faults) {
    // VK_ADD_LAYER_PATH keeps the system's layers (the validation layer)
    // visible, which VK_LAYER_PATH would replace. The loader puts layers
    // named in VK_INSTANCE_LAYERS nearer the application than those the
    // application enables.
    set("VK_ADD_LAYER_PATH", prepended(TESK_VULKAN_LAYER_DIR, currentValue("VK_ADD_LAYER_PATH")));
    set("VK_INSTANCE_LAYERS", prepended(layerName(), currentValue("VK_INSTANCE_LAYERS")));
    setFaults(faults);
}

VulkanLayerEnvironment::~VulkanLayerEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->value)
            setenv(it->name.c_str(), it->value->c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
}

void VulkanLayerEnvironment::setFaults(const std::string& faults) {
    faults_ = faults;
    std::string value = faults;
    if (!displayAcquisition_.empty())
        value.append(value.empty() ? "" : ";")
            .append("display-acquisition=")
            .append(displayAcquisition_);
    if (cards_)
        value.append(value.empty() ? "" : ";")
            .append("scanout=")
            .append(cards_->scanoutDirectory().string());
    set("TESK_VULKAN_FAULTS", value);
}

EmulatedCards& VulkanLayerEnvironment::cards() {
    if (!cards_) {
        cards_ = std::make_unique<EmulatedCards>();
        setFaults(faults_);
    }
    return *cards_;
}

void VulkanLayerEnvironment::setDisplayAcquisition(const std::string& rule) {
    displayAcquisition_ = rule;
    setFaults(faults_);
}

void VulkanLayerEnvironment::putUpperCopyInFront() {
    set("VK_INSTANCE_LAYERS", prepended(upperCopyName(), currentValue("VK_INSTANCE_LAYERS")));
}

void VulkanLayerEnvironment::setUpperCopyFaults(const std::string& faults) {
    set("TESK_VULKAN_FAULTS_UPPER", faults);
}

bool VulkanLayerEnvironment::addSecondGpu() {
    const std::string second = TESK_SECOND_GPU_MANIFEST;
    if (second.empty())
        return false;
    // Added to the system's drivers rather than replacing them: the
    // direct-display instance extensions come from Mesa's other drivers,
    // not from lavapipe.
    set("VK_ADD_DRIVER_FILES", prepended(second, currentValue("VK_ADD_DRIVER_FILES")));
    // Kept mapped like the first copy (DriverResidency.cpp), so that what
    // the driver keeps for the process is not reported as leaked when the
    // loader unloads it.
    dlopen(TESK_SECOND_GPU_LIBRARY, RTLD_NOW | RTLD_NODELETE);
    return true;
}

namespace {

// A function the test-platform layer exports for tests. The loader loaded
// the library: this only finds it (and takes a reference, which does not
// matter to a library that is never unloaded).
template <class Function>
Function layerFunction(const char* name) {
    void* const layer = dlopen(TESK_VULKAN_LAYER_DIR "/libVkLayer_tesk_test_platform.so",
                               RTLD_NOW | RTLD_NOLOAD);
    const auto function = layer ? reinterpret_cast<Function>(dlsym(layer, name)) : nullptr;
    if (!function)
        throw std::runtime_error("the test-platform layer is not loaded");
    return function;
}

} // namespace

std::uint64_t VulkanLayerEnvironment::creationCalls() {
    return layerFunction<std::uint64_t (*)()>("teskVulkanLayerCreationCalls")();
}

std::uint64_t VulkanLayerEnvironment::calls(const char* entryPoint) {
    return layerFunction<std::uint64_t (*)(const char*)>("teskVulkanLayerCalls")(entryPoint);
}

std::uint64_t VulkanLayerEnvironment::liveMemoryBytes() {
    return layerFunction<std::uint64_t (*)()>("teskVulkanLayerLiveMemoryBytes")();
}

std::uint64_t VulkanLayerEnvironment::closedDescriptorCalls() {
    return layerFunction<std::uint64_t (*)()>("teskVulkanLayerClosedDescriptorCalls")();
}

std::vector<TeskVulkanLayerLiveBuffer> VulkanLayerEnvironment::liveBuffers() {
    const auto list = layerFunction<std::uint64_t (*)(TeskVulkanLayerLiveBuffer*, std::uint64_t)>(
        "teskVulkanLayerLiveBuffers");
    std::vector<TeskVulkanLayerLiveBuffer> buffers(list(nullptr, 0));
    buffers.resize(std::min<std::uint64_t>(list(buffers.data(), buffers.size()), buffers.size()));
    return buffers;
}

const char* VulkanLayerEnvironment::layerName() {
    return TESK_VULKAN_LAYER_NAME;
}

const char* VulkanLayerEnvironment::upperCopyName() {
    return TESK_VULKAN_UPPER_LAYER_NAME;
}

void VulkanLayerEnvironment::set(const std::string& name, const std::string& value) {
    const bool savedAlready = std::any_of(
        saved_.begin(), saved_.end(), [&name](const auto& saved) { return saved.name == name; });
    if (!savedAlready)
        saved_.push_back({name, currentValue(name)});
    setenv(name.c_str(), value.c_str(), 1);
}

} // namespace TeskTest
