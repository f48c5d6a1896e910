#pragma once

#include <string>

namespace vkr {

// The file Fontconfig matches to a font name or pattern ("DejaVu Sans",
// "DejaVu Sans:bold"); empty for an empty name or when nothing matches.
std::string matchFontFile(const std::string& name);
// Loads Fontconfig's configuration and font list, which the first match
// would otherwise wait for; any thread.
void prepareFontLookup();

} // namespace vkr
