#pragma once

#include <string>

namespace vkr {

// The file Fontconfig matches to a font name or pattern ("DejaVu Sans",
// "DejaVu Sans:bold", "sans-serif"), whatever family it is of: a family
// that is not installed gets the font Fontconfig puts in its place. Empty
// for an empty name or when Fontconfig has no file to give.
std::string matchFontFile(const std::string& name);
// The file Fontconfig matches to the empty pattern: the system's default
// sans-serif font; empty when it has none. Any thread.
const std::string& defaultFontFile();
// Loads Fontconfig's configuration and font list, which the first match
// would otherwise wait for; any thread.
void prepareFontLookup();

} // namespace vkr
