/*
 * Calls the tesk_renderer_* functions for a compositor window and judges them by texture
 * read-back, captured frames and the window's redraw flag. There is one renderer, and it changes
 * hands: the C functions use it through the window record, while the fixture's drawing and
 * capturing use renderer_, so call() moves it over and back around each C call. The uploaded
 * picture has four differently coloured quarters, so rows that are flipped or shifted show up both
 * in the bytes and on screen.
 */
#include "FrameFixture.h"

#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "native/tesk_renderer.h"
#include "renderer/Texture.h"

#include <cstdlib>

namespace TeskTest {
namespace {

using Pixels = std::vector<std::uint8_t>;

constexpr int side = 8;
// 8 pixels of 4 bytes make 32 bytes, the smallest distance at which two rows do not overlap.
constexpr int rowBytes = side * 4;

// An 8 x 8 picture: red, green, blue and white quarters.
Pixels quarters() {
    Pixels pixels;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2;
            const bool bottom = y >= side / 2;
            // Red is set top left and bottom right, green in both right quarters and blue in both
            // bottom ones, so the bottom right has all three and is white.
            const std::uint8_t r = !bottom && !right ? 255 : bottom && right ? 255 : 0;
            const std::uint8_t g = !bottom && right ? 255 : bottom && right ? 255 : 0;
            const std::uint8_t b = bottom ? 255 : 0;
            pixels.insert(pixels.end(), {r, g, b, 255});
        }
    return pixels;
}

// The picture's rows `stride` bytes apart (a negative stride stores them
// bottom-up), the gaps filled with bytes no row has; `first` points at row 0.
struct StridedRows {
    Pixels storage;
    const std::uint8_t* first = nullptr;
};

StridedRows strided(const Pixels& tight, int stride) {
    StridedRows rows;
    const int distance = std::abs(stride);
    rows.storage.assign(static_cast<std::size_t>(distance) * side, 0xAB);
    // Row 0 goes last in memory when the stride is negative. With -36 the base is 7 * 36 = 252, so
    // row 0 starts at byte 252 and row 7 at byte 0; with 44 the base is 0 and row 1 starts at byte
    // 44.
    const std::ptrdiff_t base = stride < 0 ? static_cast<std::ptrdiff_t>(side - 1) * distance : 0;
    for (int y = 0; y < side; ++y)
        std::copy_n(tight.begin() + static_cast<std::ptrdiff_t>(y) * rowBytes, rowBytes,
                    rows.storage.begin() + base + static_cast<std::ptrdiff_t>(y) * stride);
    // Points into this object's own storage. It survives moving the struct, but a copy would still
    // point into the original's bytes.
    rows.first = rows.storage.data() + base;
    return rows;
}

// The C functions on compositor window 7, whose renderer is the fixture's.
class RendererApiWindowTest : public FrameFixture {
protected:
    static constexpr std::uint32_t windowId = 7;
    static constexpr const char* name = "plugin";

    RendererApiWindowTest() {
        auto& slot = compositor_.windows[windowId];
        slot = std::make_unique<Vorel::Window>();
        slot->id = windowId;
        // The compositor's map owns the record; this is a borrowed pointer that stays good while
        // the entry exists.
        window_ = slot.get();
    }
    // The renderer belongs to the window for the call (the fixture draws
    // and reads back through it otherwise).
    template <class Call>
    std::int32_t call(Call&& c) {
        // While c runs, renderer_ is moved out, so c must not use the fixture's draw or read-back
        // helpers.
        window_->renderer = std::move(renderer_);
        const std::int32_t result = c();
        renderer_ = std::move(window_->renderer);
        return result;
    }
    std::int32_t update(const std::uint8_t* first, int stride) {
        return call([&] {
            return tesk_renderer_update_texture_rgba(windowId, name, first, stride, side, side, 0);
        });
    }
    Pixels readBack() {
        Pixels out;
        const vk::Texture* texture = renderer_->texturePool->try_get(name);
        EXPECT_NE(texture, nullptr);
        // EXPECT_NE does not stop the test, so a missing texture needs this check; the empty
        // result then fails the caller's comparison.
        if (texture) {
            EXPECT_TRUE(renderer_->read_texture_rgba(*texture, side, side, out));
        }
        return out;
    }
    // The texture over 80 x 80 logical pixels; each quarter shows its colour.
    void expectQuartersDrawn() {
        // Each of the 8 texels covers 10 logical pixels and each quarter 40, so the samples at 20
        // and 60 fall mid-quarter and (100, 20) lies beside the quad.
        beginPass().draw(renderer_->getLogicalToNDCTransform(), quad(0, 0, 80, 80, {1, 1, 1, 1}),
                         renderer_->texturePool->handle(name));
        const CapturedFrame frame = captureFrame();
        EXPECT_TRUE(pixelNear(frame.at(20, 20), redPixel));
        EXPECT_TRUE(pixelNear(frame.at(60, 20), greenPixel));
        EXPECT_TRUE(pixelNear(frame.at(20, 60), bluePixel));
        EXPECT_TRUE(pixelNear(frame.at(60, 60), {255, 255, 255, 255}));
        EXPECT_TRUE(pixelNear(frame.at(100, 20), blackPixel));
    }

