/*
 * Draws a text, lets the device be lost on a later submit, and draws the same text again after
 * recovery, comparing how many pixels are lit before and after.
 */
#include "FrameFixture.h"

#include "renderer/Font.h"
#include "scene/RendererDrawTarget.h"
#include "scene/Text.h"

namespace TeskTest {
namespace {

int litPixels(const CapturedFrame& frame) {
    int lit = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const Pixel p = frame.at(x, y);
            lit += p[0] > 40 || p[1] > 40 || p[2] > 40 ? 1 : 0;
        }
    return lit;
}

class TextAfterRecoveryTest : public FrameFixture {};

TEST_F(TextAfterRecoveryTest, TextIsDrawnAgainAfterTheDeviceWasLost) {
    // Far enough for bring-up, the glyph upload and the first frame.
    bringUp("fail=vkQueueSubmit@11:VK_ERROR_DEVICE_LOST");
    renderer_->set_clear_color(0, 0, 0, 1);
    // A loaded machine must not make the glyph upload give up.
    renderer_->frame_backend->oneShotTimeoutNs = 120'000'000'000ull;
    const std::shared_ptr<vkr::Font> font = renderer_->ensure_font("DejaVu Sans");
    ASSERT_NE(font, nullptr);
    Vorel::Text text("HH", font, 40);
    text.setPosition(Point(20, 40));
    const auto drawText = [&] {
        Vorel::RendererDrawTarget target(beginPass());
        text.prepare();
        text.render(target, glm::mat4(1.0f));
    };
    drawText();
    const int before = litPixels(captureFrame());
    // Shows that the text was visible before the loss, so that the later count is measured against
    // real glyphs and not an empty frame.
    ASSERT_GT(before, 100);

    ASSERT_TRUE(renderUntilRecovery(drawText).ok());

    // The font and the text are the objects made before the loss; the test creates neither anew,
    // so both must work on the recovered device.
    drawText();
    const int after = litPixels(captureFrame());
    EXPECT_GT(after, before * 9 / 10);
    EXPECT_LT(after, before * 11 / 10);
}

} // namespace
} // namespace TeskTest
