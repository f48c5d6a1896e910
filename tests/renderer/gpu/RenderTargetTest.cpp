#include "FrameFixture.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/Texture.h"

namespace TeskTest {
namespace {

constexpr int targetSide = 16;

// Render targets of the texture pool drawn into with render_element_to_texture.
class RenderTargetTest : public FrameFixture {
protected:
    vk::Texture* makeTarget(const std::string& key) {
        return renderer_->texturePool->create_render_target(key, targetSide, targetSide, false,
                                                            renderer_->get_color_format());
    }
    bool renderInto(vk::Texture& target, int width, int height) {
        return renderer_->render_element_to_texture(target, width, height, {0, 0, 1, 1},
                                                    glm::mat4(1.0f));
    }
    glm::mat4 screen() const { return renderer_->getLogicalToNDCTransform(); }
};

// Under AddressSanitizer a pass larger than its image wrote past it.
TEST_F(RenderTargetTest, AnUndrawnTargetIsNotReadAndAPassOfAnotherSizeDrawsNothing) {
    bringUp();
    vk::Texture* target = makeTarget("element");
    ASSERT_NE(target, nullptr);
    std::vector<std::uint8_t> pixels{7};
    // Its image has no content yet (the validation layer would name its layout).
    EXPECT_FALSE(renderer_->read_texture_rgba(*target, targetSide, targetSide, pixels));
    EXPECT_EQ(pixels, std::vector<std::uint8_t>{7});
    pass().draw(Vorel::CoordinateTransform::createLogicalToNDCTransform(targetSide, targetSide),
                quad(0, 0, targetSide, targetSide, red), {});
    const struct {
        int width;
        int height;
    } otherSizes[] = {{256, 256}, {targetSide, 2 * targetSide}, {8, 8}, {0, 0}};
    for (const auto& size : otherSizes) {
        EXPECT_FALSE(renderInto(*target, size.width, size.height))
            << size.width << "x" << size.height;
    }
    EXPECT_EQ(target->versionCounter, 0u);
    EXPECT_FALSE(renderer_->read_texture_rgba(*target, targetSide, targetSide, pixels));
    ASSERT_TRUE(renderInto(*target, targetSide, targetSide));
    ASSERT_TRUE(renderer_->read_texture_rgba(*target, targetSide, targetSide, pixels));
    EXPECT_TRUE(pixelNear(CapturedFrame{pixels, targetSide, targetSide}.at(8, 8), redPixel));
}

// Enough vertices to make the mesh buffers grow (and migrate what they held),
// drawing nothing.
std::shared_ptr<vkr::Model> bulk() {
    auto model = std::make_shared<vkr::Model>();
    model->vertices.resize(65535);
    model->indices = {0, 0, 0};
    return model;
}

TEST_F(RenderTargetTest, AFailedRecordingUndoesItsMeshUploadsAndEarlierMeshesStillDraw) {
    // The bring-up's two uploads and its pipelines' warm-up end the first
    // three recordings and the first frame the fourth; the fifth is the
    // offscreen pass.
    bringUp("fail=vkEndCommandBuffer@5:VK_ERROR_OUT_OF_HOST_MEMORY");
    renderer_->set_clear_color(0, 0, 0, 1);
    const auto square = quad(0, 0, 50, 50, red);
    beginPass().draw(screen(), square, {});
    ASSERT_TRUE(pixelNear(captureFrame().at(10, 10), redPixel));

    vk::Texture* target = makeTarget("element");
    ASSERT_NE(target, nullptr);
    beginPass();
    const auto first = bulk();
    const auto second = bulk();
    pass().draw(screen(), first, {});
    pass().draw(screen(), second, {});
    EXPECT_FALSE(renderInto(*target, targetSide, targetSide));
    // Undone: both are uploaded again when next drawn.
    EXPECT_TRUE(first->cacheInvalid && second->cacheInvalid);

    beginPass().draw(screen(), square, {});
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), redPixel));
}

} // namespace
} // namespace TeskTest
