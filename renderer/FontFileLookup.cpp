#include "renderer/FontFileLookup.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace vkr {

namespace {

struct PatternDestroy {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDestroy>;

struct ConfigDestroy {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

// Loaded once and released at exit (the library's own default configuration
// would stay allocated for good).
FcConfig* configuration() {
    static const std::unique_ptr<FcConfig, ConfigDestroy> config(FcInitLoadConfigAndFonts());
    return config.get();
}

// Fontconfig's best match for a pattern, substituted as for any match: a
// family that is not installed or an alias gives the font that stands in
// for it, whatever its family.
std::string matchedFile(const char* name) {
    FcConfig* config = configuration();
    if (!config)
        return {};
    const Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
    if (!pattern || !FcConfigSubstitute(config, pattern.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return {};
    return reinterpret_cast<const char*>(file);
}

} // namespace

void prepareFontLookup() {
    configuration();
}

std::string matchFontFile(const std::string& name) {
    return name.empty() ? std::string() : matchedFile(name.c_str());
}

const std::string& defaultFontFile() {
    // The configuration is read once, so its answer never changes.
    static const std::string file = matchedFile("");
    return file;
}

} // namespace vkr
