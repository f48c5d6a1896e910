/*
 * Creates a Vulkan instance with the validation layer and collects what that layer reports into a
 * list a test can read. The constructor passes one messenger description twice: chained to the
 * instance's create info, which covers instance creation and destruction, and to a messenger
 * object, which covers the time between. Both lead to the same static callback, which finds the
 * object through the user data pointer and appends under the mutex. That pointer is the object's
 * own address, so the object must stay in place until its instance is destroyed.
 */
#include "tests/support/vulkan/VulkanLayerInstance.h"

#include <dlfcn.h>

// Synchronization validation leaks a few small objects per device in the
// validation layer itself. The layer is kept loaded (below) so that
// LeakSanitizer can tell its allocations apart, and they are not reported.
// The driver is kept loaded by the layer environment.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // A "leak:" pattern is matched against the module, function and file names in an allocation's
    // stack, so a library unloaded before the leak check could not be matched by its name.
    return "leak:libVkLayer_khronos_validation.so\n";
}

namespace TeskTest {
namespace {

constexpr const char* validationLayer = "VK_LAYER_KHRONOS_validation";

void keepValidationLayerLoaded() {
    // RTLD_NODELETE keeps the library mapped even after the Vulkan loader closes its own handle,
    // so the handle returned here need not be kept.
    dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
}

// Extension commands are looked up at run time. Function must be the PFN type that belongs to the
// name, as the cast checks nothing.
template <class Function>
Function instanceProc(VkInstance instance, const char* name) {
    return reinterpret_cast<Function>(vkGetInstanceProcAddr(instance, name));
}

} // namespace

VulkanLayerInstance::VulkanLayerInstance(const std::vector<const char*>& extensions,
                                         bool synchronizationValidation) {
    std::vector<const char*> enabled = extensions;
    enabled.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    // Offered by the validation layer itself.
    if (synchronizationValidation) {
        enabled.push_back(VK_EXT_VALIDATION_FEATURES_EXTENSION_NAME);
        keepValidationLayerLoaded();
    }
    const VkApplicationInfo application{
        VK_STRUCTURE_TYPE_APPLICATION_INFO, nullptr, "tesk-test", 1, "tesk", 1, VK_API_VERSION_1_3};
    // Chained to the create info, the messenger also hears about instance
    // creation and destruction.
    VkDebugUtilsMessengerCreateInfoEXT messenger = messengerInfo();
    const VkValidationFeatureEnableEXT synchronization =
        VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT;
    VkValidationFeaturesEXT features{};
    // This structure and the value it points to are locals; they only have to live until
    // vkCreateInstance returns.
    features.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT;
    features.enabledValidationFeatureCount = 1;
    features.pEnabledValidationFeatures = &synchronization;
    // The chain then runs from the create info to the messenger to the features.
    if (synchronizationValidation)
        messenger.pNext = &features;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pNext = &messenger;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &validationLayer;
    info.enabledExtensionCount = static_cast<uint32_t>(enabled.size());
    info.ppEnabledExtensionNames = enabled.data();
    result_ = vkCreateInstance(&info, nullptr, &instance_);
    if (result_ != VK_SUCCESS) {
        // destroy() takes a null handle to mean there is nothing to undo.
        instance_ = VK_NULL_HANDLE;
        return;
    }
    const auto create = instanceProc<PFN_vkCreateDebugUtilsMessengerEXT>(
        instance_, "vkCreateDebugUtilsMessengerEXT");
    // The validation features extend instance creation only, so they must not be chained to the
    // messenger's own creation.
    messenger.pNext = nullptr;
    result_ = create(instance_, &messenger, nullptr, &messenger_);
}

VulkanLayerInstance::~VulkanLayerInstance() {
    destroy();
}

void VulkanLayerInstance::destroy() {
    // Makes a second call, such as the destructor's after an early destroy(), do nothing.
    if (!instance_)
        return;
    if (messenger_) {
        const auto destroyMessenger = instanceProc<PFN_vkDestroyDebugUtilsMessengerEXT>(
            instance_, "vkDestroyDebugUtilsMessengerEXT");
        destroyMessenger(instance_, messenger_, nullptr);
    }
    // The messenger object must go before its instance. What this call reports still arrives
    // through the create info chained at creation, and messages_ is kept for reading afterwards.
    vkDestroyInstance(instance_, nullptr);
    instance_ = VK_NULL_HANDLE;
    messenger_ = VK_NULL_HANDLE;
}

std::vector<std::string> VulkanLayerInstance::messages() const {
    // The callback runs on whichever thread made the Vulkan call, so the list is copied under the
    // lock.
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<const char*> VulkanLayerInstance::waylandSurfaceExtensions() {
    return {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_wayland_surface"};
}

VkDebugUtilsMessengerCreateInfoEXT VulkanLayerInstance::messengerInfo() {
    VkDebugUtilsMessengerCreateInfoEXT info{};
    info.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                           VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                       VK_DEBUG_UTILS_MESSAGE_TYPE_PERFORMANCE_BIT_EXT;
    info.pfnUserCallback = &VulkanLayerInstance::onMessage;
    info.pUserData = this;
    return info;
}

VKAPI_ATTR VkBool32 VKAPI_CALL VulkanLayerInstance::onMessage(
    VkDebugUtilsMessageSeverityFlagBitsEXT severity, VkDebugUtilsMessageTypeFlagsEXT types,
    const VkDebugUtilsMessengerCallbackDataEXT* data, void* self) {
    // The types are a bit mask compared as a whole: a warning marked only GENERAL is dropped, one
    // marked GENERAL and VALIDATION is recorded, and so is an error of any type.
    const bool generalWarning = severity != VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT &&
                                types == VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    if (generalWarning)
        return VK_FALSE;
    auto* instance = static_cast<VulkanLayerInstance*>(self);
    const std::string id = data->pMessageIdName ? data->pMessageIdName : "";
    std::lock_guard lock(instance->mutex_);
    instance->messages_.push_back(id + ": " + (data->pMessage ? data->pMessage : ""));
    // VK_TRUE would make the layer abort the Vulkan call that triggered the message.
    return VK_FALSE;
}

} // namespace TeskTest
