/*
 * Looks up a Vulkan format by the exact, case-sensitive spelling of its enumerator, scanning a
 * small constant table. A name outside the table gives an empty optional, even if Vulkan defines
 * it.
 */
#include "tools/vulkan-layer/VkFormatNames.h"

#include <array>
#include <utility>

namespace TeskVulkanLayer {
namespace {

// Stringizing the enumerator keeps each name and value from drifting apart; a new format needs
// just one more line in the table.
#define TESK_NAMED_FORMAT(value)                                                                   \
    std::pair<std::string_view, VkFormat> {                                                        \
#value, value                                                                              \
    }

constexpr std::array formats{
    TESK_NAMED_FORMAT(VK_FORMAT_B8G8R8A8_UNORM),
    TESK_NAMED_FORMAT(VK_FORMAT_B8G8R8A8_SRGB),
    TESK_NAMED_FORMAT(VK_FORMAT_R8G8B8A8_UNORM),
    TESK_NAMED_FORMAT(VK_FORMAT_R8G8B8A8_SRGB),
    TESK_NAMED_FORMAT(VK_FORMAT_A8B8G8R8_UNORM_PACK32),
    TESK_NAMED_FORMAT(VK_FORMAT_A8B8G8R8_SRGB_PACK32),
    TESK_NAMED_FORMAT(VK_FORMAT_A2R10G10B10_UNORM_PACK32),
    TESK_NAMED_FORMAT(VK_FORMAT_A2B10G10R10_UNORM_PACK32),
};

#undef TESK_NAMED_FORMAT

} // namespace

std::optional<VkFormat> vkFormatFromName(std::string_view name) {
    for (const auto& [formatName, format] : formats) {
        if (formatName == name)
            return format;
    }
    return std::nullopt;
}

} // namespace TeskVulkanLayer
