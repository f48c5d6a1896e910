/*
 * Lists the physical devices of an instance, judges each against the renderer's needs and picks or
 * finds one in the list. describe runs the queries for one device in turn and ends with
 * judgeVulkanDeviceCandidate, which reads the results and records every reason for refusal.
 * Unsuitable devices stay in the list, so that they can be logged with their reasons;
 * preferredVulkanDeviceCandidate skips them. The functions that select return pointers into the
 * caller's vector, which hold only while that vector is neither changed nor destroyed.
 */
#include "renderer/VulkanDeviceSelection.h"

#include "app/Debug.h"
#include "renderer/DeviceMemory.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>
#include <string_view>

namespace Vorel {
namespace {

// Numbers the enumerations; the number becomes part of each candidate's id.
std::atomic<std::uint64_t> enumerationCounter{1};

constexpr std::uint32_t requiredApiVersion = VK_API_VERSION_1_3;
constexpr VkQueueFlags graphicsAndCompute = VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT;

void queryProperties(VulkanDeviceCandidate& candidate) {
    auto properties =
        vkStructure<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    // One call fills all the structures linked through pNext: the core properties, then the IDs,
    // then the driver's.
    properties.pNext = &candidate.idProperties;
    candidate.idProperties.pNext = &candidate.driverProperties;
    vkGetPhysicalDeviceProperties2(candidate.physicalDevice, &properties);
    // The outer structure is local, so its core part is copied out; the linked ones were written
    // straight into the candidate.
    candidate.properties = properties.properties;
    // The links point into this very object. Once the candidate is moved into the list they would
    // lead to its old place, so they are cut as soon as the query is done.
    candidate.idProperties.pNext = nullptr;
    candidate.driverProperties.pNext = nullptr;
}

void queryFeatures(VulkanDeviceCandidate& candidate) {
    auto features =
        vkStructure<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    // The chain runs through the 1.1, 1.2 and 1.3 features to present ID and present wait. A
    // structure left out of it would keep its zeroes, and judging would then take its features as
    // missing.
    features.pNext = &candidate.vulkan11Features;
    candidate.vulkan11Features.pNext = &candidate.vulkan12Features;
    candidate.vulkan12Features.pNext = &candidate.vulkan13Features;
    candidate.vulkan13Features.pNext = &candidate.presentIdFeatures;
    candidate.presentIdFeatures.pNext = &candidate.presentWaitFeatures;
    vkGetPhysicalDeviceFeatures2(candidate.physicalDevice, &features);
    candidate.features = features.features;
    // Cut for the same reason as in queryProperties. presentWaitFeatures ends the chain and never
    // had a link to cut.
    candidate.vulkan11Features.pNext = nullptr;
    candidate.vulkan12Features.pNext = nullptr;
    candidate.vulkan13Features.pNext = nullptr;
    candidate.presentIdFeatures.pNext = nullptr;
}

void queryQueueFamilies(VulkanDeviceCandidate& candidate, VkSurfaceKHR surface, bool querySurface) {
    // This Vulkan function returns nothing, so the lambda reports VK_SUCCESS to fit the helper,
    // which expects a result.
    const auto families =
        queryVulkanList<VkQueueFamilyProperties>([&](std::uint32_t* count, auto* out) {
            vkGetPhysicalDeviceQueueFamilyProperties(candidate.physicalDevice, count, out);
            return VK_SUCCESS;
        });
    for (std::uint32_t i = 0; i < families.size(); ++i) {
        // Stays false when the surface is not queried, so the family then counts as unable to
        // present.
        VkBool32 supported = VK_FALSE;
        if (querySurface)
            vkGetPhysicalDeviceSurfaceSupportKHR(candidate.physicalDevice, i, surface, &supported);
        const auto& family = families[i];
        candidate.queueFamilies.push_back(
            {i, family.queueFlags, family.queueCount, family.timestampValidBits,
             family.minImageTransferGranularity, supported == VK_TRUE});
    }
}

void querySurface(VulkanDeviceCandidate& candidate, VkSurfaceKHR surface,
                  SurfaceFormatCache* formats) {
    const VkPhysicalDevice device = candidate.physicalDevice;
    // With a cache the formats come through it; without one they are queried directly.
    candidate.surfaceFormats = formats ? formats->formats(device, surface)
                                       : SurfaceFormatCache::query(device, surface);
    candidate.presentModes =
        queryVulkanList<VkPresentModeKHR>([&](std::uint32_t* count, auto* out) {
            return vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, count, out);
        });
}

VulkanDeviceCandidate describe(VkPhysicalDevice device, std::uint32_t index,
                               std::uint64_t enumeration, VkSurfaceKHR surface,
                               const VulkanDeviceRequirements& requirements,
                               SurfaceFormatCache* formats) {
    VulkanDeviceCandidate candidate;
    candidate.index = index;
    candidate.physicalDevice = device;
    queryProperties(candidate);
    queryFeatures(candidate);
    vkGetPhysicalDeviceMemoryProperties(device, &candidate.memoryProperties);
    candidate.extensions =
        queryVulkanList<VkExtensionProperties>([&](std::uint32_t* count, auto* out) {
            return vkEnumerateDeviceExtensionProperties(device, nullptr, count, out);
        });
    // If an output device is named, the surface is queried on that device alone. Others keep empty
    // format and mode lists and, unless headless, are rejected for these as well as for the
    // mismatch.
    const bool surfaceQueried = surface != VK_NULL_HANDLE &&
                                (!requirements.outputDevice || requirements.outputDevice == device);
    queryQueueFamilies(candidate, surface, surfaceQueried);
    if (surfaceQueried)
        querySurface(candidate, surface, formats);
    // The first device of the third enumeration becomes "vk-device-3-0". The same GPU gets another
    // id in the next enumeration, so an id belongs to one list.
    candidate.id = "vk-device-" + std::to_string(enumeration) + "-" + std::to_string(index);
    // Comes last, because the verdict reads the properties, features, extensions, families and
    // surface lists filled above.
    judgeVulkanDeviceCandidate(candidate, requirements);
    return candidate;
}

bool hasUsableFamily(const VulkanDeviceCandidate& candidate, bool headless) {
    return std::any_of(candidate.queueFamilies.begin(), candidate.queueFamilies.end(),
                       [headless](const auto& family) {
                           // A single family has to offer everything: at least one queue, both
                           // graphics and compute, and presentation unless headless. Comparing
                           // with the full mask matters, as a plain non-zero test would accept a
                           // family with only one of the two flags.
                           return family.queueCount != 0 &&
                                  (family.queueFlags & graphicsAndCompute) == graphicsAndCompute &&
                                  (headless || family.presentationSupport);
                       });
}

bool hasExtension(const std::vector<VkExtensionProperties>& extensions, std::string_view name) {
    // The view makes this a comparison of text up to the terminator, not of addresses, and the
    // whole name has to match.
    return std::any_of(extensions.begin(), extensions.end(),
                       [name](const auto& extension) { return name == extension.extensionName; });
}

bool meetsLimits(const VkPhysicalDeviceLimits& limits, std::uint32_t particleCapacity) {
    // Both particle buffers grow with the capacity. Only the larger one is compared, since a range
    // that holds it holds the other too.
    const std::uint64_t storage = std::max(particleCapacity * particleRecordBytes,
                                           particleCapacity * particleSpawnCommandBytes);
    return limits.maxStorageBufferRange >= storage &&
           limits.maxPerStageDescriptorStorageBuffers >= 7 &&
           limits.maxDescriptorSetStorageBuffers >= 8 &&
           limits.maxPerStageDescriptorSamplers >= 1 && limits.maxImageDimension2D >= 1024 &&
           limits.maxImageArrayLayers >= 8;
}

// Lower is better. Types not named here rank above a CPU implementation but below the three GPU
// kinds.
int typeRank(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return 0;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return 1;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 4;
    default:
        return 3;
    }
}

