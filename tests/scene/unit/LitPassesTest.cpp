/*
 * Checks planLitPasses, which turns a material, a transform, bounds and lights into an ordered
 * list of passes: ambient first, then the directional light if it contributes, then the chosen
 * point lights. Expected positions, directions and ranges are in the space of the box before its
 * transform. The last test covers litMaterialVector, which packs a material's value and textures
 * into one vector.
 */
#include "FakeDrawTarget.h"
#include "scene/LitPasses.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace Vorel {
namespace {

using test::FakeTexture;
using Pass = vkr::LightingPass;

// The negated <= makes a NaN component fail, where a plain > would let it through.
MATCHER_P(VecNear, expected, "") {
    for (int i = 0; i < 4; ++i) {
        if (!(std::abs(arg[i] - expected[i]) <= 1e-3f)) {
            return false;
        }
    }
    return true;
}

LitMaterial lit() {
    LitMaterial material;
    material.lightingEnabled = true;
    return material;
}

vkr::SceneLighting lighting() {
    vkr::SceneLighting scene;
    scene.ambientColour = {0.2f, 0.3f, 0.4f};
    scene.ambientIntensity = 0.5f;
    scene.directionalEnabled = true;
    scene.directionalDirection = {1, 0, 0};
    scene.directionalColour = {1, 0.5f, 0};
    scene.directionalIntensity = 2.0f;
    return scene;
}

// Centre (5, 5), half diagonal sqrt(50), about 7.07: the numbers behind the point light weights.
const AABB unitBox(Point(0, 0), Point(10, 10));

TEST(LitPassesTest, AnUnlitMaterialDrawsOneFullWhiteAmbientPass) {
    vkr::PointLightSubmission light;
    light.range = 100;
    light.intensity = 1;
    const auto passes =
        planLitPasses(LitMaterial(), glm::mat4(1.0f), unitBox, lighting(), {light});
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].pass, Pass::Ambient);
    EXPECT_EQ(passes[0].light, glm::vec4(1.0f));
    EXPECT_EQ(passes[0].lightColour, glm::vec4(1, 0, 0, 0));
}

TEST(LitPassesTest, TheDirectionalLightIsAddedInLocalSpace) {
    // The rotation takes local (0, -1) to (1, 0), so a light along (1, 0, 0) comes back as (0, -1,
    // 0). The scale of 2 drops out because the result is normalised.
    const glm::mat4 rotatedAndScaled =
        glm::scale(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1)),
                   glm::vec3(2, 2, 1));
    struct Case {
        glm::mat4 logical;
        glm::vec3 direction;
        float intensity;
        // Without a value the pass is left out.
        std::optional<glm::vec4> light;
    };
    const Case cases[] = {
        {glm::mat4(1.0f), {0, 0, 1}, 2.0f, glm::vec4(0, 0, 1, 0)},
        {rotatedAndScaled, {1, 0, 0}, 2.0f, glm::vec4(0, -1, 0, 0)},
        // Too short to normalise: kept as it is.
        {glm::mat4(1.0f), {1e-5f, 0, 0}, 2.0f, glm::vec4(1e-5f, 0, 0, 0)},
        {glm::mat4(1.0f), {1, 0, 0}, 0.0f, std::nullopt},
    };
    for (const Case& c : cases) {
        vkr::SceneLighting scene = lighting();
        scene.directionalDirection = c.direction;
        scene.directionalIntensity = c.intensity;
        const auto passes = planLitPasses(lit(), c.logical, unitBox, scene, {});
        ASSERT_EQ(passes.size(), c.light ? 2u : 1u);
        EXPECT_EQ(passes[0].light, glm::vec4(0.2f, 0.3f, 0.4f, 0.5f));
        EXPECT_EQ(passes[0].lightColour, glm::vec4(0.0f));
        if (c.light) {
            EXPECT_EQ(passes[1].pass, Pass::Directional);
            EXPECT_THAT(passes[1].light, VecNear(*c.light));
            EXPECT_EQ(passes[1].lightColour, glm::vec4(1, 0.5f, 0, 2.0f));
        }
    }
    // The switch alone drops the pass, although the intensity is still 2.
    vkr::SceneLighting off = lighting();
    off.directionalEnabled = false;
    EXPECT_EQ(planLitPasses(lit(), glm::mat4(1.0f), unitBox, off, {}).size(), 1u);
}

