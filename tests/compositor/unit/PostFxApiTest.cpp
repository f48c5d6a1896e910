/*
 * Checks the post-processing part of the C interface from the raw records to the renderer. The
 * conversion tests feed C records to cParamToEngine and cConfigToEngine and look at the engine
 * values. The API tests call the exported functions on a compositor with two hand-made windows and
 * compare two places that must agree: the passes stored in the window and the settings held by the
 * renderer's backend. The functions reach the compositor through TeskGlobal, so the fixture keeps
 * that service registered while they run.
 */
#include "compositor/Compositor.h"
#include "compositor/PostFxConversion.h"
#include "compositor/tesk_compositor.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "effects/EffectBackends.h"
#include "effects/VulkanPostFxBackend.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Vorel::PostFxParamValue;

// The sizes assume 8-byte pointers. In a parameter, type is followed by padding up to the name
// pointer at 8, and the value takes the 16 bytes from 16 to 32, enough for four floats.
TEST(PostFxRecordTest, LayoutsAreTheExportedOnes) {
    EXPECT_EQ(sizeof(TeskPostFxParam), 32u);
    EXPECT_EQ(sizeof(TeskPostFxPass), 56u);
    EXPECT_EQ(sizeof(TeskPostFxConfig), 24u);
    const std::size_t offsets[][2] = {
        {offsetof(TeskPostFxParam, type), 0},       {offsetof(TeskPostFxParam, name), 8},
        {offsetof(TeskPostFxParam, value), 16},     {offsetof(TeskPostFxPass, id), 0},
        {offsetof(TeskPostFxPass, enabled), 8},     {offsetof(TeskPostFxPass, vert), 16},
        {offsetof(TeskPostFxPass, frag), 24},       {offsetof(TeskPostFxPass, mode), 32},
        {offsetof(TeskPostFxPass, params), 40},     {offsetof(TeskPostFxPass, paramCount), 48},
        {offsetof(TeskPostFxConfig, enabled), 0},   {offsetof(TeskPostFxConfig, passes), 8},
        {offsetof(TeskPostFxConfig, passCount), 16},
    };
    for (const auto& [actual, expected] : offsets) {
        EXPECT_EQ(actual, expected);
    }
}

// The value is a union that is filled through its vector form. A float parameter reads the first
// component, but integer and boolean ones share the same bytes and have to be set by the caller
// afterwards.
TeskPostFxParam param(int32_t type, const char* name, float a = 0, float b = 0, float c = 0,
                      float d = 0) {
    TeskPostFxParam made{};
    made.type = type;
    made.name = name;
    made.value.asVec[0] = a;
    made.value.asVec[1] = b;
    made.value.asVec[2] = c;
    made.value.asVec[3] = d;
    return made;
}

// Types 0 to 5 are float, integer, boolean and vectors of two, three and four floats; the shorter
// vectors ignore the remaining components.
TEST(PostFxConversionTest, ParametersTakeTheAlternativeOfTheirType) {
    TeskPostFxParam integer = param(1, "i");
    integer.value.asInt = -7;
    TeskPostFxParam flag = param(2, "b");
    flag.value.asBool = true;
    // The last two rows have types outside that range. They become the float 0 rather than the
    // first component, which is 1, so an unknown type does not leak raw values into the engine.
    const std::pair<TeskPostFxParam, PostFxParamValue> rows[] = {
        {param(0, "f", 0.5f), 0.5f},
        {integer, int32_t{-7}},
        {flag, true},
        {param(3, "v", 1, 2, 3, 4), glm::vec2(1, 2)},
        {param(4, "v", 1, 2, 3, 4), glm::vec3(1, 2, 3)},
        {param(5, "v", 1, 2, 3, 4), glm::vec4(1, 2, 3, 4)},
        {param(9, "x", 1, 2, 3, 4), 0.0f},
        {param(-1, "x", 1, 2, 3, 4), 0.0f},
    };
    for (const auto& [given, expected] : rows) {
        SCOPED_TRACE(given.type);
        EXPECT_EQ(TeskInternal::cParamToEngine(given), expected);
    }
}