// Compares the type first, then the device-local memory, then the position in the list. A discrete
// GPU with 4 GiB thus beats an integrated one with 16 GiB, and heap size counts only between equal
// types. The index settles full ties, so the choice does not hang on the order of comparison.
bool preferred(const VulkanDeviceCandidate& candidate, const VulkanDeviceCandidate& best) {
    const int rank = typeRank(candidate.properties.deviceType);
    const int bestRank = typeRank(best.properties.deviceType);
    if (rank != bestRank)
        return rank < bestRank;
    const VkDeviceSize heap = candidate.largestDeviceLocalHeap();
    const VkDeviceSize bestHeap = best.largestDeviceLocalHeap();
    if (heap != bestHeap)
        return heap > bestHeap;
    return candidate.index < best.index;
}

} // namespace

std::vector<VulkanDeviceCandidate> enumerateVulkanDeviceCandidates(VkInstance instance,
                                                                   VkSurfaceKHR surface,
                                                                   std::uint32_t particleCapacity,
                                                                   VkPhysicalDevice outputDevice,
                                                                   bool headless,
                                                                   SurfaceFormatCache* formats) {
    if (!instance)
        return {};
    std::uint32_t count = 0;
    // The first call only asks for the number of devices, so that the vector can be sized for the
    // second.
    if (vkEnumeratePhysicalDevices(instance, &count, nullptr) != VK_SUCCESS || count == 0)
        return {};
    std::vector<VkPhysicalDevice> devices(count);
    const VkResult filled = vkEnumeratePhysicalDevices(instance, &count, devices.data());
    // VK_INCOMPLETE means that more devices exist than there was room for, as when one appears
    // between the calls. Those returned are still valid, so it is not treated as a failure.
    if (filled != VK_SUCCESS && filled != VK_INCOMPLETE)
        return {};
    // The second call may have written fewer handles than announced; the unused null ones are
    // dropped before they can be described.
    devices.resize(count);
    // Taken once, so all candidates of this list share the number.
    const std::uint64_t enumeration = enumerationCounter.fetch_add(1);
    const VulkanDeviceRequirements requirements{particleCapacity, outputDevice, headless};
    std::vector<VulkanDeviceCandidate> candidates;
    candidates.reserve(devices.size());
    for (std::uint32_t index = 0; index < devices.size(); ++index)
        candidates.push_back(
            describe(devices[index], index, enumeration, surface, requirements, formats));
    return candidates;
}

