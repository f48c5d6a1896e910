/*
 * Turns a Vulkan device's features and limits into script objects with one property per listed
 * member. The member lists are macros that take another macro: expanded with a counter they give
 * constants for the compile-time checks, and expanded with a setter they become a chain of builder
 * calls. Name and value of a property thus come from the same list entry. Features are grouped by
 * the structure they come from, while limits form one flat object.
 */
#include "modules/compositor/DeviceFeatureObjects.h"

#include "modules/compositor/ArrayBuilder.h"
#include "modules/compositor/ObjectBuilder.h"
#include "modules/compositor/VulkanDeviceMembers.h"
#include "renderer/VulkanDeviceCandidate.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Module {

namespace {

// Each entry becomes +1, so a list of three expands to 0 +1 +1 +1. Being variadic, it also accepts
// the array entries, which carry a length.
#define TESK_COUNT_ONE(...) +1
constexpr int coreFeatureCount = 0 TESK_VK_CORE_FEATURES(TESK_COUNT_ONE);
constexpr int vulkan11FeatureCount = 0 TESK_VK_VULKAN11_FEATURES(TESK_COUNT_ONE);
constexpr int vulkan12FeatureCount = 0 TESK_VK_VULKAN12_FEATURES(TESK_COUNT_ONE);
constexpr int vulkan13FeatureCount = 0 TESK_VK_VULKAN13_FEATURES(TESK_COUNT_ONE);
constexpr int limitCount =
    0 TESK_VK_LIMIT_NUMBERS(TESK_COUNT_ONE) TESK_VK_LIMIT_SIZES(TESK_COUNT_ONE)
        TESK_VK_LIMIT_ARRAYS(TESK_COUNT_ONE) TESK_VK_LIMIT_FLAGS(TESK_COUNT_ONE);
#undef TESK_COUNT_ONE

// Every feature of a structure is listed when the list spans its booleans
// (up to the structure's tail padding).
template <typename Features>
constexpr bool spansBooleans(std::size_t firstOffset, int count) {
    // On a 64-bit build the 47 booleans of Vulkan 1.2 take 188 bytes, and 192 remain from the
    // first one to the end of the structure: 192 is below 188 + 8, so the check holds. With 46
    // entries, 184 + 8 would no longer exceed 192.
    const std::size_t listed = count * sizeof(VkBool32);
    const std::size_t booleans = sizeof(Features) - firstOffset;
    return listed <= booleans && booleans < listed + alignof(Features);
}

// This structure holds nothing but booleans, so its size can be compared exactly.
static_assert(coreFeatureCount == 55 && sizeof(VkPhysicalDeviceFeatures) == 55 * sizeof(VkBool32));
static_assert(vulkan11FeatureCount == 12 &&
              spansBooleans<VkPhysicalDeviceVulkan11Features>(
                  offsetof(VkPhysicalDeviceVulkan11Features, storageBuffer16BitAccess), 12));
static_assert(vulkan12FeatureCount == 47 &&
              spansBooleans<VkPhysicalDeviceVulkan12Features>(
                  offsetof(VkPhysicalDeviceVulkan12Features, samplerMirrorClampToEdge), 47));
static_assert(vulkan13FeatureCount == 15 &&
              spansBooleans<VkPhysicalDeviceVulkan13Features>(
                  offsetof(VkPhysicalDeviceVulkan13Features, robustImageAccess), 15));
static_assert(limitCount == 106);

// The overload follows from the member's own type, which lets one setter macro serve unsigned,
// signed and float limits. JS_NewUint32 keeps values above 2147483647 positive.
qjs::Value limitNumber(JSContext* ctx, uint32_t value) {
    return qjs::Value::checked(ctx, JS_NewUint32(ctx, value));
}
qjs::Value limitNumber(JSContext* ctx, int32_t value) {
    return qjs::Value::checked(ctx, JS_NewInt32(ctx, value));
}
qjs::Value limitNumber(JSContext* ctx, float value) {
    return qjs::Value::checked(ctx, JS_NewFloat64(ctx, static_cast<double>(value)));
}

// The length is deduced from the array member itself, and the element type picks the limitNumber
// overload.
template <typename Element, std::size_t Length>
qjs::Value limitNumbers(JSContext* ctx, const Element (&values)[Length]) {
    ArrayBuilder array(ctx);
    for (const Element& value : values) {
        array.push(limitNumber(ctx, value));
    }
    return array.array;
}

bool enabled(VkBool32 value) {
    return value == VK_TRUE;
}

} // namespace

