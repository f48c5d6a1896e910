/*
 * Checks when the post-processing backend builds, keeps, rebuilds and drops its Vulkan objects.
 * Tests change the configuration, sizes or parameters through the renderer, render a frame, and
 * then look at the backend's state and the text that frame printed. Building happens while a frame
 * is rendered, so expectations about new objects come after renderOk. Injected failures and
 * unusable shaders show that a frame still succeeds without its effects and that a failed shared
 * build is tried again.
 */
#include "PostFxFixture.h"

#include "effects/EffectBackends.h"
#include "effects/ParticleBackend.h"

#include <bit>
#include <cstring>
#include <utility>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Frames are drawn while the backend builds.
class PostFxResourcesTest : public PostFxFixture {
protected:
    // There is one command buffer per frame slot, so their number is the number of slots.
    std::uint32_t frameSlots() const {
        return static_cast<std::uint32_t>(renderer_->frame_backend->commandBuffers.size());
    }
    // Slot 0 of the pass's block in a frame slot.
    glm::vec4 firstSlot(std::size_t pass, std::uint32_t frameSlot) {
        glm::vec4 value;
        // Copies the bytes out, so the block needs no particular type or alignment.
        std::memcpy(&value, backend().passGpu()[pass].block(frameSlot).data(), sizeof value);
        return value;
    }
};

class PostFxSampleCountTest : public PostFxResourcesTest,
                              public ::testing::WithParamInterface<int> {};

TEST_P(PostFxSampleCountTest, BuildsTheTargetsAndPassesOfTheSampleCount) {
    const bool multisampled = GetParam() > 1;
    bringUpWith(GetParam());
    renderer_->set_post_fx_config(
        {true, {effectPass("invert", "invert.frag.spv"), effectPass("slot0", "slot0.frag.spv")}});
    renderOk();
    EXPECT_EQ(output_.errors, "");
    EXPECT_THAT(output_.vulkanLog,
                HasSubstr("[postfx] Using R16G16B16A16_SFLOAT for HDR render targets\n"));
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[render] Allocating scene target 320x240 for "
                                             "surface 320x240\n"));
    // The this-> is needed: the new variable's name already hides the method inside its own
    // initialiser.
    const auto& backend = this->backend();
    EXPECT_EQ(backend.shared().hdrFormat(), VK_FORMAT_R16G16B16A16_SFLOAT);
    EXPECT_EQ(backend.targets().multisampled(), multisampled);
    // At the window's own size the targets can share an existing depth/stencil image.
    EXPECT_FALSE(backend.targets().ownsDepthStencil());
    // The separate UI pass exists only with one sample, since a multisampled frame is not split at
    // the UI boundary.
    EXPECT_EQ(backend.shared().uiOverlayPass() == VK_NULL_HANDLE, multisampled);
    EXPECT_NE(backend.scenePipelines().scene(), VK_NULL_HANDLE);
    EXPECT_EQ(readiness(), (std::vector<bool>{true, true}));
    // Nothing is built again while nothing changes.
    renderOk();
    EXPECT_THAT(output_.vulkanLog, Not(HasSubstr("[render] Allocating")));
}

INSTANTIATE_TEST_SUITE_P(Samples, PostFxSampleCountTest, ::testing::Values(1, 4));

// The fault names a Vulkan function, which of its calls fails, and the result to return. The
// errors are the exact text expected from the frame in which that happens.
struct FailedStep {
    const char* fault;
    const char* errors;
};

class PostFxFailedStepTest : public PostFxResourcesTest,
                             public ::testing::WithParamInterface<FailedStep> {};

// The renderer's own bring-up makes one render pass, one set layout, one
// pipeline layout and three pipelines first, and its particles one set
// layout, two pipeline layouts, two pipelines and their atlas image; its
// pipelines' warm-up makes three images more.
TEST_P(PostFxFailedStepTest, IsReportedLeavesNothingAndIsTriedAgainNextFrame) {
    bringUpWith(1, GetParam().fault);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    // The frame itself must succeed even though building the effects failed.
    renderOk();
    EXPECT_EQ(output_.errors, GetParam().errors);
    // No pass records remain from the failed build, so the next frame starts from nothing.
    EXPECT_TRUE(backend().passGpu().empty());
    renderOk();
    // The fault hits one numbered call only, so the second attempt goes through without a message.
    EXPECT_EQ(output_.errors, "");
    EXPECT_TRUE(backend().sharedReady());
    EXPECT_EQ(readiness(), std::vector<bool>{true});
}

