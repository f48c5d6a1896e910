#include "renderer/SpirvCode.h"

#include <cstring>

namespace Vorel {

std::optional<SpirvCode> SpirvCode::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() % sizeof(std::uint32_t) != 0)
        return std::nullopt;
    std::vector<std::uint32_t> words(bytes.size() / sizeof(std::uint32_t));
    std::memcpy(words.data(), bytes.data(), bytes.size());
    if (words.front() != magic)
        return std::nullopt;
    return SpirvCode(std::move(words));
}

VkResult SpirvCode::createModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                 VkShaderModule& module) {
    module = VK_NULL_HANDLE;
    const auto code = fromBytes(bytes);
    if (!code)
        return VK_ERROR_INITIALIZATION_FAILED;
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = code->words().size() * sizeof(std::uint32_t);
    info.pCode = code->words().data();
    return vkCreateShaderModule(device, &info, nullptr, &module);
}

} // namespace Vorel
