/*
 * Checks how scene lighting is set up with the device and how lit draws enter the queue. Lighting
 * has to be asked for before initialize(), which then makes the flat normal texture and loads one
 * shader for each of the ambient, directional and point passes. The tests queue lit draws and read
 * them back from the draw queue, looking at the pipeline chosen, the parameters and the stencil
 * reference.
 */
#include "FrameFixture.h"
#include "LightingShaders.h"

#include "renderer/ShaderPool.h"
#include "renderer/Texture.h"

namespace TeskTest {
namespace {

using Pass = Vorel::VulkanRenderer::LightingPass;

class SceneLightingTest : public FrameFixture {
protected:
    // Brings the renderer up with lighting asked for before the device, the
    // lighting programs present except `missing`.
    void bringUpLit(const std::vector<std::string>& missing = {}) {
        LightingShaders::addTo(store_, missing);
        openWindow();
        renderer_->assets = &store_.assets;
        renderer_->set_scene_lighting_enabled(true);
        const auto result = initialize();
        ASSERT_TRUE(result.ok()) << result.message;
    }
    // Returns how many draws this one call added: 1 when it was queued, 0 when it was refused. The
    // sixteen values all differ, so a swapped vector or component shows up in the parameters.
    std::size_t drawLit(Pass light, const vk::ShaderHandle* shader) {
        const std::size_t before = renderer_->draw_queue.draws().size();
        pass().drawLit(glm::mat4(1.0f), model_, textures_, {1, 2, 3, 4}, {5, 6, 7, 8},
                       {9, 10, 11, 12}, {13, 14, 15, 16}, light, shader);
        return renderer_->draw_queue.draws().size() - before;
    }
    // Loads the pass's paths and blend mode again. The pool caches by these three, so this gives
    // the pipeline that the renderer itself uses. It needs a bring-up that loaded the lighting
    // shaders.
    VkPipeline lightingPipeline(Pass pass) {
        const vk::ShaderHandle& shader = renderer_->lighting.shaderFor(pass);
        return renderer_->shader_pool
            ->load(shader.vertexPath, shader.fragmentPath, shader.blendMode)
            .pipeline;
    }

