/*
 * Checks which changes to the effect settings ask for a rebuild, and where parameter values end
 * up. The settings are active when the main switch and at least one pass are on. Turning a pass or
 * the switch raises both dirty flags only if that outcome changes; setting or clearing the config
 * raises them as well, while parameter changes leave them alone. Each row of the flag test starts
 * from settings whose flags markBuilt() has lowered.
 */
#include "effects/PostFxSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using Vorel::PostFxSettings;

Vorel::PostFxPass pass(const std::string& id, bool enabled = true) {
    Vorel::PostFxPass made;
    made.id = id;
    made.enabled = enabled;
    return made;
}

// Settings of the switch and passes "p0", "p1", ... as built for the GPU.
PostFxSettings built(bool enabled, const std::vector<bool>& passesOn) {
    Vorel::PostFxConfig config{enabled, {}};
    for (std::size_t i = 0; i < passesOn.size(); ++i) {
        config.passes.push_back(pass(std::string("p").append(std::to_string(i)), passesOn[i]));
    }
    PostFxSettings settings;
    settings.setConfig(config);
    // Setting the config raises the flags. They are lowered here so that a row sees only what its
    // own change does.
    settings.markBuilt();
    return settings;
}

struct FlagRow {
    const char* name;
    bool enabled;
    std::vector<bool> passesOn;
    std::function<void(PostFxSettings&)> change;
    bool raisesFlags;
};

TEST(PostFxSettingsTest, OnlyChangesOfWhatMustBeRebuiltRaiseTheFlags) {
    // In "last one off" p1 is off already, so turning p0 off leaves no pass on and the effects
    // end. In "one of two off" p0 stays on, so nothing needs rebuilding.
    const FlagRow rows[] = {
        {"unknown pass", true, {true}, [](auto& s) { s.setPassEnabled("nope", false); }, false},
        {"one of two off", true, {true, true}, [](auto& s) { s.setPassEnabled("p1", false); },
         false},
        {"last one off", true, {true, false}, [](auto& s) { s.setPassEnabled("p0", false); },
         true},
        {"first one on", true, {false, false}, [](auto& s) { s.setPassEnabled("p1", true); },
         true},
        {"pass while off", false, {true}, [](auto& s) { s.setPassEnabled("p0", false); }, false},
        {"same pass state", true, {true}, [](auto& s) { s.setPassEnabled("p0", true); }, false},
        {"switch on", false, {true}, [](auto& s) { s.setEnabled(true); }, true},
        {"unchanged switch", true, {true}, [](auto& s) { s.setEnabled(true); }, false},
        {"same config", true, {true}, [](auto& s) { s.setConfig({true, {pass("p0")}}); }, true},
        {"parameter", true, {true}, [](auto& s) { s.setParam("p0", "k", 1.0f); }, false},
        {"empty patch", true, {true}, [](auto& s) { s.patchParams("p0", {}); }, false},
        {"clear", true, {true}, [](auto& s) { s.clearConfig(); }, true},
    };
    for (const FlagRow& row : rows) {
        SCOPED_TRACE(row.name);
        PostFxSettings settings = built(row.enabled, row.passesOn);
        row.change(settings);
        EXPECT_EQ(settings.passesDirty(), row.raisesFlags);
        EXPECT_EQ(settings.resourcesDirty(), row.raisesFlags);
    }
}

TEST(PostFxSettingsTest, APassSwitchedWhileOffCountsOnceSwitchedOn) {
    PostFxSettings settings = built(false, {true});
    settings.setPassEnabled("p0", false);
    // The state of the pass is kept even though the main switch hides its effect for now.
    EXPECT_FALSE(settings.passes()[0].enabled);
    EXPECT_FALSE(settings.active());
    settings.setPassEnabled("p0", true);
    settings.setEnabled(true);
    EXPECT_TRUE(settings.active());
    EXPECT_TRUE(settings.passesDirty());
}

TEST(PostFxSettingsTest, ParametersGoToTheFirstPassOfTheIdAndMayChangeType) {
    PostFxSettings settings;
    // Two passes share the id "blur": the values must land in passes[0] and leave passes[1] empty.
    settings.setConfig({true, {pass("blur"), pass("blur"), pass("tint")}});
    settings.setParam("blur", "radius", 2.0f);
    settings.setParam("blur", "radius", glm::vec3(1.0f, 2.0f, 3.0f));
    settings.patchParams("tint", {{"amount", 0.5f}, {"mode", std::int32_t{2}}});
    // A patch touches just the names it holds: "amount" turns into a bool while "mode" keeps its
    // 2.
    settings.patchParams("tint", {{"amount", true}});
    // An id that no pass has is ignored and adds no pass, so the count below stays at three.
    settings.setParam("nope", "radius", 1.0f);
    const auto& passes = settings.passes();
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[0].params.at("radius"), Vorel::PostFxParamValue(glm::vec3(1.0f, 2.0f, 3.0f)));
    EXPECT_TRUE(passes[1].params.empty());
    EXPECT_EQ(passes[2].params.at("amount"), Vorel::PostFxParamValue(true));
    EXPECT_EQ(passes[2].params.at("mode"), Vorel::PostFxParamValue(std::int32_t{2}));
}

} // namespace
