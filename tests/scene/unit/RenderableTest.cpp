/*
 * Checks the base class Renderable: when it draws, with which texture, shader and matrix, and how
 * it counts changes. Each test sets up one renderable, calls render or renderLit on a
 * FakeDrawTarget and reads the recorded calls back. CountingRenderable adds counters for the two
 * virtual hooks, so tests can also tell which steps ran when nothing was drawn. Many expectations
 * depend on the calls before them, so the order of steps within a test matters.
 */
#include "FakeDrawTarget.h"
#include "scene/Renderable.h"

#include <gtest/gtest.h>

#include <functional>

namespace Vorel {
namespace {

using test::FakeDrawTarget;
using test::FakeTexture;

// Counts the opacity refreshes the base class asks for.
class CountingRenderable : public Renderable {
public:
    explicit CountingRenderable(Type type)
        : Renderable(type) {}
    // Counts and then passes the call on, so the base class still does its own preparation.
    void prepare() override {
        ++prepares;
        Renderable::prepare();
    }
    // Only counts, without calling the base class: the tests need to know how often the refresh is
    // requested, not what it does.
    void refreshVertexColorsWithEffectiveOpacity() override { ++refreshes; }
    int prepares = 0;
    int refreshes = 0;
};

// A draw is queued even for an empty mesh. The default texture has to exist, although the recorded
// handle stays empty and leaves the choice to the renderer.
TEST(RenderableTest, ANewRenderableDrawsItsEmptyMeshWithTheDefaultTexture) {
    FakeTexture fallback(1, 1);
    FakeDrawTarget target;
    target.defaultTexture = fallback.get();
    CountingRenderable renderable(Renderable::Type::None);
    renderable.render(target, glm::mat4(1.0f));
    ASSERT_EQ(target.draws.size(), 1u);
    // An empty handle: the renderer's default texture.
    EXPECT_EQ(target.draws[0].texture.get(), nullptr);
    EXPECT_TRUE(target.draws[0].model->vertices.empty());
    EXPECT_EQ(target.draws[0].shader, nullptr);
    EXPECT_FALSE(target.draws[0].parameters.has_value());
}

TEST(RenderableTest, DisabledOrTexturelessRenderablesQueueNothing) {
    FakeDrawTarget target;
    CountingRenderable renderable(Renderable::Type::None);
    renderable.render(target, glm::mat4(1.0f));
    // Preparation runs before the texture is looked up, so it counts even though nothing is drawn.
    EXPECT_EQ(renderable.prepares, 1);
    EXPECT_TRUE(target.draws.empty());

    FakeTexture fallback(1, 1);
    target.defaultTexture = fallback.get();
    renderable.setEnabled(false);
    renderable.render(target, glm::mat4(1.0f), glm::mat4(1.0f));
    // Still 1: a disabled renderable returns before preparing, even with a texture available. This
    // call also takes the overload with a separate projection.
    EXPECT_EQ(renderable.prepares, 1);
    EXPECT_TRUE(target.draws.empty());
}

TEST(RenderableTest, OnlyTextSnapsPureTranslationsToTheBufferPixelGrid) {
    struct Row {
        Renderable::Type type;
        int bufferScale;
        float rotation;
        float expectedX;
        float expectedY;
    };
    // At scale 2, 10.4 is 20.8 buffer pixels, which rounds to 21 and gives 10.5, while 20.6 is
    // 41.2 and gives 20.5. A scale of 0 acts as 1, giving 10 and 21. The box keeps its fractions.
    const Row rows[] = {
        {Renderable::Type::Text, 2, 0.0f, 10.5f, 20.5f},
        {Renderable::Type::Text, 0, 0.0f, 10.0f, 21.0f},
        {Renderable::Type::Box, 1, 0.0f, 10.4f, 20.6f},
    };
    FakeTexture texture(4, 4);
    for (const Row& row : rows) {
        FakeDrawTarget target;
        target.bufferScale = row.bufferScale;
        Renderable renderable(row.type);
        renderable.setTexture(texture.handle());
        renderable.setPosition(10.4f, 20.6f);
        renderable.render(target, glm::mat4(1.0f));
        ASSERT_EQ(target.draws.size(), 1u);
        EXPECT_FLOAT_EQ(target.draws[0].transform[3][0], row.expectedX);
        EXPECT_FLOAT_EQ(target.draws[0].transform[3][1], row.expectedY);
    }
    FakeDrawTarget target;
    Renderable rotated(Renderable::Type::Text);
    rotated.setTexture(texture.handle());
    rotated.setPosition(10.4f, 20.6f);
    // Even a tiny rotation turns snapping off. If it were still applied, x would be exactly 10.
    rotated.setRotation(Angle{0, 0.001});
    rotated.render(target, glm::mat4(1.0f));
    EXPECT_NE(target.draws[0].transform[3][0], 10.0f);
}

// The first render always refreshes, since no opacity has been applied yet, and the second has
// nothing new to apply.
TEST(RenderableTest, OpacityRefreshRunsOnlyWhenTheEffectiveOpacityChanged) {
    FakeTexture texture(1, 1);
    FakeDrawTarget target;
    CountingRenderable renderable(Renderable::Type::None);
    renderable.setTexture(texture.handle());
    renderable.render(target, glm::mat4(1.0f));
    renderable.render(target, glm::mat4(1.0f));
    EXPECT_EQ(renderable.refreshes, 1);
    renderable.setInheritedOpacity(0.5f);
    renderable.render(target, glm::mat4(1.0f));
    EXPECT_EQ(renderable.refreshes, 2);
    // Forgets which opacity was applied last, so the next render refreshes although the value is
    // still 0.5. Code that rewrites vertex colours needs this.
    renderable.invalidateAppliedOpacity();
    renderable.render(target, glm::mat4(1.0f));
    EXPECT_EQ(renderable.refreshes, 3);
}

TEST(RenderableTest, ContentVersionCountsTextureShaderAndParameterChanges) {
    Renderable renderable(Renderable::Type::None);
    EXPECT_EQ(renderable.getContentVersion(), 1u);
    // The third argument is the texture's own content version. It is added to the renderable's
    // count, so new texture contents show up as well as a new texture.
    FakeTexture texture(8, 8, 40);
    renderable.setTexture(texture.handle());
    EXPECT_EQ(renderable.getContentVersion(), 2u + 40u);
    renderable.clearShader();
    // Clearing counts as a change even though no shader was set. Setting and clearing the
    // parameters then add one each.
    EXPECT_EQ(renderable.getContentVersion(), 3u + 40u);
    renderable.setShaderParameters(glm::vec4(1.0f), glm::vec4(2.0f));
    renderable.clearShaderParameters();
    EXPECT_EQ(renderable.getContentVersion(), 5u + 40u);
}

// The recorded draw shows which overload was taken: the shader pointer is null without a usable
// pipeline, and the parameters are present only once both vectors were set.
TEST(RenderableTest, ShaderAndParametersChooseTheDrawOverload) {
    FakeTexture texture(1, 1);
    FakeDrawTarget target;
    Renderable renderable(Renderable::Type::None);
    renderable.setTexture(texture.handle());
    // A handle without a pipeline is ignored.
    renderable.setShader(vk::ShaderHandle{});
    renderable.render(target, glm::mat4(1.0f));
    EXPECT_EQ(target.draws.back().shader, nullptr);
    vk::ShaderHandle shader;
    shader.pipeline = reinterpret_cast<VkPipeline>(std::uintptr_t{0x1234});
    renderable.setShader(shader);
    renderable.setShaderParameters(glm::vec4(1.0f), glm::vec4(2.0f));
    renderable.render(target, glm::mat4(1.0f));
    ASSERT_NE(target.draws.back().shader, nullptr);
    ASSERT_TRUE(target.draws.back().parameters.has_value());
    EXPECT_EQ(target.draws.back().parameters->second, glm::vec4(2.0f));
}

// A renderable at animation rest draws with the matrix of the rest values
// without reading its own: every step that moves it away from rest, or back,
// must show in the drawn matrix.
TEST(RenderableTest, TheDrawnMatrixFollowsTheAnimationIntoAndOutOfRest) {
    FakeTexture fallback(1, 1);
    FakeDrawTarget target;
    target.defaultTexture = fallback.get();
    Renderable renderable(Renderable::Type::None);
    renderable.setPosition(3.0f, 4.0f);
    KeyFrame from;
    from.flags = KeyFrame::Position;
    // Copies the flags too, so both key frames animate the position alone, from x = 0 to x = 100
    // within one second.
    KeyFrame to = from;
    to.position = Point(100, 0);
    Animation animation;
    animation.define({{0.0, from}, {1.0, to}});
    renderable.addAnimation(std::move(animation));

    // Steps run in order on the same renderable, each starting from the state the one before left
    // behind. animatedX is the part added to the fixed position of 3.
    struct Step {
        const char* name;
        std::function<void()> act;
        float animatedX;
    };
    // Stopping or clearing alone does not move anything; the next animate call applies it. That is
    // why x stays at 50 right after the stop and returns to 0 only at 0.6. Sampling at 0.25 gives
    // 25 whatever time animate receives.
    const Step steps[] = {
        {"never animated", [] {}, 0.0f},
        {"animating halfway",
         [&] {
             renderable.startAnimation(0, 0.0, false);
             renderable.animate(0.5);
         },
         50.0f},
        {"stopped, not animated since", [&] { renderable.startAnimation(-1, 0.5, false); }, 50.0f},
        {"animated after stopping", [&] { renderable.animate(0.6); }, 0.0f},
        {"sampled at a quarter",
         [&] {
             renderable.sampleAnimation(0, 0.25);
             renderable.animate(0.7);
         },
         25.0f},
        {"sampling cleared and animated", [&] {
             renderable.clearSampling();
             renderable.animate(0.8);
         },
         0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        renderable.render(target, glm::mat4(1.0f));
        const glm::mat4& drawn = target.draws.back().transform;
        EXPECT_FLOAT_EQ(drawn[3][0], 3.0f + step.animatedX);
        EXPECT_FLOAT_EQ(drawn[3][1], 4.0f);
        // Both transforms negate z: drawn together they keep it.
        EXPECT_FLOAT_EQ(drawn[2][2], 1.0f);
    }
}

} // namespace
} // namespace Vorel

namespace Vorel {
namespace {

TEST(RenderableLitTest, LitPassesCarryTheTexturesMaterialAndShadersOfTheRenderable) {
    FakeTexture fallback(1, 1);
    FakeTexture flat(1, 1);
    FakeTexture material(1, 1);
    FakeDrawTarget target;
    target.defaultTexture = fallback.get();
    CountingRenderable renderable(Renderable::Type::None);
    renderable.setPosition(Point(10, 20));
    // A reference into the renderable, so later changes through it take effect at the next
    // renderLit without another setter.
    LitMaterial& lit = renderable.litMaterial();
    lit.lightingEnabled = true;
    lit.materialTextures[1] = material.handle();
    lit.parameter = glm::vec4(7);
    lit.shaders[1].vertexPath = "own.vert";
    vkr::SceneLighting scene;
    scene.directionalEnabled = true;
    scene.directionalIntensity = 1.0f;
    // Not the identity, so that a draw which left out the projection would fail the comparison of
    // transforms.
    const glm::mat4 projection(2.0f);

    // Without a normal map and without the renderer's flat normal: nothing.
    renderable.renderLit(target, glm::mat4(1.0f), projection, scene, {});
    // The check for a normal map comes after preparation, which is why the call counts although no
    // pass is queued.
    EXPECT_EQ(renderable.prepares, 1);
    EXPECT_TRUE(target.litDraws.empty());

    target.flatNormal = flat.handle();
    renderable.renderLit(target, glm::mat4(1.0f), projection, scene, {});
    // One ambient pass and one for the enabled directional light. Both share a single opacity
    // refresh and the same mesh.
    ASSERT_EQ(target.litDraws.size(), 2u);
    EXPECT_EQ(renderable.refreshes, 1);
    // Both references point into litDraws and must not be used once the list is cleared further
    // down.
    const LitDrawCall& ambient = target.litDraws[0];
    const LitDrawCall& directional = target.litDraws[1];
    EXPECT_EQ(ambient.pass, vkr::LightingPass::Ambient);
    EXPECT_EQ(directional.pass, vkr::LightingPass::Directional);
    EXPECT_EQ(ambient.transform, projection * renderable.getLogicalTransform(glm::mat4(1.0f)));
    // Empty as in the unlit draw: the default texture stands in for a missing one.
    EXPECT_EQ(ambient.textures[0].get(), nullptr);
    EXPECT_EQ(ambient.textures[1], flat.handle());
    // Material textures follow two other slots, so index 1 of the material arrives in slot 3.
    EXPECT_EQ(ambient.textures[3], material.handle());
    EXPECT_EQ(ambient.parameter, glm::vec4(7));
    EXPECT_EQ(ambient.material, glm::vec4(-1, 0, 1, 0));
    // Shaders are chosen for each pass: the one set at index 1 reaches the directional pass and
    // leaves the ambient pass with an empty path.
    EXPECT_TRUE(ambient.shader.vertexPath.empty());
    EXPECT_EQ(directional.shader.vertexPath, "own.vert");
    EXPECT_EQ(directional.model, ambient.model);

    // An own normal map replaces the flat one; a disabled renderable draws nothing.
    lit.normalTexture = material.handle();
    target.litDraws.clear();
    renderable.renderLit(target, glm::mat4(1.0f), projection, scene, {});
    EXPECT_EQ(target.litDraws.at(0).textures[1], material.handle());
    renderable.setEnabled(false);
    renderable.renderLit(target, glm::mat4(1.0f), projection, scene, {});
    // These two draws are left from the call before. The count of 3 prepares likewise shows that
    // the disabled call stopped before preparing.
    EXPECT_EQ(target.litDraws.size(), 2u);
    EXPECT_EQ(renderable.prepares, 3);
}

} // namespace
} // namespace Vorel