    std::shared_ptr<vkr::Model> model_ = quad(0, 0, 10, 10, {1, 1, 1, 1});
    // Left without textures, so a lit draw has to fall back to the default extra textures.
    Vorel::VulkanRenderer::LitTextures textures_{};
};

TEST_F(SceneLightingTest, BringUpBuildsTheFlatNormalAndTheThreeShaders) {
    bringUpLit();
    const vk::Texture* flat = renderer_->lighting.flatNormal().get();
    ASSERT_NE(flat, nullptr);
    std::vector<std::uint8_t> texel;
    ASSERT_TRUE(renderer_->read_texture_rgba(*flat, 1, 1, texel));
    // A normal is stored as n * 0.5 + 0.5. Read back, 128 gives 128 / 255 * 2 - 1, about 0, and
    // 255 gives 1, so the texel points straight out of the surface.
    EXPECT_EQ(texel, (std::vector<std::uint8_t>{128, 128, 255, 255}));
    // The ambient pass blends as premultiplied colour, while the two light passes add to what is
    // already there.
    for (const auto& [pass, fragment, blend] :
         {std::tuple{Pass::Ambient, "lighting_ambient", vkr::BlendMode::Premultiplied},
          std::tuple{Pass::Directional, "lighting_directional", vkr::BlendMode::Additive},
          std::tuple{Pass::Point, "lighting_point", vkr::BlendMode::Additive}}) {
        const vk::ShaderHandle& shader = renderer_->lighting.shaderFor(pass);
        EXPECT_EQ(shader.vertexPath, "/rom/shaders/lighting.vert.spv");
        EXPECT_EQ(shader.fragmentPath, std::string("/rom/shaders/") + fragment + ".frag.spv");
        EXPECT_EQ(shader.blendMode, blend);
    }
    // Once the device exists the switch no longer counts.
    renderer_->set_scene_lighting_enabled(false);
    EXPECT_TRUE(renderer_->scene_lighting_enabled);
    // Without the device, nothing is kept for the next one.
    renderer_->cleanup();
    // An empty vertex path is how a shader that is not loaded shows.
    EXPECT_TRUE(renderer_->lighting.shaderFor(Pass::Ambient).vertexPath.empty());
    EXPECT_TRUE(renderer_->lighting.flatNormal().key().empty());
}

TEST_F(SceneLightingTest, LightingAskedForAfterBringUpBuildsNothing) {
    // All programs are present, so only the late request can be the reason that nothing is built.
    LightingShaders::addTo(store_);
    bringUp();
    renderer_->set_scene_lighting_enabled(true);
    EXPECT_FALSE(renderer_->scene_lighting_enabled);
    EXPECT_EQ(renderer_->lighting.flatNormal().get(), nullptr);
    EXPECT_EQ(drawLit(Pass::Ambient, nullptr), 0u);
}

TEST_F(SceneLightingTest, AMissingProgramLeavesNoLightingShaderAndOnlyOwnShadersDraw) {
    // Only one of the three programs is missing, yet none of the passes may keep a shader, as the
    // loop below checks. The flat normal does not depend on them and is still made.
    bringUpLit({"lighting_directional.frag.spv"});
    EXPECT_EQ(output_.errors, "[lighting] Failed to load lighting shaders: ShaderPool: cannot "
                              "load frag: /rom/shaders/lighting_directional.frag.spv\n");
    EXPECT_NE(renderer_->lighting.flatNormal().get(), nullptr);
    for (const Pass pass : {Pass::Ambient, Pass::Directional, Pass::Point}) {
        EXPECT_TRUE(renderer_->lighting.shaderFor(pass).vertexPath.empty());
        EXPECT_EQ(drawLit(pass, nullptr), 0u);
    }
    const vk::ShaderHandle own = renderer_->shader_pool->load(
        "/rom/shaders/lighting.vert.spv", "/rom/shaders/lighting_ambient.frag.spv",
        vkr::BlendMode::Opaque);
    // A shader passed by the caller needs none of the built-in ones, so the draw is queued.
    EXPECT_EQ(drawLit(Pass::Ambient, &own), 1u);
}

TEST_F(SceneLightingTest, ALitPassChoosesItsPipelineAndFillsTheDraw) {
    bringUpLit();
    const vk::ShaderHandle own = renderer_->shader_pool->load(
        "/rom/shaders/lighting.vert.spv", "/rom/shaders/lighting_point.frag.spv",
        vkr::BlendMode::Opaque);
    // Keeps the paths but has no pipeline, to show that such a handle counts as no shader of one's
    // own.
    vk::ShaderHandle withoutPipeline = own;
    withoutPipeline.pipeline = VK_NULL_HANDLE;
    struct Case {
        Pass pass;
        const vk::ShaderHandle* shader;
        // Null: nothing is queued.
        VkPipeline pipeline;
    };
    // A usable shader of the caller's wins whatever the pass, even the pass value 5. Otherwise the
    // pass's own pipeline is taken, and pass 5 has none, so its draw is not queued.
    const Case cases[] = {
        {static_cast<Pass>(5), nullptr, VK_NULL_HANDLE},
        {static_cast<Pass>(5), &own, own.pipeline},
        {Pass::Directional, &withoutPipeline, lightingPipeline(Pass::Directional)},
        {Pass::Point, nullptr, lightingPipeline(Pass::Point)},
        {Pass::Ambient, &own, own.pipeline},
    };
    for (const Case& c : cases) {
        const std::size_t queued = drawLit(c.pass, c.shader);
        ASSERT_EQ(queued, c.pipeline ? 1u : 0u) << static_cast<int>(c.pass);
        if (queued) {
            EXPECT_EQ(renderer_->draw_queue.lastDraw().pipeline, c.pipeline);
        }
    }
    // This is the draw of the last case, the ambient pass with the caller's shader.
    const Vorel::PendingDraw& draw = renderer_->draw_queue.lastDraw();
    EXPECT_EQ(draw.modelOwner, model_);
    const Vorel::DrawParameters* parameters = renderer_->draw_queue.parametersOf(draw);
    ASSERT_NE(parameters, nullptr);
    // The four vectors arrive in the order in which drawLit() passes them.
    EXPECT_EQ(parameters->extraParam, glm::vec4(1, 2, 3, 4));
    EXPECT_EQ(parameters->user0, glm::vec4(5, 6, 7, 8));
    EXPECT_EQ(parameters->user1, glm::vec4(9, 10, 11, 12));
    EXPECT_EQ(parameters->timeParams, glm::vec4(13, 14, 15, 16));
    EXPECT_TRUE(parameters->extraTexturesDefault);
    EXPECT_EQ(drawLit(Pass::Ambient, nullptr), 1u);
    EXPECT_EQ(renderer_->draw_queue.lastDraw().stencilReference, 0u);
    // An open mask scope raises the stencil reference from 0 to 1, so that lit draws are clipped
    // like others. drawLit() counts from after the scope's own draws, hence still 1.
    ASSERT_TRUE(pass().begin_alpha_mask_scope(glm::mat4(1.0f), model_, {}, 0.5f));
    EXPECT_EQ(drawLit(Pass::Ambient, nullptr), 1u);
    EXPECT_EQ(renderer_->draw_queue.lastDraw().stencilReference, 1u);
    pass().end_alpha_mask_scope();
    EXPECT_EQ(drawLit(Pass::Ambient, nullptr), 1u);
    // Closing the scope brings the reference back to 0 for the draws that follow.
    EXPECT_EQ(renderer_->draw_queue.lastDraw().stencilReference, 0u);
}

} // namespace
} // namespace TeskTest
