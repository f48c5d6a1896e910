// Shader bytes of any kind checked as shader assets are before they reach
// the driver, for a vertex and for a fragment stage. Accepted code is a
// whole number of words that starts with the SPIR-V magic word and holds
// the bytes unchanged and, as SPIR-V Tools' disassembler reads it, has a
// "main" entry point of the stage's execution model; refused code always
// says why; checking the same bytes twice gives the same answer.

#include "FuzzCheck.h"
#include "renderer/SpirvCode.h"

#include <spirv-tools/libspirv.hpp>

#include <cstdint>
#include <cstring>
#include <span>
#include <sstream>
#include <string>

namespace {

// Whether the disassembly of accepted code declares "main" for the stage:
// a line "OpEntryPoint <model> %<id> "main" <interface ids>".
bool disassemblyHasMainFor(const std::vector<std::uint32_t>& words, VkShaderStageFlagBits stage) {
    const spvtools::SpirvTools tools(SPV_ENV_VULKAN_1_3);
    std::string text;
    if (!tools.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_NONE))
        return false;
    const std::string model = stage == VK_SHADER_STAGE_VERTEX_BIT ? "Vertex" : "Fragment";
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string op, declared, id, name;
        fields >> op >> declared >> id >> name;
        if (op == "OpEntryPoint" && declared == model && name == "\"main\"")
            return true;
    }
    return false;
}

// What the check made of the bytes: the words, or why they were refused.
std::string verdict(std::span<const std::uint8_t> bytes, VkShaderStageFlagBits stage) {
    std::string refusal;
    const auto code = Vorel::SpirvCode::fromBytes(bytes, stage, &refusal);
    if (!code) {
        fuzzCheck(!refusal.empty(), "a refusal says why");
        return "refused: " + refusal;
    }
    const std::vector<std::uint32_t>& words = code->words();
    fuzzCheck(words.size() * sizeof(std::uint32_t) == bytes.size() && !words.empty() &&
                  words.front() == Vorel::SpirvCode::magic &&
                  std::memcmp(words.data(), bytes.data(), bytes.size()) == 0,
              "accepted code is the bytes as whole words after the magic word");
    fuzzCheck(disassemblyHasMainFor(words, stage),
              "accepted code has a \"main\" entry point for the stage it was checked for");
    return "accepted";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const VkShaderStageFlagBits stage : {VK_SHADER_STAGE_VERTEX_BIT, VK_SHADER_STAGE_FRAGMENT_BIT}) {
        const std::string first = verdict(bytes, stage);
        fuzzCheck(verdict(bytes, stage) == first, "checking twice gives the same answer");
    }
    return 0;
}