qjs::Value featuresToJs(JSContext* ctx, const Vorel::VulkanDeviceCandidate& candidate) {
// An entry geometryShader becomes .flag("geometryShader", enabled(features.geometryShader)). The
// name features is looked up where the macro expands, so each block below declares its own and the
// same macro reads a different structure.
#define TESK_SET_FEATURE(member) .flag(#member, enabled(features.member))
    ObjectBuilder core(ctx);
    {
        const VkPhysicalDeviceFeatures& features = candidate.features;
        core TESK_VK_CORE_FEATURES(TESK_SET_FEATURE);
    }
    ObjectBuilder vulkan11(ctx);
    {
        const VkPhysicalDeviceVulkan11Features& features = candidate.vulkan11Features;
        vulkan11 TESK_VK_VULKAN11_FEATURES(TESK_SET_FEATURE);
    }
    ObjectBuilder vulkan12(ctx);
    {
        const VkPhysicalDeviceVulkan12Features& features = candidate.vulkan12Features;
        vulkan12 TESK_VK_VULKAN12_FEATURES(TESK_SET_FEATURE);
    }
    ObjectBuilder vulkan13(ctx);
    {
        const VkPhysicalDeviceVulkan13Features& features = candidate.vulkan13Features;
        vulkan13 TESK_VK_VULKAN13_FEATURES(TESK_SET_FEATURE);
    }
#undef TESK_SET_FEATURE
    ObjectBuilder presentation(ctx);
    presentation.flag("presentId", enabled(candidate.presentIdFeatures.presentId))
        .flag("presentWait", enabled(candidate.presentWaitFeatures.presentWait));
    ObjectBuilder result(ctx);
    result.set("core", std::move(core.object))
        .set("vulkan11", std::move(vulkan11.object))
        .set("vulkan12", std::move(vulkan12.object))
        .set("vulkan13", std::move(vulkan13.object))
        .set("presentation", std::move(presentation.object));
    // A member of a local object is not moved implicitly on return, hence the explicit move.
    return std::move(result.object);
}

qjs::Value limitsToJs(JSContext* ctx, const VkPhysicalDeviceLimits& limits) {
    ObjectBuilder result(ctx);
#define TESK_SET_NUMBER(member) .set(#member, limitNumber(ctx, limits.member))
// Sizes become BigInts because a script number is exact only up to 2^53, while these values can
// use 64 bits.
#define TESK_SET_SIZE(member)                                                                      \
    .set(#member, result.raw(JS_NewBigUint64(ctx, static_cast<uint64_t>(limits.member))))
// The listed length is ignored here, since limitNumbers takes it from the array.
#define TESK_SET_ARRAY(member, length) .set(#member, limitNumbers(ctx, limits.member))
#define TESK_SET_FLAG(member) .flag(#member, enabled(limits.member))
    result TESK_VK_LIMIT_NUMBERS(TESK_SET_NUMBER) TESK_VK_LIMIT_SIZES(TESK_SET_SIZE)
        TESK_VK_LIMIT_ARRAYS(TESK_SET_ARRAY) TESK_VK_LIMIT_FLAGS(TESK_SET_FLAG);
#undef TESK_SET_NUMBER
#undef TESK_SET_SIZE
#undef TESK_SET_ARRAY
#undef TESK_SET_FLAG
    return std::move(result.object);
}

} // namespace Module
