#pragma once

#include <string>

namespace vkr {

// The file Fontconfig matches to a font name or pattern ("DejaVu Sans",
// "DejaVu Sans:bold", "sans-serif"); empty for an empty name, when nothing
// matches, or when the match is of a family the name did not ask for (the
// fallback Fontconfig offers for a font that is not installed).
std::string matchFontFile(const std::string& name);
// Loads Fontconfig's configuration and font list, which the first match
// would otherwise wait for; any thread.
void prepareFontLookup();

} // namespace vkr
