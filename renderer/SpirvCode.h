#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Vorel {

// SPIR-V words checked before they reach the driver: shader bytes from
// assets may be anything, and a driver is not required to survive bad code.
class SpirvCode {
public:
    static constexpr std::uint32_t magic = 0x07230203;

    // Nothing unless the bytes are non-empty, a whole number of words and
    // start with the SPIR-V magic word. The words are copied into aligned
    // storage.
    static std::optional<SpirvCode> fromBytes(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint32_t>& words() const { return words_; }

    // Creates a shader module from checked bytes; bytes that fail the check
    // answer VK_ERROR_INITIALIZATION_FAILED without calling the driver.
    static VkResult createModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                 VkShaderModule& module);

private:
    explicit SpirvCode(std::vector<std::uint32_t> words)
        : words_(std::move(words)) {}

    std::vector<std::uint32_t> words_;
};

} // namespace Vorel
