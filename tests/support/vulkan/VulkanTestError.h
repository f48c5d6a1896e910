#pragma once

#include <vulkan/vulkan.h>

#include <stdexcept>
#include <string>

namespace TeskTest {

// A set-up step of a test window failed. Carries the call's result so that a
// test injecting a fault into that step can check which result ended it.
class VulkanTestError : public std::runtime_error {
public:
    VulkanTestError(const std::string& call, VkResult result);

    VkResult result() const { return result_; }

private:
    VkResult result_;
};

// Throws VulkanTestError unless the result is VK_SUCCESS.
void requireVkSuccess(VkResult result, const char* call);

} // namespace TeskTest
