#include "RawWindowFixture.h"

#include "images/ImageOps.h"
#include "images/tesk_image.h"
#include "tests/support/vulkan/ValidationLog.h"

namespace TeskTest {
namespace {

class RawScreenshotTest : public RawWindowFixture {
protected:
    void TearDown() override {
        compositor_.cleanup();
        EXPECT_EQ(validation_.text(), "");
    }

    ValidationLog validation_;
};

// A raw window owns its whole display: no compositor to ask for the
// output, but its own frames can be copied.
TEST_F(RawScreenshotTest, ARawWindowCopiesOnlyItsOwnFrame) {
    const uint32_t id = createRawWindow("FAKE-1");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentFirstFrame(id));
    window(id).renderer->set_clear_color(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(tesk_screenshot_capture(id, "raw", "wayland", nullptr, false, false), 0);
    EXPECT_FALSE(tesk_image_exists("/ram/screenshot/raw"));
    ASSERT_EQ(tesk_screenshot_capture(id, "raw", "vulkan", nullptr, false, false), 1);
    const Vorel::ImageOps::Image* frame = Vorel::ImageOpsGlobal().find("/ram/screenshot/raw");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 240);
    EXPECT_EQ(std::vector<std::uint8_t>(frame->pixels.begin(), frame->pixels.begin() + 4),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

} // namespace
} // namespace TeskTest