// The call numbers skip what bring-up has already made. Set layouts are one for the renderer and
// one for the particles, so the third is the effect's; pipeline layouts are one and two, so the
// fourth is. Creating more of these objects during bring-up shifts the numbers here.
INSTANTIATE_TEST_SUITE_P(
    Steps, PostFxFailedStepTest,
    ::testing::Values(
        FailedStep{"fail=vkCreateRenderPass@2:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create effect render pass\n"},
        FailedStep{"fail=vkCreateRenderPass@3:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create scene render pass\n"},
        FailedStep{"fail=vkCreateRenderPass@4:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create UI overlay render pass\n"},
        FailedStep{"fail=vkCreateDescriptorSetLayout@3:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create effect descriptor set layout\n"},
        FailedStep{"fail=vkCreatePipelineLayout@4:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create effect pipeline layout\n"},
        // A scene pipeline: no line of its own.
        FailedStep{"fail=vkCreateGraphicsPipelines@7:VK_ERROR_OUT_OF_HOST_MEMORY", ""},
        FailedStep{"fail=vkCreateImage@7:VK_ERROR_OUT_OF_HOST_MEMORY",
                   "[postfx] Failed to create render target image\n"}));

// Particles whose pipelines for the scene pass cannot be made the first time.
class RefusingParticles : public Vorel::ParticleBackend {
public:
    bool createSceneGraphicsPipelines(VkRenderPass, VkSampleCountFlagBits) override {
        // The exchange returns the old flag and clears it, so the first call yields false and
        // every later one true. The base class is not called, so no pipelines are made.
        return !std::exchange(firstCall_, false);
    }

private:
    bool firstCall_ = true;
};

TEST_F(PostFxResourcesTest, ParticlesWithoutScenePipelinesFailTheBuildUntilTheyHaveThem) {
    Vorel::EffectBackendFactory factory = Vorel::effectBackendFactory();
    factory.particles = [] { return std::make_unique<RefusingParticles>(); };
    // Installed before bring-up, so that the renderer gets its particles from this factory.
    Vorel::EffectBackendFactory::install(factory);
    bringUpWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    renderOk();
    EXPECT_EQ(output_.errors, "[particles] Failed to create post-FX particle pipelines\n");
    // The build counts as unfinished while the particles lack their pipelines; the next frame asks
    // them again and succeeds.
    EXPECT_FALSE(backend().sharedReady());
    renderOk();
    EXPECT_EQ(output_.errors, "");
    EXPECT_EQ(readiness(), std::vector<bool>{true});
}

TEST_F(PostFxResourcesTest, AFailedPassIsReportedOncePerRebuildAndAResizeRebuildsEveryPass) {
    bringUpWith(1);
    renderer_->set_post_fx_config({true,
                                   {effectPass("invert", "invert.frag.spv"),
                                    effectPass("missing", "missing.spv"),
                                    effectPass("bad", "bad.spv")}});
    // The two passes fail at different stages: one file is not in the store, while the other loads
    // but yields no shader module.
    const std::string failures = "[postfx] Cannot load frag shader: /fx/missing.spv for pass "
                                 "missing\n[postfx] Failed to create shader modules for pass bad\n";
    renderOk();
    EXPECT_EQ(output_.errors, failures);
    // Failed passes keep their place in the list, so its indices still match the configured
    // passes.
    EXPECT_EQ(readiness(), (std::vector<bool>{true, false, false}));
    renderOk();
    // A failed pass is not tried again, or reported again, while nothing has changed.
    EXPECT_EQ(output_.errors, "");

    renderer_->resize(400, 300);
    renderOk();
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[render] Allocating scene target 400x300 for "
                                             "surface 400x300\n"));
    // The resize rebuilds every pass, so the same two failures are reported once more.
    EXPECT_EQ(output_.errors, failures);
    EXPECT_EQ(readiness(), (std::vector<bool>{true, false, false}));
    // Each pass remembers the build number of the targets its descriptor sets name; a lower number
    // would mean sets that point to replaced images.
    EXPECT_EQ(backend().passGpu()[0].targetsBuild(), backend().targets().build());
}

TEST_F(PostFxResourcesTest, NewTargetsAreNamedByThePassSetsBeforeTheFrameIsRecorded) {
    bringUpWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    renderOk();
    const std::uint64_t first = backend().targets().build();
    // A render extent changed behind the settings' back.
    renderer_->render_width = 200;
    // Calls the preparation step directly, without a whole frame, so what follows shows what that
    // step alone has done.
    EXPECT_TRUE(capture([&] { return backend().prepareFrame(*renderer_, true); }));
    EXPECT_EQ(backend().targets().extent().width, 200u);
    // The build number grows when targets are replaced, so the new ones can be told from the old
    // even if a handle value is reused.
    EXPECT_GT(backend().targets().build(), first);
    EXPECT_EQ(backend().passGpu()[0].targetsBuild(), backend().targets().build());
}

