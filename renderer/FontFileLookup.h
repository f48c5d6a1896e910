#pragma once

#include <string>

namespace vkr {

// The file Fontconfig matches to a font name or pattern ("DejaVu Sans",
// "DejaVu Sans:bold"); empty for an empty name or when nothing matches.
std::string matchFontFile(const std::string& name);

} // namespace vkr
