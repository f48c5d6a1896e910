// BMP, TGA, PNM and GIF files, each kind the readers take written out byte
// by byte (GIFs by giflib's own writer), decoded to the pixels they hold;
// and the broken ones refused with the reason a warning gives.
#include "renderer/ImageFile.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ImageFileFormatsTest {

using Vorel::decodeImageFile;
using Vorel::imageFileSize;
using Bytes = std::vector<std::uint8_t>;

// `rgba` lists four bytes a pixel, top row first and left to right, whatever order the file
// stores.
struct Case {
    const char* name;
    Bytes file;
    int width;
    int height;
    Bytes rgba;
};

// Reads the size from the header alone and then decodes, so both entry points are held to the same
// numbers. A failed ASSERT leaves only this function, and the caller's loop goes on with the next
// case.
void expectDecoded(const Case& c) {
    const std::optional<Vorel::ImageSize> size = imageFileSize(c.file);
    ASSERT_TRUE(size) << c.name;
    EXPECT_EQ(size->width, c.width) << c.name;
    EXPECT_EQ(size->height, c.height) << c.name;
    const std::optional<Vorel::DecodedImage> image = decodeImageFile(c.file);
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(Bytes(image->pixels.begin(), image->pixels.end()), c.rgba) << c.name;
}

// `count` is at most 4, as a shift by 32 would be undefined. Negative numbers arrive as two's
// complement: a height of -2 in 4 bytes becomes FE FF FF FF. With 2 bytes the upper half is
// dropped.
void appendLittle(Bytes& bytes, std::uint32_t value, int count) {
    for (int at = 0; at < count; ++at)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * at)));
}

