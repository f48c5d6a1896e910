#pragma once

// What every image file reader promises of any bytes: a size read from the
// header is what decoding needs, decoding at another size is refused, and a
// decode writes every byte of the pixels it reports (the buffer it fills is
// not cleared beforehand, so a byte left out would show whatever was there).

#include "FuzzCheck.h"
#include "renderer/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Larger headers are read but not decoded: decoding a made-up header of a
// huge image costs seconds and covers nothing more.
constexpr std::int64_t fuzzDecodedPixels = 1024 * 1024;

template <class Reader>
bool decodesInto(std::span<const std::uint8_t> bytes, Vorel::ImageSize size,
                 std::vector<std::uint8_t>& pixels) {
    Reader reader(bytes);
    return reader.decode(pixels.data(), size);
}

template <class Reader>
void checkImageReader(std::span<const std::uint8_t> bytes) {
    if (!Reader::recognises(bytes))
        return;
    std::optional<Vorel::ImageSize> size = Reader(bytes).size();
    if (!size || size->width < 1 || size->height < 1 ||
        static_cast<std::int64_t>(size->width) * size->height > fuzzDecodedPixels)
        return;
    const std::size_t count = static_cast<std::size_t>(size->width) * size->height * 4;
    std::vector<std::uint8_t> cleared(count, 0x00);
    std::vector<std::uint8_t> filled(count, 0xff);
    const bool decoded = decodesInto<Reader>(bytes, *size, cleared);
    fuzzCheck(decodesInto<Reader>(bytes, *size, filled) == decoded,
              "decoding the same bytes twice gives the same answer");
    fuzzCheck(!decoded || cleared == filled, "a decode writes every pixel byte it reports");
    std::vector<std::uint8_t> wider(count + static_cast<std::size_t>(size->height) * 4);
    fuzzCheck(!decodesInto<Reader>(bytes, {size->width + 1, size->height}, wider),
              "a decode at a size other than the header's is refused");
}
