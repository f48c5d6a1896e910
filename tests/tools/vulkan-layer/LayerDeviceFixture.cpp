/*
 * Makes and destroys the Vulkan instance and devices that the layer tests run on, and wraps the
 * queries they share. createInstance sets the faults, then builds the instance; the queries and
 * createDevice work on its first physical device, so they need an instance first. Devices that
 * were made are recorded in `devices_` and destroyed before their instance. Closing an instance,
 * at teardown or before the next one, also checks the messages it collected.
 */
#include "LayerDeviceFixture.h"

#include "tests/support/vulkan/VulkanTestEnumerate.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace TeskVulkanLayer {

// The order follows the dependencies: present_wait builds on present_id, which builds on the
// swapchain extension.
const std::vector<const char*> LayerDeviceFixture::rendererExtensions{
    VK_KHR_SWAPCHAIN_EXTENSION_NAME, VK_KHR_PRESENT_ID_EXTENSION_NAME,
    VK_KHR_PRESENT_WAIT_EXTENSION_NAME};

void LayerDeviceFixture::TearDown() {
    closeInstance();
}

void LayerDeviceFixture::closeInstance() {
    // Vulkan requires the devices to be gone before their instance is destroyed.
    destroyDevices();
    if (!instance_)
        return;
    // The messages are read after this call so that those raised by the destruction itself count
    // too; the wrapper object must therefore live on until the reset below.
    instance_->destroy();
    // The loader reports the device creations the layer refuses; those are
    // what these tests ask for.
    auto messages = instance_->messages();
    std::erase_if(messages, [](const std::string& message) {
        return message.starts_with("Loader Message:");
    });
    EXPECT_THAT(messages, ::testing::IsEmpty());
    instance_.reset();
}

VkResult LayerDeviceFixture::createInstance(const std::string& faults,
                                            const std::vector<const char*>& extraExtensions) {
    // The old instance is closed before the faults change, so its last calls still run under its
    // own rules.
    closeInstance();
    environment_.setFaults(faults);
    auto extensions = TeskTest::VulkanLayerInstance::waylandSurfaceExtensions();
    extensions.insert(extensions.end(), extraExtensions.begin(), extraExtensions.end());
    instance_ = std::make_unique<TeskTest::VulkanLayerInstance>(extensions);
    // The wrapper is kept even when creation failed, so a caller must check this result before it
    // uses instance().
    return instance_->result();
}

VkPhysicalDevice LayerDeviceFixture::physicalDevice() const {
    const auto devices = TeskTest::enumerateVk<VkPhysicalDevice>(
        "vkEnumeratePhysicalDevices", [this](uint32_t* count, VkPhysicalDevice* items) {
            return vkEnumeratePhysicalDevices(instance(), count, items);
        });
    // Looked up on each call, so a handle from a closed instance is never reused. With no device,
    // at() throws and the test ends.
    return devices.at(0);
}

// With a null `layerName` Vulkan lists what the driver and the implicit layers offer; with a name,
// what that layer itself provides.
std::vector<std::string> LayerDeviceFixture::deviceExtensions(const char* layerName) const {
    const VkPhysicalDevice device = physicalDevice();
    const auto properties = TeskTest::enumerateVk<VkExtensionProperties>(
        "vkEnumerateDeviceExtensionProperties",
        [device, layerName](uint32_t* count, VkExtensionProperties* items) {
            return vkEnumerateDeviceExtensionProperties(device, layerName, count, items);
        });
    std::vector<std::string> names;
    for (const auto& extension : properties)
        names.emplace_back(extension.extensionName);
    return names;
}

void LayerDeviceFixture::queryFeatures(FeatureChain& chain) const {
    vkGetPhysicalDeviceFeatures2(physicalDevice(), &chain.root);
}

std::array<std::array<uint8_t, 16>, 2> LayerDeviceFixture::deviceUuids() const {
    auto id =
        vkStructure<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
    auto vulkan11 = vkStructure<VkPhysicalDeviceVulkan11Properties>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_1_PROPERTIES);
    auto properties =
        vkStructure<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    // One query fills both structures through the chain properties, id, vulkan11. Element 0 of the
    // result comes from `id`, element 1 from `vulkan11`.
    properties.pNext = &id;
    id.pNext = &vulkan11;
    vkGetPhysicalDeviceProperties2(physicalDevice(), &properties);
    std::array<std::array<uint8_t, 16>, 2> uuids{};
    std::copy_n(id.deviceUUID, VK_UUID_SIZE, uuids[0].begin());
    std::copy_n(vulkan11.deviceUUID, VK_UUID_SIZE, uuids[1].begin());
    return uuids;
}

VkResult LayerDeviceFixture::createDevice(const std::vector<const char*>& extensions,
                                          FeatureChain* features, VkDevice* device) {
    const float priority = 1.0f;
    auto queue = vkStructure<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queue.queueFamilyIndex = 0;
    queue.queueCount = 1;
    queue.pQueuePriorities = &priority;
    auto info = vkStructure<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    info.pNext = features ? &features->root : nullptr;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue;
    info.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    VkDevice created = VK_NULL_HANDLE;
    const VkResult result = vkCreateDevice(physicalDevice(), &info, nullptr, &created);
    // Only a device that was made is recorded for destruction, so a caller must not destroy the
    // handle itself. `*device` is written on failure as well, from a handle that starts out null.
    if (result == VK_SUCCESS)
        devices_.push_back(created);
    if (device)
        *device = created;
    return result;
}

VkResult LayerDeviceFixture::createRendererDevice(VkDevice* device) {
    FeatureChain features(false);
    features.vulkan12.timelineSemaphore = VK_TRUE;
    features.vulkan13.synchronization2 = VK_TRUE;
    features.presentId.presentId = VK_TRUE;
    features.presentWait.presentWait = VK_TRUE;
    return createDevice(rendererExtensions, &features, device);
}

void LayerDeviceFixture::destroyDevices() {
    for (VkDevice device : devices_)
        vkDestroyDevice(device, nullptr);
    // Emptying the list keeps a second close, such as createInstance followed by TearDown, from
    // destroying a device twice.
    devices_.clear();
}

VkQueue LayerDeviceFixture::queueOf(VkDevice device) {
    VkQueue queue = VK_NULL_HANDLE;
    // Family 0, index 0 is the one queue createDevice asks for.
    vkGetDeviceQueue(device, 0, 0, &queue);
    return queue;
}

} // namespace TeskVulkanLayer