    Tesk::Compositor compositor_{store_.assets};
    // Holds a pointer to compositor_, so it is declared after it and destroyed before it.
    TeskGlobal::ScopedServices services_{TeskGlobal::Services{.compositor = &compositor_}};
    Vorel::Window* window_ = nullptr;
};

TEST_F(RendererApiWindowTest, CreateUpdateAndDestroyATextureAndAskForRedraws) {
    bringUpOverBlack();
    window_->redrawWanted = false;
    EXPECT_EQ(call([] { return tesk_renderer_create_texture_rgba(windowId, name, side, side, 0); }),
              1);
    EXPECT_EQ(readBack(), Pixels(side * rowBytes, 0));
    EXPECT_FALSE(window_->redrawWanted) << "creating asks for no redraw";

    const Pixels picture = quarters();
    // The strides are 32, 44, -32 and -36: tight, padded, bottom-up and bottom-up with padding.
    // Each must read back as the same tight picture, which fails if a gap byte is taken for a
    // pixel.
    for (const int stride : {rowBytes, rowBytes + 12, -rowBytes, -(rowBytes + 4)}) {
        const StridedRows rows = strided(picture, stride);
        window_->redrawWanted = false;
        EXPECT_EQ(update(rows.first, stride), 1) << stride;
        EXPECT_EQ(readBack(), picture) << stride;
        EXPECT_TRUE(window_->redrawWanted) << stride;
    }
    expectQuartersDrawn();

    // Creating an existing name leaves it zero-filled.
    EXPECT_EQ(call([] { return tesk_renderer_create_texture_rgba(windowId, name, side, side, 0); }),
              1);
    EXPECT_EQ(readBack(), Pixels(side * rowBytes, 0));

    window_->redrawWanted = false;
    EXPECT_EQ(call([] { return tesk_renderer_destroy_texture(windowId, name); }), 1);
    EXPECT_EQ(renderer_->texturePool->try_get(name), nullptr);
    EXPECT_TRUE(window_->redrawWanted);
    window_->redrawWanted = false;
    EXPECT_EQ(call([] { return tesk_renderer_destroy_texture(windowId, name); }), 0);
    EXPECT_FALSE(window_->redrawWanted) << "nothing destroyed, nothing to redraw";
    // An explicit request sets the flag although no texture changed.
    EXPECT_EQ(call([] { return tesk_renderer_request_window_render(windowId); }), 1);
    EXPECT_TRUE(window_->redrawWanted);
}

TEST_F(RendererApiWindowTest, TheOwnerOfATextureLearnsThatTheDeviceWasLost) {
    // Bring-up submits three times, the upload once, the first frame once;
    // the second frame loses the device.
    bringUp("fail=vkQueueSubmit@6:VK_ERROR_DEVICE_LOST");
    renderer_->set_clear_color(0, 0, 0, 1);
    const Pixels picture = quarters();
    ASSERT_EQ(update(picture.data(), rowBytes), 1);
    // The owner keeps the generation its upload was made under and later compares for a
    // difference.
    const std::int32_t uploadedUnder = call([] { return tesk_renderer_device_generation(windowId); });
    EXPECT_GE(uploadedUnder, 1);
    expectQuartersDrawn();

    // The upload and first frame have used submits 4 and 5, so the failing sixth comes while these
    // empty frames are rendered.
    ASSERT_TRUE(renderUntilRecovery([] {}).ok());
    const std::int32_t now = call([] { return tesk_renderer_device_generation(windowId); });
    EXPECT_NE(now, uploadedUnder) << "the owner can tell its texture is gone";
    EXPECT_EQ(renderer_->texturePool->try_get(name), nullptr);
    // It uploads again and the window shows the picture again.
    ASSERT_EQ(update(picture.data(), rowBytes), 1);
    // Uploading does not itself change the generation; otherwise an owner that compares it would
    // upload again and again.
    EXPECT_EQ(call([] { return tesk_renderer_device_generation(windowId); }), now);
    expectQuartersDrawn();
}

} // namespace
} // namespace TeskTest
