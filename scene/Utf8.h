#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Vorel {

// One decoded character and its ordinal in the decoded sequence; colour
// areas and caret queries count characters in this unit, never bytes.
struct DecodedCodepoint {
    std::uint32_t codepoint = 0;
    std::uint64_t index = 0;
};

inline constexpr std::uint32_t replacementCharacter = 0xFFFD;

// Never fails: a malformed sequence becomes U+FFFD. Overlong forms,
// surrogates and values up to 0x1FFFFF pass unchecked.
std::vector<DecodedCodepoint> decodeCodepoints(std::string_view text);

} // namespace Vorel
