/*
 * Checks the image encoder by the bytes it writes and by reading them back. One small picture goes
 * through each format name to check signatures, alpha and row order; noise shows how quality is
 * clamped and which names are refused. The last test sends larger images through the project's own
 * decoder, while the earlier ones decode with stb_image, so a mistake shared by encoder and
 * decoder would still show there.
 */
#include "images/ImageDecoding.h"
#include "images/ImageEncoder.h"

#include <stb_image.h>

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 6 x 3 pixels: a run of nine equal ones, then one of each alpha.
Bytes picture() {
    Bytes pixels;
    for (int i = 0; i < 18; ++i) {
        // The first nine pixels are 40, 215, 7 with alpha 200. From i = 9 on, v runs from 117 to
        // 221 and alpha from 135 to 255, so both still fit a byte.
        const auto v = static_cast<std::uint8_t>(i < 9 ? 40 : i * 13);
        pixels.insert(pixels.end(), {v, static_cast<std::uint8_t>(255 - v), 7,
                                     static_cast<std::uint8_t>(i < 9 ? 200 : i * 15)});
    }
    return pixels;
}

Bytes encoded(const Bytes& pixels, const char* format, int quality = 90) {
    // A refusal becomes an empty file, which then fails the size check against the signature.
    return Vorel::encodeImage({pixels.data(), 6, 3}, format, quality).value_or(Bytes{});
}

Bytes decoded(const Bytes& file) {
    int w = 0, h = 0, n = 0;
    // Asking for 4 channels gives RGBA whatever the file stores, so the result compares directly
    // with the source pixels.
    stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
    Bytes out;
    // A file that fails to load, or has another size, gives empty bytes and so never equals the
    // picture.
    if (pixels && w == 6 && h == 3)
        out.assign(pixels, pixels + 6 * 3 * 4);
    stbi_image_free(pixels);
    return out;
}

TEST(ImageEncoderTest, EachFormatWritesItsSignatureAndLosslessOnesKeepEveryByte) {
    const Bytes pixels = picture();
    const struct {
        const char* format;
        Bytes signature;
        bool lossless;
    } cases[] = {
        {nullptr, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, true},
        {"png", {0x89, 'P', 'N', 'G'}, true},
        {"jpg", {0xff, 0xd8, 0xff}, false},
        {"jpeg", {0xff, 0xd8, 0xff}, false},
        {"bmp", {'B', 'M'}, true},
        {"tga", {0, 0, 10}, true},  // image type 10: run-length true colour
    };
    for (const auto& c : cases) {
        const Bytes file = encoded(pixels, c.format);
        const char* name = c.format ? c.format : "null";
        // Fatal, because std::equal below reads as many bytes from the file as the signature has.
        ASSERT_GE(file.size(), c.signature.size()) << name;
        EXPECT_TRUE(std::equal(c.signature.begin(), c.signature.end(), file.begin())) << name;
        if (c.lossless) {
            EXPECT_EQ(decoded(file), pixels) << name << ": alpha kept, top row first";
        }
    }
    const Bytes bmp = encoded(pixels, "bmp");
    // The BMP file header takes 14 bytes and the bit depth sits 14 bytes into the info header,
    // hence byte 28.
    EXPECT_EQ(bmp[28], 32) << "bits per pixel";
    // The run makes the TGA smaller than its header and pixels.
    EXPECT_LT(encoded(pixels, "tga").size(), 18 + pixels.size());
}

TEST(ImageEncoderTest, JpegQualityIsClampedAndOtherNamesAreRefused) {
    std::mt19937 random(5);
    Bytes noise(6 * 3 * 4);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    const Bytes lowest = encoded(noise, "jpg", 1);
    // Values below 1 must act like 1, and 250 below like 100. Equal files prove the clamping.
    for (const int quality : {0, -5, INT_MIN})
        EXPECT_EQ(encoded(noise, "jpg", quality), lowest) << quality;
    EXPECT_EQ(encoded(noise, "jpg", 250), encoded(noise, "jpg", 100));
    // Without this difference the equalities above would also hold for an encoder that ignored
    // quality.
    EXPECT_NE(encoded(noise, "jpg", 100), lowest);
    EXPECT_EQ(encoded(noise, "png", 1), encoded(noise, "png", 100)) << "only JPEG has a quality";
    // Names must match exactly, in case and length. Empty text is refused too, although a null
    // name means PNG.
    for (const char* name : {"PNG", "", "gif", "jpg ", "Bmp"})
        EXPECT_FALSE(Vorel::encodeImage({noise.data(), 6, 3}, name, 90)) << name;
    EXPECT_FALSE(Vorel::encodeImage({noise.data(), 0, 3}, "png", 90));
}

// What the system writes it reads back, every pixel exact: random pixels and
// alpha in the lossless formats, and for JPEG, which keeps no alpha, opaque
// grey blocks of 8 x 8, which it stores without loss at quality 100.
TEST(ImageEncoderTest, EveryFormatWrittenLoadsBackPixelExact) {
    std::mt19937 random(11);
    const int width = 24;
    const int height = 16;
    Bytes noise(width * height * 4);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    Bytes greyBlocks;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With x / 8 from 0 to 2 and y / 8 from 0 to 1, the six blocks get the greys 0, 40,
            // 80, 120, 160 and 200, so swapped or shifted blocks show.
            const auto grey = static_cast<std::uint8_t>((x / 8 + y / 8 * 3) * 40);
            greyBlocks.insert(greyBlocks.end(), {grey, grey, grey, 255});
        }
    const struct {
        const char* format;
        const Bytes& pixels;
    } cases[] = {{"png", noise}, {"bmp", noise}, {"tga", noise}, {"jpg", greyBlocks}};
    for (const auto& c : cases) {
        const std::optional<Bytes> file =
            Vorel::encodeImage({c.pixels.data(), width, height}, c.format, 100);
        ASSERT_TRUE(file) << c.format;
        const std::optional<Vorel::ImageOps::Image> image = Vorel::decodeImage(*file);
        ASSERT_TRUE(image) << c.format;
        EXPECT_EQ(image->width, width) << c.format;
        EXPECT_EQ(image->height, height) << c.format;
        EXPECT_EQ(Bytes(image->pixels.begin(), image->pixels.end()), c.pixels) << c.format;
    }
}

} // namespace
