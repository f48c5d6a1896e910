#include "renderer/UploadPixels.h"

#include <cmath>

namespace vk {

namespace {

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(static_cast<int>(std::roundf(value)) & 0xff);
}

float decodeSrgb(float v) {
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

float encodeSrgb(float linear) {
    return linear <= 0.0031308f ? linear * 12.92f
                                : 1.055f * std::pow(linear, 0.41666666f) - 0.055f;
}

void premultiplyEncoded(std::uint8_t* pixel) {
    const float alpha = static_cast<float>(pixel[3]) / 255.0f;
    for (int c = 0; c < 3; ++c)
        pixel[c] = toByte(static_cast<float>(pixel[c]) * alpha);
}

void premultiplyLinear(std::uint8_t* pixel) {
    const float alpha = static_cast<float>(pixel[3]) / 255.0f;
    for (int c = 0; c < 3; ++c) {
        const float linear = decodeSrgb(static_cast<float>(pixel[c]) / 255.0f);
        pixel[c] = toByte(encodeSrgb(linear * alpha) * 255.0f);
    }
}

} // namespace

std::vector<std::uint8_t> prepareUploadPixels(const std::uint8_t* pixels, int width, int height,
                                              vkr::TextureSemantic semantic) {
    if (width <= 0 || height <= 0 || !pixels)
        return {};
    const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::vector<std::uint8_t> prepared(pixels, pixels + count * 4);
    if (semantic == vkr::TextureSemantic::Data || semantic == vkr::TextureSemantic::Premultiplied)
        return prepared;
    const auto prepare = semantic == vkr::TextureSemantic::LinearPremultiplied ? premultiplyLinear
                                                                               : premultiplyEncoded;
    for (std::uint64_t i = 0; i < count; ++i)
        prepare(&prepared[i * 4]);
    return prepared;
}

} // namespace vk
