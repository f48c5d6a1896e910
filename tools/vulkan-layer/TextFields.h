#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace TeskVulkanLayer {

// Small pieces of the layer's text formats (the fault directives and the
// card descriptions).

std::string_view trimBlanks(std::string_view text);

// Splits "head<separator>tail" at the first separator; false when absent.
bool splitAt(std::string_view text, char separator, std::string_view& head, std::string_view& tail);

// A whole decimal number without sign; none when anything else is there or
// it does not fit.
std::optional<uint64_t> parseDecimal(std::string_view text);
std::optional<uint32_t> parseDecimal32(std::string_view text);

// 32 hexadecimal digits, dashes between them allowed and ignored.
std::optional<std::array<uint8_t, 16>> parseDeviceUuid(std::string_view text);

} // namespace TeskVulkanLayer
