#include "renderer/ImageFile.h"

#include <gtest/gtest.h>
#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ImageFileTest {

using Vorel::DecodedImage;
using Vorel::decodeImageFile;
using Vorel::imageFileSize;
using Vorel::ImageSize;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

Bytes pixelsOf(const DecodedImage& image) {
    return {image.pixels.begin(), image.pixels.end()};
}

void appendBigEndian(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A PNG file written chunk by chunk, so that every kind of pixel the format
// holds can be made; `scanlines` are the rows as the file stores them, each
// after its filter byte (interlaced: the passes' rows one after another).
struct PngFile {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t depth = 8;
    std::uint8_t colourType = 0;
    bool interlaced = false;
    Bytes scanlines{};
    Bytes palette{};
    Bytes transparency{};
    bool checksummed = true;

    Bytes bytes() const {
        Bytes file{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        Bytes header;
        appendBigEndian(header, width);
        appendBigEndian(header, height);
        header.insert(header.end(),
                      {depth, colourType, 0, 0, static_cast<std::uint8_t>(interlaced)});
        appendChunk(file, "IHDR", header);
        if (!palette.empty())
            appendChunk(file, "PLTE", palette);
        if (!transparency.empty())
            appendChunk(file, "tRNS", transparency);
        appendChunk(file, "IDAT", compressed());
        appendChunk(file, "IEND", {});
        return file;
    }

private:
    Bytes compressed() const {
        uLongf length = compressBound(scanlines.size());
        Bytes stream(length);
        EXPECT_EQ(compress(stream.data(), &length, scanlines.data(), scanlines.size()), Z_OK);
        stream.resize(length);
        if (!checksummed)
            std::fill(stream.end() - 4, stream.end(), 0);
        return stream;
    }

    void appendChunk(Bytes& file, const char* type, const Bytes& data) const {
        appendBigEndian(file, static_cast<std::uint32_t>(data.size()));
        const std::size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const auto crc = crc32(0, file.data() + start, static_cast<uInt>(file.size() - start));
        appendBigEndian(file, checksummed ? static_cast<std::uint32_t>(crc) : 0);
    }
};

Bytes headerOnlyPng(std::uint32_t width, std::uint32_t height) {
    Bytes file = PngFile{width, height, 8, 6}.bytes();
    // Signature and header chunk, nothing after.
    file.resize(8 + 25);
    return file;
}

// Pixels as stb_image gave them from each kind of PNG: four channels,
// straight alpha, 255 where the file has no alpha, 16-bit samples cut to
// their high byte, no gamma.
TEST(ImageFileTest, PngPixelsOfEveryKindArriveAsStraightRgba) {
    const struct {
        const char* name;
        PngFile file;
        Bytes rgba;
    } cases[] = {
        {"grey", {2, 1, 8, 0, false, {0, 10, 200}}, {10, 10, 10, 255, 200, 200, 200, 255}},
        {"one-bit grey", {2, 1, 1, 0, false, {0, 0b1000'0000}}, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey and alpha", {1, 1, 8, 4, false, {0, 10, 20}}, {10, 10, 10, 20}},
        {"grey with a transparent value",
         {2, 1, 8, 0, false, {0, 10, 11}, {}, {0, 10}},
         {10, 10, 10, 0, 11, 11, 11, 255}},
        {"16-bit colour",
         {1, 1, 16, 2, false, {0, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}},
         {0x12, 0x56, 0x9a, 255}},
        {"straight alpha", {1, 1, 8, 6, false, {0, 100, 50, 25, 128}}, {100, 50, 25, 128}},
        {"palette with transparency",
         {2, 1, 8, 3, false, {0, 0, 1}, {1, 2, 3, 4, 5, 6}, {77}},
         {1, 2, 3, 77, 4, 5, 6, 255}},
        // Passes 1, 6 and 7 hold (0, 0), then (1, 0), then the second row.
        {"interlaced",
         {2, 2, 8, 0, true, {0, 1, 0, 2, 0, 3, 4}},
         {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255}},
        // The decoder before checked no checksums: files it showed still show.
        {"wrong checksums", {1, 1, 8, 0, false, {0, 9}, {}, {}, false}, {9, 9, 9, 255}},
    };
    for (const auto& c : cases) {
        const Bytes file = c.file.bytes();
        const std::optional<ImageSize> size = imageFileSize(file);
        const std::optional<DecodedImage> image = decodeImageFile(file);
        ASSERT_TRUE(size && image) << c.name;
        EXPECT_EQ(size->width, static_cast<int>(c.file.width)) << c.name;
        EXPECT_EQ(size->height, static_cast<int>(c.file.height)) << c.name;
        EXPECT_EQ(image->width, size->width) << c.name;
        EXPECT_EQ(image->height, size->height) << c.name;
        EXPECT_EQ(pixelsOf(*image), c.rgba) << c.name;
    }
}

Bytes jpeg(const Bytes& pixels, int side, int format, int subsampling) {
    tjhandle compressor = tjInitCompress();
    unsigned char* file = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(tjCompress2(compressor, pixels.data(), side, 0, side, format, &file, &length,
                          subsampling, 100, 0),
              0);
    Bytes bytes(file, file + length);
    tjFree(file);
    tjDestroy(compressor);
    return bytes;
}

// 8 x 8 pixels of one colour, in the pixel format given.
Bytes solidJpeg(const Bytes& pixel, int format, int subsampling) {
    Bytes pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return jpeg(pixels, 8, format, subsampling);
}

void expectEveryPixelNear(const DecodedImage& image, const Bytes& rgba, const char* name) {
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * 4);
    for (std::size_t at = 0; at < image.pixels.size(); ++at)
        EXPECT_LE(std::abs(image.pixels[at] - rgba[at % 4]), 2) << name << " byte " << at;
}

// CMYK files show each colour channel times black, as stb_image showed them.
TEST(ImageFileTest, JpegsOfEveryColourSpaceArriveAsOpaqueRgba) {
    const struct {
        const char* name;
        Bytes file;
        Bytes rgba;
    } cases[] = {
        {"colour", solidJpeg({200, 100, 50}, TJPF_RGB, TJSAMP_444), {200, 100, 50, 255}},
        {"grey", solidJpeg({90}, TJPF_GRAY, TJSAMP_GRAY), {90, 90, 90, 255}},
        {"cmyk", solidJpeg({255, 128, 0, 200}, TJPF_CMYK, TJSAMP_444), {200, 100, 0, 255}},
    };
    for (const auto& c : cases) {
        const std::optional<DecodedImage> image = decodeImageFile(c.file);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, 8) << c.name;
        EXPECT_EQ(image->height, 8) << c.name;
        expectEveryPixelNear(*image, c.rgba, c.name);
    }
}

// As stb_image did, the library fills in what a file cut short lacks.
TEST(ImageFileTest, AJpegCutShortStillDecodesAtItsHeadersSize) {
    Bytes noise(64 * 64 * 3);
    for (std::size_t at = 0; at < noise.size(); ++at)
        noise[at] = static_cast<std::uint8_t>(at * 7919 % 251);
    Bytes file = jpeg(noise, 64, TJPF_RGB, TJSAMP_444);
    file.resize(file.size() / 2);
    const std::optional<DecodedImage> image = decodeImageFile(file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 64);
    EXPECT_EQ(image->pixels.size(), 64u * 64 * 4);
}

// Files that broke the decoder before, and others it must refuse: whether
// their header can be read or not, none decodes.
TEST(ImageFileTest, BrokenAndForeignFilesAreRefused) {
    // Start of image, a JFIF header, and a Huffman table whose sixteen
    // counts of 255 codes add up to 4080 where a table holds 256.
    Bytes hugeTables{0xff, 0xd8};
    hugeTables.insert(hugeTables.end(),
                      {0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    hugeTables.insert(hugeTables.end(), {0xff, 0xc4, 0, 19, 0});
    hugeTables.insert(hugeTables.end(), 16, 0xff);
    Bytes negativeWidthBmp{'B', 'M', 70, 0,    0,    0,    0,    0, 0, 0, 54, 0, 0, 0, 40,
                           0,   0,   0,  0xfb, 0xff, 0xff, 0xff, 1, 0, 0, 0,  1, 0, 24};
    negativeWidthBmp.resize(70);
    const struct {
        const char* name;
        Bytes file;
        std::optional<std::pair<int, int>> header;
    } cases[] = {
        {"grey header alone", bytesOf("P5\n4096 4096\n65535\n"), {{4096, 4096}}},
        {"huffman tables past their end", hugeTables, {}},
        {"negative width", negativeWidthBmp, {}},
        {"nothing", {}, {}},
        {"png signature alone", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, {}},
        {"png header without pixels", headerOnlyPng(8, 8), {{8, 8}}},
        {"png larger than an int of bytes", headerOnlyPng(30000, 30000), {{30000, 30000}}},
        {"jpeg start alone", Bytes{0xff, 0xd8}, {}},
    };
    for (const auto& c : cases) {
        const std::optional<ImageSize> size = imageFileSize(c.file);
        EXPECT_EQ(size.has_value(), c.header.has_value()) << c.name;
        if (size && c.header) {
            EXPECT_EQ(size->width, c.header->first) << c.name;
            EXPECT_EQ(size->height, c.header->second) << c.name;
        }
        EXPECT_FALSE(decodeImageFile(c.file)) << c.name;
    }
}

// Random RGBA pixels written by libpng's own writer, plain and interlaced.
Bytes randomPixels(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bytes pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::uint8_t& byte : pixels)
        byte = static_cast<std::uint8_t>(random());
    return pixels;
}

Bytes writtenPng(const Bytes& rgba, int width, int height, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes file;
    png_set_write_fn(
        png, &file,
        [](png_structp writer, png_bytep data, std::size_t length) {
            auto* out = static_cast<Bytes*>(png_get_io_ptr(writer));
            out->insert(out->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        rows[row] = const_cast<png_bytep>(rgba.data() + static_cast<std::size_t>(row) * width * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

// Reading stops at the last row; every pass of an interlaced file must
// still arrive, whatever passes its size leaves empty.
TEST(ImageFileTest, PngsOfEverySizeDecodeToTheirPixelsPlainAndInterlaced) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {5, 1},
                                         {1, 5}, {8, 8}, {9, 9}, {17, 4}, {4, 17}, {300, 200}};
    unsigned seed = 1;
    for (const auto& [width, height] : sizes) {
        for (const bool interlaced : {false, true}) {
            const Bytes rgba = randomPixels(width, height, seed++);
            const std::optional<DecodedImage> image =
                decodeImageFile(writtenPng(rgba, width, height, interlaced));
            ASSERT_TRUE(image) << width << "x" << height << (interlaced ? " interlaced" : "");
            EXPECT_EQ(pixelsOf(*image), rgba)
                << width << "x" << height << (interlaced ? " interlaced" : "");
        }
    }
}

// The fastest of a few decodes, in seconds.
double fastestDecode(const Bytes& file) {
    double fastest = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(decodeImageFile(file));
        fastest = std::min(
            fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
}

// A 1 x 1 PNG whose compressed stream goes on for 64 MiB of zeros after its
// one row (about 64 KiB of file): only the row is inflated, so it decodes
// about as fast as the plain file. Inflating all of it took some thousand
// times as long.
TEST(ImageFileTest, APngsStreamAfterItsLastRowIsNotInflated) {
    const Bytes plain = PngFile{1, 1, 8, 0, false, {0, 7}}.bytes();
    Bytes rows(64 << 20);
    rows[1] = 7;
    const Bytes trailing = PngFile{1, 1, 8, 0, false, rows}.bytes();
    ASSERT_GT(trailing.size(), 32u << 10);
    const std::optional<DecodedImage> image = decodeImageFile(trailing);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelsOf(*image), (Bytes{7, 7, 7, 255}));
    const double ratio = fastestDecode(trailing) / fastestDecode(plain);
    EXPECT_LT(ratio, 50.0) << "the trailing stream costs " << ratio << " times the plain file";
}

} // namespace ImageFileTest
