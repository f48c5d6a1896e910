#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Vorel {

// SPIR-V checked before it reaches the driver: shader bytes from assets may
// be anything, and a driver is not required to survive bad code.
class SpirvCode {
public:
    static constexpr std::uint32_t magic = 0x07230203;

    // Nothing unless the bytes are a whole number of words starting with the
    // SPIR-V magic word, the module passes the validator for the renderer's
    // Vulkan version, and it has a "main" entry point for `stage`. The words
    // are copied into aligned storage; a non-null `refusal` receives why the
    // bytes were refused.
    static std::optional<SpirvCode> fromBytes(std::span<const std::uint8_t> bytes,
                                              VkShaderStageFlagBits stage,
                                              std::string* refusal = nullptr);

    const std::vector<std::uint32_t>& words() const { return words_; }

    // Creates a shader module for `stage` from checked bytes; bytes that
    // fail the check answer VK_ERROR_INITIALIZATION_FAILED without calling
    // the driver (the reason goes to the vulkan debug channel).
    static VkResult createModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                 VkShaderStageFlagBits stage, VkShaderModule& module);
    // The same for a program built into the executable, which the validator
    // checked when the project was built: not checked again at every start.
    static VkResult createBuiltInModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                        VkShaderModule& module);

private:
    explicit SpirvCode(std::vector<std::uint32_t> words)
        : words_(std::move(words)) {}

    static std::string validate(const std::vector<std::uint32_t>& words);
    static VkResult createModule(VkDevice device, const std::vector<std::uint32_t>& words,
                                 VkShaderModule& module);
    static bool hasMainEntryPoint(const std::vector<std::uint32_t>& words,
                                  VkShaderStageFlagBits stage);

    std::vector<std::uint32_t> words_;
};

} // namespace Vorel
