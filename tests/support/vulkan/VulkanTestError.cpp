/*
 * Turns any result but VK_SUCCESS, positive codes such as VK_INCOMPLETE included, into an
 * exception that names the call.
 */
#include "VulkanTestError.h"

namespace TeskTest {

VulkanTestError::VulkanTestError(const std::string& call, VkResult result)
    : std::runtime_error(call + " failed with VkResult " + std::to_string(result))
    , result_(result) {}

void requireVkSuccess(VkResult result, const char* call) {
    if (result != VK_SUCCESS)
        throw VulkanTestError(call, result);
}

} // namespace TeskTest