bool hasRequiredDeviceExtensions(const std::vector<VkExtensionProperties>& extensions) {
    // Each name in the required list has to be present; further extensions of the device do not
    // matter.
    return std::all_of(requiredDeviceExtensions.begin(), requiredDeviceExtensions.end(),
                       [&extensions](const char* name) { return hasExtension(extensions, name); });
}

void judgeVulkanDeviceCandidate(VulkanDeviceCandidate& candidate,
                                const VulkanDeviceRequirements& requirements) {
    auto& rejections = candidate.rejections;
    // Starts afresh, so a candidate can be judged again under other requirements without keeping
    // old reasons.
    rejections.clear();
    // Adds a reason and carries on, so a device that fails several checks shows them all at once.
    const auto reject = [&rejections](bool failed, const char* code, std::string message) {
        if (failed)
            rejections.push_back({code, std::move(message)});
    };
    reject(candidate.properties.apiVersion < requiredApiVersion, "api-version",
           "Vulkan 1.3 is required");
    reject(!candidate.vulkan12Features.timelineSemaphore, "timeline-semaphore",
           "timelineSemaphore is required");
    reject(!candidate.vulkan13Features.synchronization2, "synchronization2",
           "synchronization2 is required");
    // Tests the feature bit; the extension of the same name is looked for separately below, so a
    // device may be rejected for either or both.
    reject(!candidate.presentIdFeatures.presentId, "present-id",
           "VK_KHR_present_id and its feature are required");
    reject(!candidate.presentWaitFeatures.presentWait, "present-wait",
           "VK_KHR_present_wait and its feature are required");
    // Sorted by name, so that the messages come in the same order however the required list is
    // arranged. The array takes its size from that list, so the copy fits exactly.
    std::array<std::string_view, requiredDeviceExtensions.size()> sorted;
    std::copy(requiredDeviceExtensions.begin(), requiredDeviceExtensions.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.end());
    for (const std::string_view name : sorted)
        reject(!hasExtension(candidate.extensions, name), "required-extension",
               "Missing required extension " + std::string(name));
    // A null output device accepts any GPU.
    reject(requirements.outputDevice && requirements.outputDevice != candidate.physicalDevice,
           "output-mismatch", "The raw output belongs to a different GPU");
    reject(!hasUsableFamily(candidate, requirements.headless), "queue-family",
           "No graphics+compute queue family can present to this surface");
    // Without a surface to present to, empty format and mode lists are expected, so headless skips
    // this check and the next.
    reject(!requirements.headless && candidate.surfaceFormats.empty(), "surface-formats",
           "The surface exposes no usable formats");
    reject(!requirements.headless && candidate.presentModes.empty(), "present-modes",
           "The surface exposes no presentation modes");
    reject(!meetsLimits(candidate.properties.limits, requirements.particleCapacity),
           "renderer-limits", "Device limits do not satisfy Vorel renderer requirements");
    // Must follow the last check: any reason at all makes the device unsuitable.
    candidate.suitable = rejections.empty();
}