TEST(PostFxConversionTest, PassesKeepTheirOrderAndNamedParametersTheLastValue) {
    // The blur pass counts only three of these four entries. The nameless one is skipped and the
    // second strength overwrites the first, which leaves a single parameter with the value 2; the
    // fourth must not be read.
    const TeskPostFxParam params[] = {param(0, "strength", 1), param(0, nullptr, 5),
                                      param(0, "strength", 2), param(1, "unseen")};
    // Null strings are expected to become empty ones, and a negative parameter count to mean no
    // parameters even though the pointer is valid.
    const TeskPostFxPass passes[] = {
        {"blur", true, "/rom/v.spv", "/rom/f.spv", 7, params, 3},
        {nullptr, false, nullptr, nullptr, 0, params, 0},
        {"tint", true, "", "", 0, params, -2},
    };
    const Vorel::PostFxConfig converted = TeskInternal::cConfigToEngine({true, passes, 3});
    EXPECT_TRUE(converted.enabled);
    ASSERT_EQ(converted.passes.size(), 3u);
    const Vorel::PostFxPass& blur = converted.passes[0];
    EXPECT_EQ(blur.id, "blur");
    EXPECT_TRUE(blur.enabled);
    EXPECT_EQ(blur.vert, "/rom/v.spv");
    EXPECT_EQ(blur.frag, "/rom/f.spv");
    // Mode 7 is not a known value and comes out as 1, while 0 stays 0 in the pass below.
    EXPECT_EQ(blur.uiMode, 1);
    ASSERT_EQ(blur.params.size(), 1u);
    EXPECT_EQ(blur.params.at("strength"), PostFxParamValue(2.0f));
    const Vorel::PostFxPass& unnamed = converted.passes[1];
    EXPECT_EQ(unnamed.id, "");
    EXPECT_FALSE(unnamed.enabled);
    EXPECT_EQ(unnamed.vert, "");
    EXPECT_EQ(unnamed.uiMode, 0);
    EXPECT_TRUE(converted.passes[2].params.empty());
    // A negative pass count gives an empty list instead of being used as a huge size.
    EXPECT_TRUE(TeskInternal::cConfigToEngine({true, passes, -1}).passes.empty());
}

// The compositor with one window record: with a renderer that has no
// device yet, or without one.
class PostFxApiTest : public ::testing::Test {
protected:
    PostFxApiTest() {
        // Installed before the renderer is made, because sent() relies on the renderer holding a
        // Vulkan post-processing backend.
        Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
        auto drawn = std::make_unique<Vorel::Window>();
        drawn->id = 1;
        drawn->renderer = std::make_unique<Vorel::VulkanRenderer>();
        compositor_.windows[1] = std::move(drawn);
        auto bare = std::make_unique<Vorel::Window>();
        bare->id = 2;
        compositor_.windows[2] = std::move(bare);
    }

    Vorel::Window& window() { return *compositor_.getWindow(1); }
    // What the renderer was told, as opposed to what the window stores. The cast to a reference
    // throws if the backend is of another kind, so a wrong setup fails the test instead of reading
    // a foreign object.
    const Vorel::PostFxSettings& sent() {
        return dynamic_cast<Vorel::VulkanPostFxBackend&>(*window().renderer->post_fx_backend)
            .settings();
    }
    // Stores two passes that share the id blur, so the tests can see which of them a call by id
    // changes. Only the first has a parameter.
    void configure() {
        const TeskPostFxParam params[] = {param(0, "strength", 1)};
        const TeskPostFxPass passes[] = {{"blur", true, "v", "f", 0, params, 1},
                                         {"blur", true, "v", "f", 0, nullptr, 0}};
        const TeskPostFxConfig config{true, passes, 2};
        ASSERT_TRUE(tesk_set_window_postfx(1, &config));
    }

    // Declared in order of dependence: the compositor refers to the assets and the services point
    // at both, so destruction in reverse order withdraws the services first. They are optional so
    // that a test can withdraw them early.
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    std::optional<TeskGlobal::ScopedServices> services_{
        std::in_place, TeskGlobal::Services{&assets_, nullptr, nullptr, &compositor_, nullptr}};
};

TEST_F(PostFxApiTest, EveryFunctionRefusesMissingWindowsRenderersAndArguments) {
    const TeskPostFxConfig config{true, nullptr, 0};
    const TeskPostFxParam named = param(0, "strength", 1);
    const TeskPostFxParam unnamed = param(0, nullptr, 1);
    // Wraps the functions behind one signature, as some return a bool and others an int32_t.
    const std::function<bool(uint32_t)> calls[] = {
        [&](uint32_t id) { return tesk_set_window_postfx(id, &config); },
        [&](uint32_t id) { return tesk_set_window_postfx_enabled(id, 1) != 0; },
        [&](uint32_t id) { return tesk_set_window_postfx_pass_enabled(id, "blur", 1) != 0; },
        [&](uint32_t id) { return tesk_set_window_postfx_param(id, "blur", &named); },
        [&](uint32_t id) { return tesk_patch_window_postfx_params(id, "blur", &named, 1); },
    };
    for (const auto& call : calls) {
        EXPECT_FALSE(call(7)) << "unknown window";
        EXPECT_FALSE(call(2)) << "no renderer";
        // The first call stores a configuration without passes, so the later ones name a pass that
        // does not exist and still succeed.
        EXPECT_TRUE(call(1));
    }
    EXPECT_FALSE(tesk_set_window_postfx(1, nullptr));
    EXPECT_EQ(tesk_set_window_postfx_pass_enabled(1, nullptr, 1), 0);
    EXPECT_FALSE(tesk_set_window_postfx_param(1, nullptr, &named));
    EXPECT_FALSE(tesk_set_window_postfx_param(1, "blur", nullptr));
    // A single parameter without a name is refused, whereas in a patch such an entry is only
    // skipped.
    EXPECT_FALSE(tesk_set_window_postfx_param(1, "blur", &unnamed));
    EXPECT_FALSE(tesk_patch_window_postfx_params(1, nullptr, &named, 1));
    // The null list is refused even with a count of 0; a valid list with count 0 succeeds.
    EXPECT_FALSE(tesk_patch_window_postfx_params(1, "blur", nullptr, 0));
    // Withdraws the compositor while window 1 still exists, so the refusals below come from the
    // missing service alone.
    services_.reset();
    for (const auto& call : calls) {
        EXPECT_FALSE(call(1)) << "no compositor";
    }
}

