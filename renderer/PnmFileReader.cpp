/*
 * Turns the picture kinds P1 to P6 into RGBA8 with opaque alpha. The header parser yields kind,
 * size, maximum and the place of the first sample; size and decode each run it afresh. Decoding
 * then takes text samples one after another from a moving position, and binary ones by their
 * index. Malformed or missing data travels up as an empty optional, which ends in no size or a
 * false decode.
 */
#include "renderer/PnmFileReader.h"

#include <algorithm>
#include <climits>

namespace Vorel {

namespace {

constexpr unsigned largestMaximum = 65535;

bool isSpace(std::uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' ||
           byte == '\f';
}

bool isBitmap(char kind) {
    return kind == '1' || kind == '4';
}

bool isText(char kind) {
    return kind >= '1' && kind <= '3';
}

int channelsOf(char kind) {
    return kind == '3' || kind == '6' ? 3 : 1;
}

// A sample as an 8-bit value: bitmaps' ones are black.
std::uint8_t eightBit(unsigned sample, char kind, unsigned maximum) {
    if (isBitmap(kind))
        return sample ? 0 : 255;
    // A file may hold samples above its own maximum. Unclamped, 200 of 100 would scale to 510 and
    // wrap to 254.
    sample = std::min(sample, maximum);
    if (maximum == 255)
        return static_cast<std::uint8_t>(sample);
    if (maximum == largestMaximum)
        return static_cast<std::uint8_t>(sample >> 8);
    // Half the maximum is added to round to nearest: 50 of 100 gives 12800 / 100 = 128. The
    // product stays far below 32 bits, as samples end at 65535.
    return static_cast<std::uint8_t>((sample * 255 + maximum / 2) / maximum);
}

} // namespace

bool PnmFileReader::recognises(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
           (isSpace(bytes[2]) || bytes[2] == '#');
}

std::optional<ImageSize> PnmFileReader::size() const {
    const std::optional<Header> found = header();
    if (!found)
        return std::nullopt;
    return found->size;
}

// The size must equal the header's, since the caller's buffer is laid out for it. When samples run
// out midway, the pixels before that point have already been written.
bool PnmFileReader::decode(std::uint8_t* rgba, ImageSize size) const {
    const std::optional<Header> found = header();
    if (!found || found->size.width != size.width || found->size.height != size.height)
        return false;
    const int channels = channelsOf(found->kind);
    const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
    std::size_t at = found->samplesAt;
    for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
        std::uint8_t* out = rgba + pixel * 4;
        for (int channel = 0; channel < channels; ++channel) {
            const std::optional<unsigned> sample =
                isText(found->kind) ? textSample(*found, at)
                                    : binarySample(*found, pixel * channels + channel);
            if (!sample)
                return false;
            out[channel] = eightBit(*sample, found->kind, found->maximum);
        }
        if (channels == 1)
            out[1] = out[2] = out[0];
        out[3] = 255;
    }
    return true;
}

std::optional<PnmFileReader::Header> PnmFileReader::header() const {
    if (!recognises(bytes_))
        return std::nullopt;
    Header found;
    found.kind = static_cast<char>(bytes_[1]);
    std::size_t at = 2;
    // The limit keeps the later casts to int in range.
    const std::optional<unsigned> width = number(at, INT_MAX);
    const std::optional<unsigned> height = number(at, INT_MAX);
    const std::optional<unsigned> maximum =
        isBitmap(found.kind) ? std::optional<unsigned>(1) : number(at, largestMaximum);
    // One white space character ends the header.
    if (!width || !height || !maximum || *width == 0 || *height == 0 || *maximum == 0 ||
        at >= bytes_.size() || !isSpace(bytes_[at]))
        return std::nullopt;
    found.size = {static_cast<int>(*width), static_cast<int>(*height)};
    found.maximum = *maximum;
    // Just one byte is skipped, because in the binary kinds the next one may be a sample that
    // happens to look like white space.
    found.samplesAt = at + 1;
    return found;
}

std::optional<unsigned> PnmFileReader::number(std::size_t& at, unsigned most) const {
    if (!skipSpaceAndComments(at) || bytes_[at] < '0' || bytes_[at] > '9')
        return std::nullopt;
    unsigned value = 0;
    for (; at < bytes_.size() && bytes_[at] >= '0' && bytes_[at] <= '9'; ++at) {
        const unsigned digit = bytes_[at] - '0';
        // Tests before multiplying, so nothing overflows: with a limit of 65535, 6553 may be
        // followed by 5 but not by 6.
        if (value > (most - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// True means that a byte other than space or comment can be read at the position; false means the
// data ended.
bool PnmFileReader::skipSpaceAndComments(std::size_t& at) const {
    while (at < bytes_.size()) {
        if (bytes_[at] == '#') {
            while (at < bytes_.size() && bytes_[at] != '\n' && bytes_[at] != '\r')
                ++at;
        } else if (isSpace(bytes_[at])) {
            ++at;
        } else {
            return true;
        }
    }
    return false;
}

std::optional<unsigned> PnmFileReader::textSample(const Header& header, std::size_t& at) const {
    if (!isBitmap(header.kind))
        return number(at, largestMaximum);
    // Bitmap digits need no space between them: 101 is three samples, which number would read as
    // one.
    if (!skipSpaceAndComments(at) || (bytes_[at] != '0' && bytes_[at] != '1'))
        return std::nullopt;
    return bytes_[at++] - unsigned{'0'};
}

std::optional<unsigned> PnmFileReader::binarySample(const Header& header,
                                                    std::size_t index) const {
    // Cannot wrap: the header ended on a byte inside the data, so samplesAt is at most the size.
    const std::size_t available = bytes_.size() - header.samplesAt;
    const std::uint8_t* samples = bytes_.data() + header.samplesAt;
    if (isBitmap(header.kind)) {
        // Each row starts on a byte of its own.
        const auto width = static_cast<std::size_t>(header.size.width);
        // For a width of 10 a row takes 2 bytes. Index 13 is row 1, column 3: byte 2, bit 4, as
        // the leftmost pixel is the highest bit.
        const std::size_t byte = index / width * ((width + 7) / 8) + index % width / 8;
        if (byte >= available)
            return std::nullopt;
        return samples[byte] >> (7 - index % width % 8) & 1u;
    }
    if (header.maximum < 256)
        return index < available ? std::optional<unsigned>(samples[index]) : std::nullopt;
    // Two bytes make a sample, high byte first. Halving the available size avoids overflow in the
    // index and leaves out an odd last byte.
    if (index >= available / 2)
        return std::nullopt;
    return unsigned{samples[index * 2]} << 8 | samples[index * 2 + 1];
}

} // namespace Vorel
