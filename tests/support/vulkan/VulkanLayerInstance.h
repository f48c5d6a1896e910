#pragma once

#include <vulkan/vulkan.h>

#include <mutex>
#include <string>
#include <vector>

namespace TeskTest {

// A Vulkan 1.3 instance with the Khronos validation layer enabled and a
// VK_EXT_debug_utils messenger that records every validation message, from
// instance creation to destruction, so that a test can require none: every
// error, and every validation or performance warning (the loader's general
// warnings and all information messages are left out). Made while a
// VulkanLayerEnvironment lives, it also has the test-platform layer.
class VulkanLayerInstance {
public:
    // `extensions` come in addition to VK_EXT_debug_utils. A failed creation
    // leaves a null handle and its VkResult in result(). Synchronization
    // validation also reports hazards between commands.
    explicit VulkanLayerInstance(const std::vector<const char*>& extensions = {},
                                 bool synchronizationValidation = false);
    ~VulkanLayerInstance();
    VulkanLayerInstance(const VulkanLayerInstance&) = delete;
    VulkanLayerInstance& operator=(const VulkanLayerInstance&) = delete;

    // Destroys the instance early (the destructor does it otherwise), so
    // that a test can look at what its destruction reported.
    void destroy();

    VkInstance handle() const { return instance_; }
    VkResult result() const { return result_; }
    // The messages so far, each as "<message id name>: <message>"; also after destroy().
    std::vector<std::string> messages() const;

    // VK_KHR_surface and VK_KHR_wayland_surface.
    static std::vector<const char*> waylandSurfaceExtensions();

private:
    static VKAPI_ATTR VkBool32 VKAPI_CALL onMessage(
        VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT types,
        const VkDebugUtilsMessengerCallbackDataEXT* data, void* self);
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo();

    VkInstance instance_ = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger_ = VK_NULL_HANDLE;
    VkResult result_ = VK_ERROR_INITIALIZATION_FAILED;
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

} // namespace TeskTest
