#include "renderer/FontFileLookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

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

std::vector<const FcChar8*> familiesOf(const FcPattern* pattern) {
    std::vector<const FcChar8*> found;
    FcChar8* family = nullptr;
    for (int index = 0;
         FcPatternGetString(pattern, FC_FAMILY, index, &family) == FcResultMatch; ++index) {
        found.push_back(family);
    }
    return found;
}

// Family names compare as Fontconfig compares them: blanks and case aside.
std::string familyKey(const FcChar8* family) {
    std::string key;
    for (const char* at = reinterpret_cast<const char*>(family); *at != '\0'; ++at) {
        if (*at != ' ') {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(*at)));
        }
    }
    return key;
}

bool sameFamily(const FcChar8* first, const FcChar8* second) {
    return familyKey(first) == familyKey(second);
}

bool holdsFamily(const std::vector<const FcChar8*>& list, const FcChar8* family) {
    return std::ranges::any_of(list, [&](const FcChar8* in) { return sameFamily(in, family); });
}

// Whether the match is a family the name asked for. Substitution puts the
// families that stand for a name (those of "sans-serif", say) before it and
// the fallbacks of every name after the last one asked for: a match among
// the latter is another font in place of a missing one. A name without a
// family asks for none.
bool matchesAskedFamily(const std::vector<const FcChar8*>& asked, const FcPattern* substituted,
                        const FcPattern* match) {
    if (asked.empty()) {
        return true;
    }
    std::vector<const FcChar8*> standing;
    size_t askedSeen = 0;
    for (const FcChar8* family : familiesOf(substituted)) {
        if (askedSeen == asked.size()) {
            break;
        }
        standing.push_back(family);
        askedSeen += holdsFamily(asked, family) ? 1 : 0;
    }
    return std::ranges::any_of(familiesOf(match), [&](const FcChar8* family) {
        return holdsFamily(standing, family);
    });
}

} // namespace

void prepareFontLookup() {
    configuration();
}

std::string matchFontFile(const std::string& name) {
    FcConfig* config = name.empty() ? nullptr : configuration();
    if (!config)
        return {};
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name.c_str())));
    if (!pattern)
        return {};
    const Pattern parsed(FcPatternDuplicate(pattern.get()));
    if (!parsed || !FcConfigSubstitute(config, pattern.get(), FcMatchPattern))
        return {};
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file ||
        !matchesAskedFamily(familiesOf(parsed.get()), pattern.get(), match.get()))
        return {};
    return reinterpret_cast<const char*>(file);
}

} // namespace vkr
