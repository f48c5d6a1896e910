/*
 * Tests how RGBA8 pixels are prepared for upload according to what the texture means: colour is
 * multiplied by alpha, either on the stored values or in linear light, while data and already
 * premultiplied pixels pass unchanged.
 */
#include "renderer/UploadPixels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vk {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Sends a single pixel through; `at` throws if the output is shorter than four bytes.
Pixel prepared(Pixel pixel, vkr::TextureSemantic semantic) {
    const auto out = prepareUploadPixels(pixel.data(), 1, 1, semantic);
    return {out.at(0), out.at(1), out.at(2), out.at(3)};
}

TEST(UploadPixelsTest, EachSemanticPreparesPixelsItsOwnWay) {
    using S = vkr::TextureSemantic;
    // On stored values 200 * 128 / 255 = 100.4 gives 100. In linear light white at that alpha is
    // 0.502, which encodes as 188, not 128. Alpha 0 clears colour but leaves data as it was, since
    // its channels do not depend on alpha.
    const struct {
        S semantic;
        Pixel in;
        Pixel out;
    } cases[] = {
        {S::Colour, {200, 100, 50, 128}, {100, 50, 25, 128}},
        {S::Colour, {255, 255, 255, 128}, {128, 128, 128, 128}},
        {S::Colour, {9, 80, 200, 0}, {0, 0, 0, 0}},
        {S::Colour, {9, 80, 200, 255}, {9, 80, 200, 255}},
        {S::LinearPremultiplied, {255, 255, 255, 128}, {188, 188, 188, 128}},
        {S::LinearPremultiplied, {200, 100, 50, 128}, {147, 72, 34, 128}},
        {S::LinearPremultiplied, {200, 100, 50, 0}, {0, 0, 0, 0}},
        {S::Data, {200, 100, 50, 0}, {200, 100, 50, 0}},
        {S::Premultiplied, {128, 0, 0, 128}, {128, 0, 0, 128}},
        // Unknown semantics prepare like colour.
        {static_cast<S>(9), {200, 100, 50, 128}, {100, 50, 25, 128}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(prepared(c.in, c.semantic), c.out)
            << "semantic " << static_cast<int>(c.semantic) << " pixel " << int(c.in[0]);
}

TEST(UploadPixelsTest, CopiesEveryPixelAndNothingForAnEmptyImage) {
    // Opaque pixels are unchanged by premultiplying, so the output has to equal the input byte for
    // byte.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
    EXPECT_EQ(prepareUploadPixels(pixels.data(), 3, 1, vkr::TextureSemantic::Colour), pixels);
    EXPECT_TRUE(prepareUploadPixels(pixels.data(), 0, 5, vkr::TextureSemantic::Data).empty());
    // A negative height counts as empty; turned into an unsigned size it would become huge.
    EXPECT_TRUE(prepareUploadPixels(pixels.data(), 3, -1, vkr::TextureSemantic::Data).empty());
}

} // namespace
} // namespace vk