TEST(LitPassesTest, TheStrongestPointLightsReachingTheBoundsAreKept) {
    // The box's centre lands at (110, 60) with a radius of 2 * sqrt(50).
    const glm::mat4 logical =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(100, 50, 0)), glm::vec3(2, 2, 1));
    const auto light = [](float x, float y, float range, float intensity) {
        vkr::PointLightSubmission submission;
        submission.position = {x, y};
        submission.range = range;
        submission.height = 6.0f;
        submission.colour = {0, 0, 1};
        submission.intensity = intensity;
        return submission;
    };
    // Three of the six qualify; the last two fall out for a range of 0 and an intensity of 0.
    const std::vector<vkr::PointLightSubmission> lights{
        light(140, 60, 40, 2),  // weight 2 * (1 - 15.86 / 40)^2 = 0.73
        light(200, 60, 50, 4),  // 75.86 beyond the bounds: out of range
        light(110, 60, 10, 1),  // on the centre: weight 1
        light(110, 90, 100, 1), // weight (1 - 15.86 / 100)^2 = 0.71
        light(110, 60, 0, 5),
        light(110, 60, 10, 0),
    };
    vkr::SceneLighting scene = lighting();
    scene.directionalEnabled = false;
    scene.maxPointLightsPerDraw = 2;
    const auto passes = planLitPasses(lit(), logical, unitBox, scene, lights);
    // Ambient plus the two heaviest, ordered by weight and not by submission: 1, then 0.73, while
    // 0.71 misses the limit.
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(passes[1].pass, Pass::Point);
    // Position, height and range all go back through the transform: (110 - 100) / 2, (60 - 50) /
    // 2, 6 / 2 and 10 / 2.
    EXPECT_THAT(passes[1].light, VecNear(glm::vec4(5, 5, 3, 5)));
    EXPECT_EQ(passes[2].pass, Pass::Point);
    EXPECT_THAT(passes[2].light, VecNear(glm::vec4(20, 5, 3, 20)));
    EXPECT_EQ(passes[2].lightColour, glm::vec4(0, 0, 1, 2));

    // A limit above the supply keeps all three qualifying lights, and a limit of 0 leaves just the
    // ambient pass.
    scene.maxPointLightsPerDraw = 10;
    EXPECT_EQ(planLitPasses(lit(), logical, unitBox, scene, lights).size(), 4u);
    scene.maxPointLightsPerDraw = 0;
    EXPECT_EQ(planLitPasses(lit(), logical, unitBox, scene, lights).size(), 1u);
}

TEST(LitPassesTest, TheMaterialVectorFollowsTheOwnTextures) {
    FakeTexture texture(1, 1);
    struct Case {
        bool valueEnabled;
        bool firstTexture;
        bool secondTexture;
        glm::vec4 expected;
    };
    // x is -1 while the value is off, even with a first texture; once on, it is the value itself,
    // or -2 if there is a first texture. z turns 1 with the second texture. The 0.6 is the
    // default, as no row sets a value.
    const Case cases[] = {
        {false, false, false, {-1, 0, 0, 0}},
        {false, true, true, {-1, 0, 1, 0}},
        {true, false, false, {0.6f, 0, 0, 0}},
        {true, true, false, {-2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LitMaterial material;
        material.materialValueEnabled = c.valueEnabled;
        if (c.firstTexture) {
            material.materialTextures[0] = texture.handle();
        }
        if (c.secondTexture) {
            material.materialTextures[1] = texture.handle();
        }
        EXPECT_EQ(litMaterialVector(material), c.expected);
    }
}

} // namespace
} // namespace Vorel
