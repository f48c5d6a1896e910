/*
 * Turns the window waiting for a GPU and the list of Vulkan candidates into one nested script
 * object. vulkanDeviceSelectionRequestToJs builds the window part and runs candidateToJs on each
 * candidate, which calls the helpers for memory, queue families and sparse properties and the
 * shared builders for features and limits. Each helper fills builders on the same JSContext and
 * moves the finished value out, so a builder is spent once its object or array has been taken. No
 * state is kept between calls, and the candidates are only read.
 */
#include "modules/compositor/DeviceSelectionRequest.h"

#include "modules/compositor/ArrayBuilder.h"
#include "modules/compositor/DeviceFeatureObjects.h"
#include "modules/compositor/FixedText.h"
#include "modules/compositor/ObjectBuilder.h"
#include "renderer/VulkanDeviceSelection.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

#include <cstdint>
#include <utility>

namespace Vorel {

namespace {

using Module::ArrayBuilder;
using Module::fixedText;
using Module::ObjectBuilder;

// Pairs one bit of a Vulkan flag word with the name scripts see. The tables below are passed to
// ObjectBuilder::flags together with the raw mask and two property names.
struct FlagName {
    uint32_t bit;
    const char* name;
};

// Bits follow VkMemoryHeapFlagBits, so a heap with flags 0x3 matches both entries.
constexpr FlagName heapFlags[] = {{0x1, "deviceLocal"}, {0x2, "multiInstance"}};
// Bits follow VkMemoryPropertyFlagBits: 0x6 matches hostVisible and hostCoherent. A bit above 0x20
// has no entry here, so this table gives it no name.
constexpr FlagName memoryTypeFlags[] = {{0x1, "deviceLocal"},  {0x2, "hostVisible"},
                                        {0x4, "hostCoherent"}, {0x8, "hostCached"},
                                        {0x10, "lazilyAllocated"}, {0x20, "protected"}};
// Bits follow VkQueueFlagBits: a family with 0x7 matches graphics, compute and transfer.
constexpr FlagName queueFlags[] = {{0x1, "graphics"}, {0x2, "compute"}, {0x4, "transfer"},
                                   {0x8, "sparseBinding"}, {0x10, "protected"}};

// Takes the array by reference so that Size is deduced from its type; a pointer parameter would
// lose the length that vulkanUuidHex needs.
template <std::size_t Size>
std::string uuid(const uint8_t (&bytes)[Size]) {
    return vulkanUuidHex(bytes, Size);
}

qjs::Value memoryToJs(JSContext* ctx, const VkPhysicalDeviceMemoryProperties& memory) {
    ArrayBuilder heaps(ctx);
    // memoryHeaps is a fixed-size array in which Vulkan fills only the first memoryHeapCount
    // entries, so the count is the bound and not the array's length. The same holds for
    // memoryTypes below.
    for (uint32_t index = 0; index < memory.memoryHeapCount; ++index) {
        const VkMemoryHeap& heap = memory.memoryHeaps[index];
        ObjectBuilder entry(ctx);
        // The size is a 64-bit VkDeviceSize and goes out as a BigInt, because a script number is
        // exact only up to 2^53.
        entry.number("index", index)
            .set("size", entry.raw(JS_NewBigUint64(ctx, heap.size)))
            .flags("flags", "flagNames", heap.flags, heapFlags);
        heaps.push(std::move(entry.object));
    }
    ArrayBuilder types(ctx);
    for (uint32_t index = 0; index < memory.memoryTypeCount; ++index) {
        const VkMemoryType& type = memory.memoryTypes[index];
        ObjectBuilder entry(ctx);
        // Heaps were pushed in index order, so heapIndex is also the position of the matching
        // entry in the heaps array: a type with heapIndex 1 lives in heaps[1].
        entry.number("index", index)
            .number("heapIndex", type.heapIndex)
            .flags("propertyFlags", "propertyFlagNames", type.propertyFlags, memoryTypeFlags);
        types.push(std::move(entry.object));
    }
    ObjectBuilder result(ctx);
    result.set("heaps", std::move(heaps.array)).set("types", std::move(types.array));
    // A member of a local is not moved implicitly on return; without std::move the value would be
    // copied.
    return std::move(result.object);
}

qjs::Value queueFamiliesToJs(JSContext* ctx,
                             const std::vector<VulkanDeviceCandidate::QueueFamily>& families) {
    ArrayBuilder array(ctx);
    for (const VulkanDeviceCandidate::QueueFamily& family : families) {
        // Vulkan allows a granularity of 0, 0, 0, which means that only whole mip levels can be
        // transferred, so zeros are passed on unchanged.
        ObjectBuilder granularity(ctx);
        granularity.number("width", family.minImageTransferGranularity.width)
            .number("height", family.minImageTransferGranularity.height)
            .number("depth", family.minImageTransferGranularity.depth);
        ObjectBuilder entry(ctx);
        entry.number("index", family.index)
            .flags("queueFlags", "queueFlagNames", family.queueFlags, queueFlags)
            .number("queueCount", family.queueCount)
            .number("timestampValidBits", family.timestampValidBits)
            .flag("presentationSupport", family.presentationSupport)
            .set("minImageTransferGranularity", std::move(granularity.object));
        array.push(std::move(entry.object));
    }
    return std::move(array.array);
}

qjs::Value sparseToJs(JSContext* ctx, const VkPhysicalDeviceSparseProperties& sparse) {
    ObjectBuilder result(ctx);
    // VkBool32 is a 32-bit integer, so each field is compared with VK_TRUE to get a real bool.
    result.flag("residencyStandard2DBlockShape", sparse.residencyStandard2DBlockShape == VK_TRUE)
        .flag("residencyStandard2DMultisampleBlockShape",
              sparse.residencyStandard2DMultisampleBlockShape == VK_TRUE)
        .flag("residencyStandard3DBlockShape", sparse.residencyStandard3DBlockShape == VK_TRUE)
        .flag("residencyAlignedMipSize", sparse.residencyAlignedMipSize == VK_TRUE)
        .flag("residencyNonResidentStrict", sparse.residencyNonResidentStrict == VK_TRUE);
    return std::move(result.object);
}

// Builds the nested values that need a loop or a builder of their own first, then writes the whole
// candidate in one chain. An unsuitable candidate gets the same full object as a suitable one;
// suitable and rejections tell a script the difference.
qjs::Value candidateToJs(JSContext* ctx, const VulkanDeviceCandidate& candidate) {
    const VkPhysicalDeviceProperties& properties = candidate.properties;
    const VkPhysicalDeviceDriverProperties& driver = candidate.driverProperties;
    ObjectBuilder conformance(ctx);
    conformance.number("major", driver.conformanceVersion.major)
        .number("minor", driver.conformanceVersion.minor)
        .number("subminor", driver.conformanceVersion.subminor)
        .number("patch", driver.conformanceVersion.patch);
    ArrayBuilder rejections(ctx);
    for (const VulkanDeviceCandidate::Rejection& rejection : candidate.rejections) {
        ObjectBuilder entry(ctx);
        entry.text("code", rejection.code).text("message", rejection.message);
        rejections.push(std::move(entry.object));
    }
    std::vector<std::string> extensions;
    // Extension names are fixed-size char arrays, so each becomes a std::string before textArray
    // takes the list.
    for (const VkExtensionProperties& extension : candidate.extensions) {
        extensions.push_back(fixedText(extension.extensionName));
    }
    ObjectBuilder object(ctx);
    // apiVersion stays in Vulkan's packed form: 1.3.0 is (1 << 22) + (3 << 12) = 4206592. The
    // driver version is passed on raw too, as its packing is up to the vendor.
    object.text("id", candidate.id)
        .number("index", candidate.index)
        .text("name", fixedText(properties.deviceName))
        .text("type", vulkanDeviceTypeName(properties.deviceType))
        .number("vendorId", properties.vendorID)
        .number("deviceId", properties.deviceID)
        .number("apiVersion", properties.apiVersion)
        .number("driverVersion", properties.driverVersion)
        .number("driverId", static_cast<uint32_t>(driver.driverID))
        .text("driverName", fixedText(driver.driverName))
        .text("driverInfo", fixedText(driver.driverInfo))
        .set("conformanceVersion", std::move(conformance.object))
        .text("deviceUuid", uuid(candidate.idProperties.deviceUUID))
        .text("driverUuid", uuid(candidate.idProperties.driverUUID))
        .text("pipelineCacheUuid", uuid(properties.pipelineCacheUUID))
        .flag("suitable", candidate.suitable)
        .set("rejections", std::move(rejections.array))
        .set("extensions", ObjectBuilder::textArray(ctx, extensions))
        .set("features", Module::featuresToJs(ctx, candidate))
        .set("limits", Module::limitsToJs(ctx, properties.limits))
        .set("sparseProperties", sparseToJs(ctx, properties.sparseProperties))
        .set("memory", memoryToJs(ctx, candidate.memoryProperties))
        .set("queueFamilies", queueFamiliesToJs(ctx, candidate.queueFamilies));
    return std::move(object.object);
}

} // namespace

qjs::Value vulkanDeviceSelectionRequestToJs(Scripting& runtime, const DeviceSelectionWindow& window,
                                            const std::vector<VulkanDeviceCandidate>& candidates) {
    JSContext* ctx = runtime.contextHandle();
    ObjectBuilder windowObject(ctx);
    windowObject.text("runtime", window.runtimeName)
        .text("title", window.title)
        .optionalText("role", window.role)
        .integer("logicalWidth", window.logicalWidth)
        .integer("logicalHeight", window.logicalHeight)
        .flag("fullscreen", window.fullscreen)
        .flag("transparent", window.transparent)
        .optionalText("display", window.display);
    // May be null, which is why the id below is chosen with a test. The id is one of the devices'
    // own ids, so a script can return preferredDeviceId as its answer.
    const VulkanDeviceCandidate* preferred = preferredVulkanDeviceCandidate(candidates);
    ArrayBuilder devices(ctx);
    for (const VulkanDeviceCandidate& candidate : candidates) {
        // Keeps the order of the candidates, including those that were rejected.
        devices.push(candidateToJs(ctx, candidate));
    }
    ObjectBuilder request(ctx);
    request.set("window", std::move(windowObject.object))
        .text("preferredDeviceId", preferred ? preferred->id : std::string())
        .set("devices", std::move(devices.array));
    return std::move(request.object);
}

} // namespace Vorel