Bytes operator+(Bytes left, const Bytes& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

// A bitmap with a header of that many bytes; the masks go inside the later
// headers and after the plain one. `rows` as stored, padded.
struct BmpFile {
    // The cases fill these fields by position, so their order must stay as it is.
    std::uint32_t headerBytes = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks{};
    Bytes palette{};
    Bytes rows{};

    Bytes bytes() const {
        Bytes header;
        appendLittle(header, headerBytes, 4);
        // The 12-byte core header has 16-bit sizes and no fields for compression or colours used;
        // its palette entries take three bytes instead of four.
        if (headerBytes == 12) {
            appendLittle(header, width, 2);
            appendLittle(header, height, 2);
            appendLittle(header, 1, 2);
            appendLittle(header, bits, 2);
        } else {
            appendLittle(header, width, 4);
            appendLittle(header, height, 4);
            appendLittle(header, 1, 2);
            appendLittle(header, bits, 2);
            appendLittle(header, compression, 4);
            // Twenty bytes are written so far; the zeros up to 32 stand for the image size and the
            // two resolutions.
            header.resize(32);
            // Colours used: as many as the palette holds.
            appendLittle(header, static_cast<std::uint32_t>(palette.size() / 4), 4);
            header.resize(40);
        }
        for (const std::uint32_t mask : masks)
            appendLittle(header, mask, 4);
        // Masks start at byte 40, so a 108-byte header holds them inside and is then padded with
        // zeros. A 40-byte header is left alone here, since resizing it would cut off the masks
        // that follow it.
        if (headerBytes > 40)
            header.resize(headerBytes);
        Bytes file{'B', 'M'};
        // Counts the 14-byte file header, then the info header with its masks, then the palette:
        // 14 + 40 + 0 = 54 for the plain 24-bit case, 14 + 52 = 66 with three masks.
        const auto pixelsAt = static_cast<std::uint32_t>(14 + header.size() + palette.size());
        appendLittle(file, pixelsAt + static_cast<std::uint32_t>(rows.size()), 4);
        appendLittle(file, 0, 4);
        appendLittle(file, pixelsAt, 4);
        return file + header + palette + rows;
    }
};

TEST(ImageFileFormatsTest, BitmapsOfEveryKindArriveAsRgba) {
    // Colours are stored blue first. In a plain 32-bit file the fourth byte counts as alpha only
    // if some pixel has it non-zero: 0 and 0 give two opaque pixels, 0 and 9 are kept as they are.
    // With an explicit alpha mask even a lone 0 stays transparent. The 16-bit value 0x7c1f has red
    // and blue at 31 of 31, hence 255, 0, 255.
    const Case cases[] = {
        // Bottom-up rows, each padded to four bytes.
        {"24-bit", BmpFile{40, 2, 2, 24, 0, {}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}}.bytes(),
         2, 2, {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"32-bit without alpha", BmpFile{40, 2, 1, 32, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 0}}.bytes(),
         2, 1, {3, 2, 1, 255, 6, 5, 4, 255}},
        {"32-bit with alpha", BmpFile{40, 2, 1, 32, 0, {}, {}, {1, 2, 3, 0, 4, 5, 6, 9}}.bytes(),
         2, 1, {3, 2, 1, 0, 6, 5, 4, 9}},
        // As the encoder writes it: a version 4 header with an alpha mask.
        {"32-bit version 4",
         BmpFile{108, 1, 1, 32, 3, {0xff0000, 0xff00, 0xff, 0xff000000}, {}, {1, 2, 3, 0}}.bytes(),
         1, 1, {3, 2, 1, 0}},
        {"8-bit palette, top-down",
         BmpFile{40, 2, -2, 8, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 1, 0, 0, 1, 1, 0, 0}}.bytes(),
         2, 2, {3, 2, 1, 255, 6, 5, 4, 255, 6, 5, 4, 255, 6, 5, 4, 255}},
        {"4-bit palette", BmpFile{40, 3, 1, 4, 0, {}, {1, 1, 1, 0, 2, 2, 2, 0}, {0x10, 0x10, 0, 0}}.bytes(),
         3, 1, {2, 2, 2, 255, 1, 1, 1, 255, 2, 2, 2, 255}},
        {"1-bit palette, core header", BmpFile{12, 3, 1, 1, 0, {}, {0, 0, 0, 9, 9, 9}, {0b0100'0000, 0, 0, 0}}.bytes(),
         3, 1, {0, 0, 0, 255, 9, 9, 9, 255, 0, 0, 0, 255}},
        {"16-bit 5-5-5", BmpFile{40, 1, 1, 16, 0, {}, {}, {0x1f, 0x7c, 0, 0}}.bytes(),
         1, 1, {255, 0, 255, 255}},
        {"16-bit 5-6-5 masks", BmpFile{40, 1, 1, 16, 3, {0xf800, 0x07e0, 0x001f}, {}, {0xe0, 0x07, 0, 0}}.bytes(),
         1, 1, {0, 255, 0, 255}},
    };
    for (const Case& c : cases)
        expectDecoded(c);
}

// Writes the 18 bytes of a TGA header with no image ID and the origin at zero. In `descriptor`,
// 0x20 means top row first, 0x10 right to left, and the low four bits count the alpha bits. A map
// is announced only when `mapEntries` is not zero.
Bytes tgaHeader(std::uint8_t type, int width, int height, int bits, std::uint8_t descriptor,
                int mapFirst = 0, int mapEntries = 0, int mapBits = 0) {
    Bytes header{0, static_cast<std::uint8_t>(mapEntries ? 1 : 0), type};
    appendLittle(header, mapFirst, 2);
    appendLittle(header, mapEntries, 2);
    header.push_back(static_cast<std::uint8_t>(mapBits));
    appendLittle(header, 0, 4);
    appendLittle(header, width, 2);
    appendLittle(header, height, 2);
    header.push_back(static_cast<std::uint8_t>(bits));
    header.push_back(descriptor);
    return header;
}

TEST(ImageFileFormatsTest, TgaFilesOfEveryKindArriveAsRgba) {
    // In the run-length case 0x82 repeats one pixel three times and 0x00 brings one pixel as it
    // is. The run fills the bottom row and the left of the top row, so the single pixel lands top
    // right. In the mapped case the indices count from entry 5: index 6 picks the second entry, 4,
    // 5, 6, shown as 6, 5, 4.
    const Case cases[] = {
        {"24-bit, bottom-up", tgaHeader(2, 1, 2, 24, 0) + Bytes{1, 2, 3, 4, 5, 6}, 1, 2,
         {6, 5, 4, 255, 3, 2, 1, 255}},
        // As the encoder writes it: run-length 32-bit; runs cross rows.
        {"run-length 32-bit",
         tgaHeader(10, 2, 2, 32, 8) + Bytes{0x82, 1, 2, 3, 4, 0x00, 5, 6, 7, 8}, 2, 2,
         {3, 2, 1, 4, 7, 6, 5, 8, 3, 2, 1, 4, 3, 2, 1, 4}},
        {"32-bit without alpha bits, all alpha zero", tgaHeader(2, 1, 1, 32, 0x20) + Bytes{1, 2, 3, 0},
         1, 1, {3, 2, 1, 255}},
        {"grey, top-down and right to left", tgaHeader(3, 2, 1, 8, 0x30) + Bytes{10, 20}, 2, 1,
         {20, 20, 20, 255, 10, 10, 10, 255}},
        {"colour-mapped from entry 5", tgaHeader(1, 2, 1, 8, 0x20, 5, 2, 24) + Bytes{1, 2, 3, 4, 5, 6, 6, 5},
         2, 1, {6, 5, 4, 255, 3, 2, 1, 255}},
        {"16-bit", tgaHeader(2, 1, 1, 16, 0x20) + Bytes{0x1f, 0x00}, 1, 1, {0, 0, 255, 255}},
    };
    for (const Case& c : cases)
        expectDecoded(c);
}

// Takes a std::string so that a text with zero bytes can be passed with its length, as the 16-bit
// case does: 13 header bytes and 8 of samples make 21.
Bytes text(const std::string& characters) {
    return {characters.begin(), characters.end()};
}

TEST(ImageFileFormatsTest, PortableMapsOfEveryKindArriveAsOpaqueRgba) {
    // In the bit formats 1 is black and 0 white. Samples are scaled by the file's maximum: 5 of 15
    // becomes 5 * 255 / 15 = 85. P4 starts each row on a new byte, so two rows of two pixels take
    // two bytes.
    const Case cases[] = {
        {"P1 with a comment, digits run together", text("P1 # bits\n3 1\n101"), 3, 1,
         {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {"P2 of maximum 15", text("P2 2 1 15\n15 5\n"), 2, 1, {255, 255, 255, 255, 85, 85, 85, 255}},
        {"P3", text("P3\n1 1\n255\n1 2 3\n"), 1, 1, {1, 2, 3, 255}},
        {"P4, rows on bytes of their own", text("P4 2 2\n") + Bytes{0b1000'0000, 0b0100'0000}, 2, 2,
         {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        // Once a reproducer of a crash in the decoder used before.
        {"P5 of 16-bit samples, cut to the high byte",
         text(std::string("P5 2 2 65535\n\0\1\2\3\4\5\6\7", 21)), 2, 2,
         {0, 0, 0, 255, 2, 2, 2, 255, 4, 4, 4, 255, 6, 6, 6, 255}},
        {"P6", text("P6 1 1 255\n") + Bytes{7, 8, 9}, 1, 1, {7, 8, 9, 255}},
    };
    for (const Case& c : cases)
        expectDecoded(c);
}

// A GIF of one canvas size and the frames given, written by giflib.
struct GifFrame {
    int left, top, width, height;
    bool interlaced;
    // Index of the see-through colour, or -1 for none.
    int transparent;
    Bytes indices;
};

Bytes gifOf(int width, int height, const std::vector<GifFrame>& frames) {
    Bytes file;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &file,
        [](GifFileType* writer, const GifByteType* data, int length) {
            // UserData is the first argument given to EGifOpen, here the address of `file`.
            // Returning the full length tells giflib that the write succeeded.
            auto* out = static_cast<Bytes*>(writer->UserData);
            out->insert(out->end(), data, data + length);
            return length;
        },
        &error);
    const GifColorType colours[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
    for (const GifFrame& frame : frames) {
        GraphicsControlBlock control{0, false, 0, frame.transparent};
        GifByteType extension[4];
        const auto length = EGifGCBToExtension(&control, extension);
        // A graphics control block applies to the image after it, so it has to be written before
        // the image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                   frame.interlaced, nullptr),
                  GIF_OK);
        // giflib's writer takes the rows in the order the file stores them.
        Bytes indices = frame.indices;
        // `indices` must hold width * height entries, one byte per pixel.
        for (int row = 0; row < frame.height; ++row)
            EGifPutLine(gif, indices.data() + row * frame.width, frame.width);
    }
    // Closing writes the trailer byte through the callback, so it must happen before `file` is
    // returned.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

TEST(ImageFileFormatsTest, AGifsFirstFrameArrivesOnItsCanvas) {
    const Bytes hidden{3, 3, 3, 255};
    // Canvas pixels outside the frame and those of the transparent colour are all zero, so only
    // the middle of the second row shows, in colour 0. In the interlaced case the stored indices
    // 0, 2, 1, 3, 0 belong to rows 0, 4, 2, 1, 3, which read from the top gives 0, 3, 1, 0, 2.
    const Case cases[] = {
        // A frame inside a larger canvas, its colour 1 transparent; the
        // second frame is not shown.
        {"frame on a canvas",
         gifOf(3, 2, {{1, 1, 2, 1, false, 1, {0, 1}}, {0, 0, 3, 2, false, -1, {3, 3, 3, 3, 3, 3}}}),
         3, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30, 255, 0, 0, 0, 0}},
        // Interlaced rows are stored as rows 0, 4, 2, 1, 3.
        {"interlaced", gifOf(1, 5, {{0, 0, 1, 5, true, -1, {0, 2, 1, 3, 0}}}), 1, 5,
         {10, 20, 30, 255, 1, 2, 3, 255, 40, 50, 60, 255, 10, 20, 30, 255, 70, 80, 90, 255}},
    };
    for (const Case& c : cases)
        expectDecoded(c);
}

TEST(ImageFileFormatsTest, BrokenFilesAreRefusedWithTheReasonTheWarningGives) {
    // The reason for bytes that match none of the formats, an empty file included. Once a format
    // is recognised the reason names it, and for PNG the eight signature bytes are enough.
    const std::string foreign = "not a PNG, JPEG, GIF, BMP, TGA or PNM file";
    Bytes cutPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Each file breaks one rule. The 4 x 4 bitmap needs four rows of 12 bytes and has 3 bytes; TGA
    // index 4 lies just below a map that starts at 5; the lone grey header promises 4096 * 4096 *
    // 2 bytes, 32 MiB, and brings none.
    const struct {
        const char* name;
        Bytes file;
        std::string reason;
    } cases[] = {
        {"text", text("hello, world"), foreign},
        {"nothing", {}, foreign},
        {"png signature alone", cutPng, "a broken PNG file"},
        {"bitmap of run-length pixels", BmpFile{40, 1, 1, 8, 1, {}, {0, 0, 0, 0}, {0, 0, 0, 0}}.bytes(),
         "a broken BMP file"},
        {"bitmap index past its palette", BmpFile{40, 1, 1, 8, 0, {}, {0, 0, 0, 0}, {1, 0, 0, 0}}.bytes(),
         "a broken BMP file"},
        {"bitmap pixels past the file's end", BmpFile{40, 4, 4, 24, 0, {}, {}, {1, 2, 3}}.bytes(),
         "a broken BMP file"},
        {"tga cut short", tgaHeader(2, 2, 2, 24, 0) + Bytes{1, 2, 3}, "a broken TGA file"},
        {"tga index outside its map", tgaHeader(1, 1, 1, 8, 0, 5, 1, 24) + Bytes{1, 2, 3, 4},
         "a broken TGA file"},
        {"grey map header alone", text("P5\n4096 4096\n65535\n"), "a broken PNM file"},
        {"pixmap of a sample above 65535", text("P3 1 1 255 1 2 65536"), "a broken PNM file"},
        {"gif frame past its canvas", gifOf(1, 1, {{0, 0, 2, 1, false, -1, {0, 0}}}),
         "a broken GIF file"},
    };
    // The reason is asked for separately, from the same bytes, so refusal and explanation are
    // checked to agree.
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeImageFile(c.file)) << c.name;
        EXPECT_EQ(Vorel::undecodableImageReason(c.file), c.reason) << c.name;
    }
}

} // namespace ImageFileFormatsTest
