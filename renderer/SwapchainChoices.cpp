/*
 * Turns what a surface and GPU report into the settings for a swapchain and its multisampling.
 * Each choice is a separate static function that keeps no state, so they can be called in any
 * order; only sampleCount builds on another, normalisedSampleRequest, and expects a limit such as
 * maxUsableSampleCount returns. Preferences are tried in order, with a fixed fallback when none is
 * offered.
 */
#include "renderer/SwapchainChoices.h"

#include "app/Debug.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <limits>

namespace Vorel {
namespace {

std::ostream& vulkanLog() {
    return Debug::stream(Debug::Channel::Vulkan);
}

// The result points into `formats`, so it is valid only while that vector is unchanged; null means
// the format is not offered with the sRGB non-linear colour space.
const VkSurfaceFormatKHR* findFormat(const std::vector<VkSurfaceFormatKHR>& formats,
                                     VkFormat format) {
    const auto found = std::find_if(formats.begin(), formats.end(), [format](const auto& entry) {
        return entry.format == format && entry.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    });
    return found == formats.end() ? nullptr : &*found;
}

bool hasAlphaLayout(VkFormat format) {
    return format == VK_FORMAT_R8G8B8A8_UNORM || format == VK_FORMAT_R8G8B8A8_SRGB ||
           format == VK_FORMAT_A8B8G8R8_UNORM_PACK32;
}

// Multiplies in 64 bits, so large sizes cannot overflow before the clamp: 1280 at scale 2 gives
// 2560, cut to `maximum` if that is lower. A zero or negative size or scale counts as 1. `minimum`
// must not exceed `maximum`, as std::clamp requires.
std::uint32_t scaledSide(int logical, int scale, std::uint32_t minimum, std::uint32_t maximum) {
    const auto side = static_cast<std::uint64_t>(std::max(scale, 1)) *
                      static_cast<std::uint64_t>(std::max(logical, 1));
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(side, minimum, maximum));
}

} // namespace

VkSurfaceFormatKHR SwapchainChoices::surfaceFormat(const std::vector<VkSurfaceFormatKHR>& formats) {
    if (formats.empty()) {
        std::cerr << "No available surface formats provided to choose_swap_surface_format\n";
        // VK_FORMAT_UNDEFINED is the caller's sign that nothing could be chosen; calling front()
        // on an empty list further down would be undefined.
        return {VK_FORMAT_UNDEFINED, static_cast<VkColorSpaceKHR>(0)};
    }
    vulkanLog() << "[vulkan] Available surface formats:\n";
    for (const auto& entry : formats)
        vulkanLog() << "[vulkan] Format: " << entry.format << ", ColorSpace: " << entry.colorSpace
                    << '\n';
    vulkanLog().flush();
    if (const auto* srgb = findFormat(formats, VK_FORMAT_B8G8R8A8_SRGB)) {
        vulkanLog() << "[vulkan] Selected format: B8G8R8A8_SRGB with SRGB_NONLINEAR" << std::endl;
        return *srgb;
    }
    if (const auto* unorm = findFormat(formats, VK_FORMAT_B8G8R8A8_UNORM)) {
        vulkanLog()
            << "[vulkan] Selected format: B8G8R8A8_UNORM with SRGB_NONLINEAR (sRGB unavailable)"
            << std::endl;
        return *unorm;
    }
    // Unlike the two searches above, this one takes the first match in the surface's own order and
    // accepts it in whatever colour space it comes.
    const auto alpha = std::find_if(formats.begin(), formats.end(),
                                    [](const auto& entry) { return hasAlphaLayout(entry.format); });
    if (alpha != formats.end()) {
        vulkanLog() << "[vulkan] Selected format with alpha: " << alpha->format << std::endl;
        return *alpha;
    }
    vulkanLog() << "[vulkan] Falling back to first available format: " << formats.front().format
                << std::endl;
    return formats.front();
}

