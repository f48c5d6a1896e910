/*
 * Turns raw bytes into Vulkan shader modules along two paths. Loaded bytes pass through fromBytes,
 * which checks size, magic number, SPIR-V validity and entry point in that order, and only then
 * reach the driver; a refusal is logged and returned as an error. Built-in bytes skip those checks
 * and are merely copied into words. Both end in the same vkCreateShaderModule call.
 */
#include "renderer/SpirvCode.h"

#include "app/Debug.h"

#include <spirv-tools/libspirv.hpp>

#include <cstring>
#include <ostream>

namespace Vorel {
namespace {

// Instructions start after this many words.
constexpr std::size_t headerWords = 5;
constexpr std::uint32_t opEntryPoint = 15;
constexpr std::uint32_t executionModelVertex = 0;
constexpr std::uint32_t executionModelFragment = 4;
// The device is created for Vulkan 1.3 (SPIR-V up to 1.6); older modules
// validate under it too.
constexpr spv_target_env validationTarget = SPV_ENV_VULKAN_1_3;

std::optional<std::uint32_t> executionModelOf(VkShaderStageFlagBits stage) {
    switch (stage) {
    case VK_SHADER_STAGE_VERTEX_BIT:
        return executionModelVertex;
    case VK_SHADER_STAGE_FRAGMENT_BIT:
        return executionModelFragment;
    default:
        return std::nullopt;
    }
}

// A literal string operand: bytes packed four to a word, lowest byte first.
bool literalEquals(const std::uint32_t* words, std::size_t count, const char* text) {
    const std::size_t length = std::strlen(text);
    // The terminating zero is compared too, so "main" takes five bytes across two words,
    // 0x6E69616D and one whose lowest byte is 0; a longer name such as "main2" fails at the fifth
    // byte.
    for (std::size_t i = 0; i <= length; ++i) {
        if (i / 4 >= count)
            return false;
        const auto byte = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
        if (byte != text[i])
            return false;
    }
    return true;
}

} // namespace

std::optional<SpirvCode> SpirvCode::fromBytes(std::span<const std::uint8_t> bytes,
                                              VkShaderStageFlagBits stage,
                                              std::string* refusal) {
    std::string reason;
    std::vector<std::uint32_t> words;
    // Ten bytes, for example, are refused here, before anything is copied. The empty case must be
    // caught as well, because front() below needs a word.
    if (bytes.empty() || bytes.size() % sizeof(std::uint32_t) != 0) {
        reason = "not a whole number of 32-bit words";
    } else {
        words.resize(bytes.size() / sizeof(std::uint32_t));
        std::memcpy(words.data(), bytes.data(), bytes.size());
        if (words.front() != magic)
            reason = "no SPIR-V magic number";
        else
            reason = validate(words);
        // The scan relies on instruction lengths that validation has confirmed, so it runs only
        // when no reason has been found yet.
        if (reason.empty() && !hasMainEntryPoint(words, stage))
            reason = "no \"main\" entry point for the shader stage it is loaded for";
    }
    if (reason.empty())
        return SpirvCode(std::move(words));
    if (refusal)
        *refusal = std::move(reason);
    return std::nullopt;
}

VkResult SpirvCode::createModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                 VkShaderStageFlagBits stage, VkShaderModule& module) {
    // Cleared first, so that a refusal leaves the caller with a null handle.
    module = VK_NULL_HANDLE;
    std::string refusal;
    const auto code = fromBytes(bytes, stage, &refusal);
    if (!code) {
        Debug::stream(Debug::Channel::Vulkan)
            << "[vulkan] SPIR-V module refused: " << refusal << std::endl;
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    return createModule(device, code->words(), module);
}

VkResult SpirvCode::createBuiltInModule(VkDevice device, std::span<const std::uint8_t> bytes,
                                        VkShaderModule& module) {
    module = VK_NULL_HANDLE;
    // Copied: the driver reads whole aligned words.
    std::vector<std::uint32_t> words(bytes.size() / sizeof(std::uint32_t));
    // The length comes from the word count, not from the byte count: with 10 bytes the vector
    // holds 2 words, and copying all 10 would overrun it.
    std::memcpy(words.data(), bytes.data(), words.size() * sizeof(std::uint32_t));
    return createModule(device, words, module);
}

VkResult SpirvCode::createModule(VkDevice device, const std::vector<std::uint32_t>& words,
                                 VkShaderModule& module) {
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    // Vulkan takes this size in bytes, although the code pointer is to words.
    info.codeSize = words.size() * sizeof(std::uint32_t);
    info.pCode = words.data();
    return vkCreateShaderModule(device, &info, nullptr, &module);
}

std::string SpirvCode::validate(const std::vector<std::uint32_t>& words) {
    std::string diagnostic;
    spvtools::SpirvTools tools(validationTarget);
    tools.SetMessageConsumer([&diagnostic](spv_message_level_t, const char*,
                                           const spv_position_t&, const char* message) {
        // Keeps the first message only.
        if (diagnostic.empty())
            diagnostic = message;
    });
    if (tools.Validate(words))
        return {};
    // An empty string means valid to fromBytes, so a failure without a message still needs some
    // text.
    return diagnostic.empty() ? "invalid SPIR-V module" : diagnostic;
}

bool SpirvCode::hasMainEntryPoint(const std::vector<std::uint32_t>& words,
                                  VkShaderStageFlagBits stage) {
    const auto model = executionModelOf(stage);
    // Stages other than vertex and fragment have no model here, and their modules are therefore
    // refused.
    if (!model)
        return false;
    // Only called on validated modules: every instruction's word count is sound.
    for (std::size_t at = headerWords; at < words.size();) {
        // The first word of an instruction packs its length above its opcode: 0x0005000F is five
        // words long with opcode 15.
        const std::uint32_t count = words[at] >> 16;
        const std::uint32_t opcode = words[at] & 0xFFFF;
        // A zero length would keep the loop in place for ever.
        if (count == 0 || at + count > words.size())
            return false;
        // The execution model is word 1 and the name starts at word 3, which is why four words are
        // the minimum and the name may use count - 3. A "main" for another stage does not end the
        // search, as one module can hold several entry points.
        if (opcode == opEntryPoint && count >= 4 && words[at + 1] == *model &&
            literalEquals(&words[at + 3], count - 3, "main"))
            return true;
        at += count;
    }
    return false;
}

} // namespace Vorel
