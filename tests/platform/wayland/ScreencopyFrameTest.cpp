/*
 * Checks how a captured frame's description is judged and how its pixels are turned into RGBA,
 * using plain values and no compositor. A frame is written as format, width, height and stride in
 * that order, with the vertical flip set separately. `acceptable` decides from these values alone
 * whether a buffer may be used, and `toRgba` then relies on the same stride to find each row.
 */
#include "platform/wayland/ScreencopyFrame.h"

#include <gtest/gtest.h>

#include <wayland-client-protocol.h>

namespace {

TEST(ScreencopyFrame, OnlyWholeRowsOfTheFour8888FormatsWithinTheCapAreAccepted) {
    // Every supported pixel takes 4 bytes, so a width of 4 needs a stride of at least 16: 20
    // passes as padding and 15 fails. RGB565 is refused even with a stride of 16, and XRGB2101010
    // although it also has 4 bytes, so the format counts and not just the size. 0x40000001 x 4
    // would wrap to 4 and seem to match its stride. The last case, 16384 x 65536 = 2^30 bytes,
    // still fits the cap.
    const struct {
        ScreencopyFrame frame;
        bool acceptable;
    } cases[] = {
        {{WL_SHM_FORMAT_ARGB8888, 4, 2, 16}, true},
        {{WL_SHM_FORMAT_XRGB8888, 4, 2, 20}, true},
        {{WL_SHM_FORMAT_ABGR8888, 4, 2, 16}, true},
        {{WL_SHM_FORMAT_XBGR8888, 4, 2, 16}, true},
        {{WL_SHM_FORMAT_RGB565, 4, 2, 8}, false},
        {{WL_SHM_FORMAT_RGB565, 4, 2, 16}, false},
        {{WL_SHM_FORMAT_XRGB2101010, 4, 2, 16}, false},
        {{WL_SHM_FORMAT_XRGB8888, 4, 2, 15}, false},
        {{WL_SHM_FORMAT_XRGB8888, 0, 2, 16}, false},
        {{WL_SHM_FORMAT_XRGB8888, 4, 0, 16}, false},
        {{WL_SHM_FORMAT_XRGB8888, 4, 2, 0}, false},
        // width x 4 overflows 32 bits; the stride cannot cover it.
        {{WL_SHM_FORMAT_XRGB8888, 0x40000001u, 1, 4}, false},
        // stride x height beyond the cap, though each fits 32 bits.
        {{WL_SHM_FORMAT_XRGB8888, 65536, 65536, 262144}, false},
        {{WL_SHM_FORMAT_XRGB8888, 16384, 16384, 65536}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.frame.acceptable(), c.acceptable)
            << c.frame.format << " " << c.frame.width << "x" << c.frame.height << " stride "
            << c.frame.stride;
    }
}

TEST(ScreencopyFrame, PixelsBecomeRgbaInTheirFormatsByteOrderWithOpaqueAlpha) {
    // Four different bytes show where each one ends up. XRGB and ARGB lie in memory as blue,
    // green, red, so 10, 20, 30 comes out as 30, 20, 10; the BGR formats keep their order. The 40
    // must not appear in any result, not even for the formats with alpha.
    const uint8_t pixel[4] = {10, 20, 30, 40};
    const struct {
        uint32_t format;
        std::vector<uint8_t> rgba;
    } cases[] = {
        {WL_SHM_FORMAT_XRGB8888, {30, 20, 10, 255}},
        {WL_SHM_FORMAT_ARGB8888, {30, 20, 10, 255}},
        {WL_SHM_FORMAT_XBGR8888, {10, 20, 30, 255}},
        {WL_SHM_FORMAT_ABGR8888, {10, 20, 30, 255}},
    };
    for (const auto& c : cases) {
        const ScreencopyFrame frame{c.format, 1, 1, 4};
        EXPECT_EQ(frame.toRgba(pixel), c.rgba) << c.format;
    }
}

TEST(ScreencopyFrame, RowsStartAtTheirStrideAndAYInvertedFrameStartsFromTheBottom) {
    // Two rows of two XBGR pixels, each row padded to 12 bytes.
    const uint8_t pixels[24] = {1, 1, 1, 0, 2, 2, 2, 0, 99, 99, 99, 99,
                                3, 3, 3, 0, 4, 4, 4, 0, 99, 99, 99, 99};
    // The 99s are padding and would show up here if rows were read without their stride: the
    // second row starts at byte 12, not at 8.
    const std::vector<uint8_t> upright = {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255};
    const std::vector<uint8_t> inverted = {3, 3, 3, 255, 4, 4, 4, 255, 1, 1, 1, 255, 2, 2, 2, 255};
    ScreencopyFrame frame{WL_SHM_FORMAT_XBGR8888, 2, 2, 12};
    EXPECT_EQ(frame.toRgba(pixels), upright);
    // The flip changes the order of rows, not of pixels within a row: the first output row is now
    // read from byte 12.
    frame.yInvert = true;
    EXPECT_EQ(frame.toRgba(pixels), inverted);
}

} // namespace