const VulkanDeviceCandidate*
preferredVulkanDeviceCandidate(const std::vector<VulkanDeviceCandidate>& candidates) {
    const VulkanDeviceCandidate* best = nullptr;
    for (const auto& candidate : candidates) {
        // The first suitable candidate is taken as it is. The null test comes first and keeps
        // preferred from being given an empty `best`. If none is suitable the result is null.
        if (candidate.suitable && (!best || preferred(candidate, *best)))
            best = &candidate;
    }
    return best;
}

const VulkanDeviceCandidate*
findVulkanDeviceCandidate(const std::vector<VulkanDeviceCandidate>& candidates,
                          const std::string& id) {
    // Suitability is not looked at here, so the caller may get a rejected candidate and has to
    // check it.
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&id](const auto& candidate) { return candidate.id == id; });
    return found == candidates.end() ? nullptr : &*found;
}

const VulkanDeviceCandidate*
findVulkanDeviceCandidateByUuid(const std::vector<VulkanDeviceCandidate>& candidates,
                                const std::array<std::uint8_t, VK_UUID_SIZE>& uuid) {
    // A device UUID stays the same across instances and processes, so it can find a GPU again
    // where the id, new in each enumeration, cannot. Rejected candidates are found too.
    const auto found =
        std::find_if(candidates.begin(), candidates.end(),
                     [&uuid](const auto& candidate) { return candidate.deviceUuid() == uuid; });
    return found == candidates.end() ? nullptr : &*found;
}

void logVulkanDeviceCandidates(const std::vector<VulkanDeviceCandidate>& candidates,
                               const char* policy, const VulkanDeviceCandidate* selected) {
    std::ostream& out = Debug::stream(Debug::Channel::Vulkan);
    for (const auto& candidate : candidates) {
        out << "[vulkan] candidate id=" << candidate.id << " index=" << candidate.index
            << " name=\"" << candidate.properties.deviceName
            << "\" type=" << vulkanDeviceTypeName(candidate.properties.deviceType)
            << " localHeap=" << candidate.largestDeviceLocalHeap()
            << " suitable=" << (candidate.suitable ? "yes" : "no") << std::endl;
        for (const auto& rejection : candidate.rejections)
            out << "[vulkan]   rejected " << rejection.code << ": " << rejection.message
                << std::endl;
    }
    // Streaming a null C string is undefined, so a missing policy is written as empty text.
    out << "[vulkan] selected policy=" << (policy ? policy : "");
    // A null selection is valid and logged as "none", so the log ends with a result either way.
    if (selected)
        out << " id=" << selected->id << " name=\"" << selected->properties.deviceName << "\"";
    else
        out << " none";
    out << std::endl;
}

std::string vulkanUuidHex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High half first, so 0x3f becomes "3f". Each byte gives two digits, leading zeroes
        // included, and no separators are added.
        hex.push_back(digits[bytes[i] >> 4]);
        hex.push_back(digits[bytes[i] & 0xF]);
    }
    return hex;
}

const char* vulkanDeviceTypeName(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return "integrated";
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return "discrete";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return "virtual";
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return "cpu";
    // Also covers values that later Vulkan headers may add, so the result is never null and can be
    // streamed directly.
    default:
        return "other";
    }
}

} // namespace Vorel