TEST_F(PostFxApiTest, AConfigurationReplacesTheStoredOneAndReachesTheRenderer) {
    configure();
    EXPECT_TRUE(window().postFxEnabled);
    ASSERT_EQ(window().postFxPasses.size(), 2u);
    EXPECT_EQ(sent().passes().size(), 2u);
    EXPECT_TRUE(sent().enabled());
    // Enabled with no passes is a valid configuration, and it has to clear the two earlier passes
    // in the window and in the renderer alike.
    const TeskPostFxConfig empty{true, nullptr, 0};
    ASSERT_TRUE(tesk_set_window_postfx(1, &empty));
    EXPECT_TRUE(window().postFxEnabled);
    EXPECT_TRUE(window().postFxPasses.empty());
    EXPECT_TRUE(sent().passes().empty());
}

// As many passes as a renderer can run are taken; one more is refused
// before a single pass is read, and the stored configuration stays.
TEST_F(PostFxApiTest, MorePassesThanARendererRunsAreRefused) {
    configure();
    const std::vector<TeskPostFxPass> passes(Vorel::maxPostFxPasses,
                                             TeskPostFxPass{"p", true, "v", "f", 0, nullptr, 0});
    const int32_t most = static_cast<int32_t>(passes.size());
    // The second record has a null array with the largest count, so reading even one pass before
    // checking the count would crash.
    const TeskPostFxConfig tooMany[] = {{true, passes.data(), most + 1},
                                        {true, nullptr, std::numeric_limits<int32_t>::max()}};
    for (const TeskPostFxConfig& config : tooMany) {
        EXPECT_FALSE(tesk_set_window_postfx(1, &config));
        // Still the two passes from configure(), so a refusal leaves no partial change behind.
        EXPECT_EQ(window().postFxPasses.size(), 2u);
    }
    const TeskPostFxConfig full{true, passes.data(), most};
    ASSERT_TRUE(tesk_set_window_postfx(1, &full));
    EXPECT_EQ(sent().passes().size(), passes.size());
}

// Both passes are called blur, and only the one at index 0 may be switched off.
TEST_F(PostFxApiTest, SwitchesGoToTheFirstPassOfTheIdAndUnknownIdsAreNoError) {
    configure();
    EXPECT_EQ(tesk_set_window_postfx_enabled(1, 0), 1);
    EXPECT_FALSE(window().postFxEnabled);
    EXPECT_FALSE(sent().enabled());
    EXPECT_EQ(tesk_set_window_postfx_pass_enabled(1, "blur", 0), 1);
    EXPECT_FALSE(window().postFxPasses[0].enabled);
    EXPECT_TRUE(window().postFxPasses[1].enabled);
    EXPECT_FALSE(sent().passes()[0].enabled);
    // Success here means that the window could take the call, not that a pass was found.
    EXPECT_EQ(tesk_set_window_postfx_pass_enabled(1, "nothing", 0), 1);
}

TEST_F(PostFxApiTest, ParametersAreStoredBesideTheOthersOfThePass) {
    configure();
    const TeskPostFxParam radius = param(4, "radius", 1, 2, 3);
    ASSERT_TRUE(tesk_set_window_postfx_param(1, "blur", &radius));
    // Strength replaces the value 1 from configure(), gain is added and the nameless entry is
    // dropped. With radius from the call before, that makes three parameters.
    const TeskPostFxParam patch[] = {param(0, "strength", 3), param(0, nullptr, 9),
                                     param(0, "gain", 4)};
    ASSERT_TRUE(tesk_patch_window_postfx_params(1, "blur", patch, 3));
    // An empty patch succeeds and must not clear what is already stored.
    ASSERT_TRUE(tesk_patch_window_postfx_params(1, "blur", patch, 0));
    ASSERT_TRUE(tesk_set_window_postfx_param(1, "nothing", &radius));
    // The same checks run on the window's copy and on the renderer's, which would differ if a call
    // updated only one of them.
    const Vorel::PostFxParams* stores[] = {&window().postFxPasses[0].params,
                                           &sent().passes()[0].params};
    for (const Vorel::PostFxParams* params : stores) {
        ASSERT_EQ(params->size(), 3u);
        EXPECT_EQ(params->at("radius"), PostFxParamValue(glm::vec3(1, 2, 3)));
        EXPECT_EQ(params->at("strength"), PostFxParamValue(3.0f));
        EXPECT_EQ(params->at("gain"), PostFxParamValue(4.0f));
    }
    EXPECT_TRUE(window().postFxPasses[1].params.empty());
}

} // namespace
