// Shader bytes of any kind checked as shader assets are before they reach
// the driver, for a vertex and for a fragment stage. Accepted code is a
// whole number of words that starts with the SPIR-V magic word and holds
// the bytes unchanged; refused code always says why; checking the same
// bytes twice gives the same answer.

#include "FuzzCheck.h"
#include "renderer/SpirvCode.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace {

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