TEST_F(PostFxResourcesTest, AScaledTargetHasADepthStencilImageOfItsOwnExtent) {
    bringUpWith(1);
    // Larger than the swapchain: its depth/stencil image cannot serve.
    renderer_->set_render_size(640, 480);
    renderOk();
    EXPECT_THAT(output_.vulkanLog,
                HasSubstr("[render] Using swapchain format for scaled presentation target\n"));
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[render] Allocating scene target 640x480 for "
                                             "surface 320x240\n"));
    EXPECT_TRUE(backend().targets().ownsDepthStencil());
    EXPECT_EQ(backend().shared().hdrFormat(), renderer_->get_color_format());
    // No passes are configured here; the differing render size alone is reason enough to draw into
    // a target of its own.
    EXPECT_TRUE(backend().prepareFrame(*renderer_, true));

    // Back at the window's size, with no passes either, nothing needs the targets, and rendering
    // the next frame releases the shared objects.
    renderer_->set_render_size(windowWidth, windowHeight);
    renderOk();
    EXPECT_FALSE(backend().sharedReady());
    EXPECT_FALSE(backend().prepareFrame(*renderer_, false));
}

TEST_F(PostFxResourcesTest, AParameterChangeRewritesEachFrameSlotsBlockWithoutARebuild) {
    bringUpWith(1);
    renderer_->set_post_fx_config({true, {effectPass("slot0", "slot0.frag.spv")}});
    // Set before the pass has GPU objects: written once they exist.
    renderer_->set_post_fx_param("slot0", "colour", glm::vec4(1, 2, 3, 4));
    // With a single slot the check of the neighbouring slot further down would look at the one
    // just written.
    ASSERT_GE(frameSlots(), 2u);
    // A frame writes only the block of its own slot, so it takes one frame per slot to fill them
    // all.
    for (std::uint32_t frame = 0; frame < frameSlots(); ++frame)
        renderOk();
    for (std::uint32_t slot = 0; slot < frameSlots(); ++slot)
        EXPECT_EQ(firstSlot(0, slot), glm::vec4(1, 2, 3, 4));
    const VkPipeline pipeline = backend().passGpu()[0].pipeline();

    renderer_->set_post_fx_param("slot0", "colour", glm::vec4(5, 6, 7, 8));
    // The shader has no parameter of this name. It is there to be reported without disturbing the
    // valid change.
    renderer_->set_post_fx_param("slot0", "late", 1.0f);
    EXPECT_FALSE(backend().settings().passesDirty());
    // Read before rendering, because the current slot moves on with the frame.
    const auto slot = static_cast<std::uint32_t>(renderer_->frame_backend->currentFrame);
    renderOk();
    EXPECT_EQ(backend().passGpu()[0].pipeline(), pipeline);
    EXPECT_EQ(output_.errors, "[postfx] Unknown param 'late' on pass slot0\n");
    EXPECT_EQ(firstSlot(0, slot), glm::vec4(5, 6, 7, 8));
    // A slot an earlier frame may still read keeps its values until its turn.
    EXPECT_EQ(firstSlot(0, (slot + 1) % frameSlots()), glm::vec4(1, 2, 3, 4));
    // Starts at 1 because the frame above has already served one slot. The unknown name is not
    // reported again while the remaining slots catch up with the same change.
    for (std::uint32_t frame = 1; frame < frameSlots(); ++frame) {
        renderOk();
        EXPECT_EQ(output_.errors, "");
    }
    for (std::uint32_t other = 0; other < frameSlots(); ++other)
        EXPECT_EQ(firstSlot(0, other), glm::vec4(5, 6, 7, 8));
    // An empty patch still counts as a change.
    renderer_->patch_post_fx_params("slot0", {});
    renderOk();
    // The patch changes no value, yet the blocks are written anew, and the unknown parameter is
    // reported a second time.
    EXPECT_EQ(output_.errors, "[postfx] Unknown param 'late' on pass slot0\n");
}

TEST_F(PostFxResourcesTest, AfterShutdownTheNextFrameBuildsEverythingAgain) {
    bringUpWith(1);
    renderer_->set_post_fx_config({true, {effectPass("invert", "invert.frag.spv")}});
    renderOk();
    // Leaves a marked boundary behind, so that the -1 after shutdown is a real reset and not just
    // the initial state.
    renderer_->mark_post_fx_ui_boundary();
    backend().shutdown(*renderer_);
    EXPECT_FALSE(backend().sharedReady());
    EXPECT_TRUE(backend().passGpu().empty());
    EXPECT_EQ(backend().uiBoundary(), -1);
    // The pass configuration outlives the shutdown, so rendering is enough to build everything
    // again without setting it anew.
    renderOk();
    EXPECT_TRUE(backend().sharedReady());
    EXPECT_EQ(readiness(), std::vector<bool>{true});
    EXPECT_TRUE(backend().prepareFrame(*renderer_, false));

    renderer_->clear_post_fx();
    // Clearing takes effect on the settings at once, while the GPU objects are checked only after
    // the next frame has released them.
    EXPECT_FALSE(renderer_->has_active_post_fx());
    renderOk();
    EXPECT_FALSE(backend().sharedReady());
}

} // namespace
} // namespace TeskTest
