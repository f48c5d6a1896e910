#include "CompositorScriptFixture.h"
#include "modules/compositor/WindowPostFx.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class PostFxFunctionsTest : public TeskTest::CompositorScriptFixture {};

// A window without renderer cannot take post-processing: the functions
// that set it reject, the switches resolve false.
TEST_F(PostFxFunctionsTest, WithoutARendererNothingIsSet) {
    installCompositor();
    addWindow(3);
    const std::pair<const char*, const char*> cases[] = {
        {"C.setPostFx(3, {})", "rejected:Window does not exist"},
        {"C.setPostFx(9, {passes: 'none'})", "rejected:Window does not exist"},
        {"C.setPostFxEnabled(3, true)", "resolved:false"},
        {"C.setPostFxEnabled(9, true)", "resolved:false"},
        {"C.setPostFxPassEnabled(3, 'blur', false)", "resolved:false"},
        {"C.setPostFxParam(3, 'blur', 'radius', {value: 2})", "rejected:Window does not exist"},
        {"C.patchPostFxParams(9, 'blur', {radius: {value: 2}})", "rejected:Window does not exist"},
    };
    for (const auto& [call, expected] : cases) {
        EXPECT_EQ(settle(call), expected) << call;
    }
    EXPECT_EQ(describe("C.setPostFxParam(3, 'blur', 'radius')"),
              "throws TypeError: Expected at least 4 arguments but received 3");
    EXPECT_EQ(describe("C.setPostFx(3, {passes: [{get id() { throw new Error('id'); }}]})"),
              "throws Error: id");
}

// The window's copy follows the renderer's: the first pass of the id takes
// the values, adding names it lacks; other passes are left alone.
TEST(WindowPostFxTest, ParametersGoToTheFirstPassWithTheId) {
    std::vector<Vorel::PostFxPass> passes(3);
    passes[0].id = "tone";
    passes[1].id = "blur";
    passes[1].params["radius"] = 1.0f;
    passes[2].id = "blur";
    Module::storePostFxParams(passes, "blur", {{"radius", 2.0f}, {"steps", int32_t{4}}});
    Module::storePostFxParams(passes, "glow", {{"radius", 9.0f}});
    EXPECT_TRUE(passes[0].params.empty());
    EXPECT_EQ(passes[1].params.at("radius"), Vorel::PostFxParamValue(2.0f));
    EXPECT_EQ(passes[1].params.at("steps"), Vorel::PostFxParamValue(int32_t{4}));
    EXPECT_TRUE(passes[2].params.empty());
}

} // namespace