VkPresentModeKHR SwapchainChoices::presentMode(const std::vector<VkPresentModeKHR>& modes,
                                               bool rawOutput) {
    // FIFO can be returned without looking in `modes`, because Vulkan requires every surface that
    // can present to support it.
    if (rawOutput)
        return VK_PRESENT_MODE_FIFO_KHR;
    const bool mailbox =
        std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_MAILBOX_KHR) != modes.end();
    return mailbox ? VK_PRESENT_MODE_MAILBOX_KHR : VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D SwapchainChoices::extent(const VkSurfaceCapabilitiesKHR& capabilities,
                                    const SwapchainSizing& sizing) {
    const VkExtent2D current = capabilities.currentExtent;
    vulkanLog() << "[vulkan] Choosing swap extent:\n"
                << "[vulkan] Current extent (driver): " << current.width << "x" << current.height
                << "\n[vulkan] Desired extent (logical): " << sizing.width << "x" << sizing.height
                << "\n[vulkan] Buffer scale: " << sizing.bufferScale << std::endl;
    // A width of all ones is Vulkan's way of saying that the swapchain decides the surface's size.
    // Any other value on a raw output is the size in force, so it is used as it is, without the
    // logical size or buffer scale. A raw output without a fixed size goes on to the computed
    // extent.
    if (sizing.rawOutput && current.width != std::numeric_limits<std::uint32_t>::max())
        return current;
    const VkExtent2D chosen{
        scaledSide(sizing.width, sizing.bufferScale, capabilities.minImageExtent.width,
                   capabilities.maxImageExtent.width),
        scaledSide(sizing.height, sizing.bufferScale, capabilities.minImageExtent.height,
                   capabilities.maxImageExtent.height)};
    vulkanLog() << "[vulkan] Final extent: " << chosen.width << "x" << chosen.height << std::endl;
    return chosen;
}

std::uint32_t SwapchainChoices::imageCount(const VkSurfaceCapabilitiesKHR& capabilities) {
    // A minimum of 2 asks for 3 images. A maximum of 2 brings that back to 2, while a maximum of 0
    // means there is no limit.
    const std::uint32_t wanted = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && capabilities.maxImageCount < wanted)
        return capabilities.maxImageCount;
    return wanted;
}

VkCompositeAlphaFlagBitsKHR SwapchainChoices::compositeAlpha(VkCompositeAlphaFlagsKHR supported,
                                                             bool transparentSurface) {
    if (!transparentSurface) {
        vulkanLog() << "[vulkan] Composite alpha: OPAQUE (configured)" << std::endl;
        return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    }
    struct Choice {
        VkCompositeAlphaFlagBitsKHR bit;
        const char* name;
    };
    // Order is preference: the first mode that is also in `supported` wins, so a surface offering
    // both post-multiplied and inherit gets post-multiplied.
    static constexpr std::array<Choice, 3> preferred{{
        {VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR, "PRE_MULTIPLIED"},
        {VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, "POST_MULTIPLIED"},
        {VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR, "INHERIT"},
    }};
    for (const Choice& choice : preferred) {
        if (supported & choice.bit) {
            vulkanLog() << "[vulkan] Composite alpha: " << choice.name << std::endl;
            return choice.bit;
        }
    }
    vulkanLog() << "[vulkan] Composite alpha: OPAQUE (fallback)" << std::endl;
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

int SwapchainChoices::normalisedSampleRequest(int requested) {
    // Accepts just the counts above 1 that have a Vulkan flag, so 0, 3 and negative numbers become
    // 1 instead of turning into an invalid flag in sampleCount.
    switch (requested) {
    case 2:
    case 4:
    case 8:
    case 16:
    case 32:
    case 64:
        return requested;
    default:
        return 1;
    }
}

VkSampleCountFlagBits SwapchainChoices::maxUsableSampleCount(VkSampleCountFlags colourCounts,
                                                             VkSampleCountFlags depthCounts) {
    // Colour and depth attachments are used at the same count, so only bits set in both masks
    // qualify. Colour counts of 1, 2, 4 and 8 with depth counts of 1, 2 and 4 give 4.
    const VkSampleCountFlags shared = colourCounts & depthCounts;
    for (const VkSampleCountFlagBits count :
         {VK_SAMPLE_COUNT_64_BIT, VK_SAMPLE_COUNT_32_BIT, VK_SAMPLE_COUNT_16_BIT,
          VK_SAMPLE_COUNT_8_BIT, VK_SAMPLE_COUNT_4_BIT, VK_SAMPLE_COUNT_2_BIT}) {
        if (shared & count)
            return count;
    }
    // Also the answer when the masks share no bit at all.
    return VK_SAMPLE_COUNT_1_BIT;
}

VkSampleCountFlagBits SwapchainChoices::sampleCount(int requested,
                                                    VkSampleCountFlagBits maxUsable) {
    const int normalised = normalisedSampleRequest(requested);
    // Each Vulkan sample flag has the numeric value of its count, VK_SAMPLE_COUNT_8_BIT being 8,
    // so the smaller number is itself a valid flag. A request of 8 with a limit of 4 gives 4; a
    // request of 3 is first normalised to 1. A count below the limit is not checked against the
    // device's masks here.
    return static_cast<VkSampleCountFlagBits>(std::min(normalised, static_cast<int>(maxUsable)));
}

} // namespace Vorel
