/*
 * Compares the image kernels with the ImageReference versions, byte for byte, and pins their edge
 * cases with values worked out by hand. Images are RGBA bytes, four a pixel, row by row from the
 * top. Small helpers allocate or copy the pixels and call one kernel, so a test only deals with
 * whole images. Random images come from fixed seeds, so a failing case can be repeated. The
 * sections cover keys, gradients, resizing, blurring, cropping and perceptual hashes, and don't
 * depend on each other.
 */
#include "ImageReference.h"

#include "images/BoxBlur.h"
#include "images/Crop.h"
#include "images/Gradient.h"
#include "images/ImageKeys.h"
#include "images/PerceptualHash.h"
#include "images/Resize.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <span>

namespace {

using ImageReference::Pixels;

struct Size {
    int width;
    int height;
};

// The sizes every kernel is compared on: single pixels, single lines, odd
// and even, wider and taller than the others.
constexpr Size edgeSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 2}, {17, 13}, {64, 33}};

Pixels randomPixels(Size size, unsigned seed) {
    std::mt19937 random(seed);
    // The cast comes first so that the whole product is computed as std::size_t rather than int.
    Pixels pixels(static_cast<std::size_t>(size.width) * size.height * 4);
    for (std::uint8_t& byte : pixels)
        byte = static_cast<std::uint8_t>(random() & 0xff);
    return pixels;
}

Pixels uniformPixels(Size size, std::array<std::uint8_t, 4> pixel) {
    Pixels pixels;
    for (int i = 0; i < size.width * size.height; ++i)
        pixels.insert(pixels.end(), pixel.begin(), pixel.end());
    return pixels;
}

// --- keys ---

TEST(ImageKeysTest, NormalisesKeysAndWritesThemIntoCallerBuffers) {
    // A key that starts with "/ram/" stays as it is; any other gets "/ram/" put in front. "/ram"
    // lacks the last slash and "/RAM/x" differs in case, so both are prefixed and end up with a
    // double slash.
    const std::pair<const char*, const char*> keys[] = {
        {"", "/ram/"},       {"/ram", "/ram//ram"},   {"ram/a", "/ram/ram/a"},
        {"/ram/", "/ram/"},  {"/ram/x", "/ram/x"},    {"/RAM/x", "/ram//RAM/x"},
        {"image", "/ram/image"}};
    for (const auto& [key, normal] : keys)
        EXPECT_EQ(Vorel::normalizeKey(key), normal) << key;

    // The length counts the terminator: 6 leaves room for the five characters of "/ram/", and 11
    // is the least that holds all ten of "/ram/image".
    const struct {
        std::size_t length;
        const char* written;
    } buffers[] = {{1, ""}, {2, "/"}, {6, "/ram/"}, {11, "/ram/image"}, {64, "/ram/image"}};
    for (const auto& b : buffers) {
        char buffer[64];
        // The x's make a missing terminator show, which a zeroed buffer would hide.
        std::memset(buffer, 'x', sizeof buffer);
        Vorel::writeCString(buffer, b.length, "/ram/image");
        EXPECT_STREQ(buffer, b.written) << b.length;
    }
    char untouched[4] = "abc";
    // Length 0 has no room even for a terminator, so nothing may be written. The null buffer below
    // must be left alone as well, whatever its length.
    Vorel::writeCString(untouched, 0, "/ram/image");
    EXPECT_STREQ(untouched, "abc");
    Vorel::writeCString(nullptr, 8, "/ram/image");
}

// --- gradients ---

std::optional<Pixels> productGradient(const std::string& type, Size size,
                                      const std::vector<ImageReference::Stop>& stops,
                                      const std::vector<float>& values, const char* spread) {
    std::vector<Vorel::GradientStop> given;
    for (const auto& s : stops)
        given.push_back({s.offset, s.r, s.g, s.b, s.a});
    // An unknown type or a degenerate geometry ends here with no image, which the tests take as a
    // refusal. An unknown spread name is not refused: it pads.
    const auto geometry = Vorel::gradientGeometry(type, values);
    if (!geometry)
        return std::nullopt;
    Pixels out(static_cast<std::size_t>(size.width) * size.height * 4);
    Vorel::renderGradient(out, size.width, size.height, *geometry,
                          Vorel::sortedGradientStops(given), Vorel::gradientSpreadNamed(spread));
    return out;
}

const std::vector<ImageReference::Stop> blackToRed = {{0, 0, 0, 0, 1}, {1, 1, 0, 0, 1}};

std::array<int, 4> pixelAt(const Pixels& pixels, Size size, int x, int y) {
    // The row offset is computed in std::size_t, and the bytes come back as ints so that a failure
    // prints numbers, not characters.
    const std::size_t i = (static_cast<std::size_t>(y) * size.width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

TEST(GradientTest, GeometriesSpreadsAndStopsRenderAsTheFormulasSay) {
    // The middle stop has half alpha, so a mix-up in blending colour with alpha shows on both
    // sides of it.
    const std::vector<ImageReference::Stop> three = {
        {0, 1, 0, 0, 1}, {0.5f, 0, 1, 0, 0.5f}, {1, 0, 0, 1, 1}};
    // The number of values selects the meaning: 0, 3 or 4 for linear, 0, 3, 5 or 6 for radial. A
    // line from 0.4 to 0.6 covers only the middle fifth of the width, so the pixels beside it show
    // what the spread does.
    const struct {
        const char* name;
        const char* type;
        std::vector<float> values;
        const char* spread;
        bool refused;
    } cases[] = {
        {"linear default", "linear", {}, nullptr, false},
        {"linear with 3 values", "linear", {0.2f, 0.3f, 0.9f}, nullptr, false},
        {"linear with 4 values", "linear", {0.1f, 0.5f, 0.9f, 0.2f}, nullptr, false},
        {"linear degenerate", "linear", {0.5f, 0.5f, 0.5f, 0.5f}, nullptr, true},
        {"radial default", "radial", {}, nullptr, false},
        {"radial with 3 values", "radial", {0.3f, 0.6f, 0.4f}, nullptr, false},
        {"radial zero radius", "radial", {0.5f, 0.5f, 0}, nullptr, true},
        {"radial with 5 values", "radial", {0.5f, 0.5f, 0.5f, 0.2f, 0.2f}, nullptr, false},
        {"radial with 6 values", "radial", {0.5f, 0.5f, 0.5f, 0.4f, 0.5f, 0.1f}, nullptr, false},
        {"radial inner beyond radius", "radial", {0.5f, 0.5f, 0.2f, 0.5f, 0.5f, 0.3f}, "repeat", false},
        {"repeat", "linear", {0.4f, 0, 0.6f, 0}, "repeat", false},
        {"reflect", "linear", {0.4f, 0, 0.6f, 0}, "reflect", false},
        {"mirror", "radial", {0.5f, 0.5f, 0.1f}, "mirror", false},
        {"Repeat pads", "linear", {0.4f, 0, 0.6f, 0}, "Repeat", false},
        {"unknown type", "conic", {}, nullptr, true},
    };
    for (const auto& c : cases)
        for (const Size size : {Size{1, 1}, Size{7, 5}, Size{40, 24}}) {
            const auto expected =
                ImageReference::gradient(c.type, size.width, size.height, three, c.values, c.spread);
            const auto actual = productGradient(c.type, size, three, c.values, c.spread);
            // Two refusals compare equal, so the comparison with the reference alone would not
            // tell whether a case should have been refused.
            EXPECT_EQ(!actual, c.refused) << c.name;
            EXPECT_EQ(actual, expected) << c.name << " " << size.width << "x" << size.height;
        }
}

TEST(GradientTest, EdgeCasesOfStopsGeometryAndSpread) {
    const Size size{8, 8};
    const auto render = [&](const std::vector<ImageReference::Stop>& stops,
                            const std::vector<float>& values, const char* spread,
                            const char* type = "linear") {
        return productGradient(type, size, stops, values, spread).value_or(Pixels{});
    };
    // A NaN direction or radius is refused as degenerate.
    EXPECT_FALSE(productGradient("linear", size, blackToRed, {0, 0, NAN, 1}, nullptr));
    EXPECT_FALSE(productGradient("radial", size, blackToRed, {0.5f, 0.5f, NAN}, nullptr));
    // Stops given 1, 0 are sorted.
    EXPECT_EQ(render({blackToRed[1], blackToRed[0]}, {}, nullptr), render(blackToRed, {}, nullptr));
    // Three values: the diagonal from the top-left to the bottom-right corner.
    EXPECT_EQ(render(blackToRed, {0.3f, 0.2f, 0.7f}, nullptr),
              render(blackToRed, {0, 0, 1, 1}, nullptr));
    // Five radial values: centred on the focal point.
    const Pixels focal = render(blackToRed, {0.5f, 0.5f, 0.5f, 0.2f, 0.2f}, nullptr, "radial");
    // The centre of pixel 1 lies at 1.5 / 8 = 0.1875, the closest to 0.2 on both axes, so no other
    // pixel may have less red.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            EXPECT_LE(pixelAt(focal, size, 1, 1)[0], pixelAt(focal, size, x, y)[0])
                << "darkest at (0.2, 0.2), not at the centre: " << x << ", " << y;
    // An inner radius beyond the radius: past it, the last stop when padding.
    const Pixels inner = render(blackToRed, {0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.2f}, nullptr, "radial");
    // The centre of the corner pixel is 0.0625 on both axes, about 0.62 from the middle and so far
    // outside both radii.
    EXPECT_EQ(pixelAt(inner, size, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    // "Repeat" is not a spread name: it pads like no name.
    EXPECT_EQ(render(blackToRed, {0.4f, 0, 0.6f, 0}, "Repeat"),
              render(blackToRed, {0.4f, 0, 0.6f, 0}, nullptr));
    // Shows that a spread does change this image, which gives the equality above its meaning.
    EXPECT_NE(render(blackToRed, {0.4f, 0, 0.6f, 0}, "repeat"),
              render(blackToRed, {0.4f, 0, 0.6f, 0}, nullptr));
    // Colour is stored premultiplied: red at half alpha is 128, 0, 0, 128.
    const Pixels translucent = render({{0, 1, 0, 0, 0.5f}, {1, 1, 0, 0, 0.5f}}, {}, nullptr);
    // 0.5 * 255 = 127.5 is rounded up. Both stops are alike, so any pixel would do.
    EXPECT_EQ(pixelAt(translucent, size, 3, 3), (std::array<int, 4>{128, 0, 0, 128}));
}

TEST(GradientTest, RandomGradientsMatchTheReference) {
    std::mt19937 random(7);
    // Reaches below 0 and above 1 on purpose: offsets, colours and geometry outside the usual
    // range must also match the reference.
    std::uniform_real_distribution<float> value(-0.5f, 1.5f);
    for (int round = 0; round < 60; ++round) {
        // The remainders vary the settings at different rates. Round 13 has 2 + 3 = 5 stops, 5
        // values, a radial type, "reflect" and the size at index 6, 64 x 33.
        std::vector<ImageReference::Stop> stops(2 + round % 5);
        for (auto& s : stops)
            s = {value(random), value(random), value(random), value(random), value(random)};
        // Runs from 0 to 7 values, so counts that no named case uses are compared as well, whether
        // they render or are refused.
        std::vector<float> values(static_cast<std::size_t>(round % 8));
        for (float& v : values)
            v = value(random);
        const char* type = round % 2 ? "radial" : "linear";
        const char* spread = round % 3 == 0 ? "repeat" : round % 3 == 1 ? "reflect" : nullptr;
        const Size size = edgeSizes[round % std::size(edgeSizes)];
        EXPECT_EQ(productGradient(type, size, stops, values, spread),
                  ImageReference::gradient(type, size.width, size.height, stops, values, spread))
            << "round " << round;
    }
}

// --- resize ---

Pixels productResize(const Pixels& source, Size from, Size to) {
    Pixels out(static_cast<std::size_t>(to.width) * to.height * 4, 0);
    Vorel::resizeBilinear({source.data(), from.width, from.height}, out, to.width, to.height);
    return out;
}

TEST(ResizeTest, OnePixelSpreadsAndEdgesRepeatWithoutOvershoot) {
    EXPECT_EQ(productResize({10, 20, 30, 40}, {1, 1}, {4, 4}), uniformPixels({4, 4}, {10, 20, 30, 40}));
    // Red grows to the right, green downwards.
    const Pixels square = {0, 0, 9, 255, 200, 0, 9, 255, 0, 200, 9, 255, 200, 200, 9, 255};
    const Pixels grown = productResize(square, {2, 2}, {4, 4});
    // Pixel centres map to (x + 0.5) / 2 - 0.5 in the source: -0.25, 0.25, 0.75 and 1.25. Held to
    // the range 0 to 1 and multiplied by 200, that gives these four values.
    const int steps[] = {0, 50, 150, 200};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelAt(grown, {4, 4}, x, y), (std::array<int, 4>{steps[x], steps[y], 9, 255}))
                << x << ", " << y;
}

TEST(ResizeTest, RandomImagesMatchTheReferenceAtEverySize) {
    unsigned seed = 1;
    for (const Size from : edgeSizes)
        for (const Size to : {Size{1, 1}, Size{4, 4}, Size{5, 3}, Size{31, 47}, Size{128, 66}}) {
            // A new seed for each pair of sizes gives each its own image.
            const Pixels source = randomPixels(from, seed++);
            EXPECT_EQ(productResize(source, from, to),
                      ImageReference::resize(source, from.width, from.height, to.width, to.height))
                << from.width << "x" << from.height << " to " << to.width << "x" << to.height;
        }
}

// --- blur ---

Pixels productBlur(Pixels pixels, Size size, int radius, int passes) {
    // The blur works in place, so the parameter is a copy and the caller keeps its source for
    // comparison.
    Vorel::boxBlur(pixels, size.width, size.height, radius, passes);
    return pixels;
}

TEST(BoxBlurTest, UniformImagesStayUniformForEveryRadiusAndPassCount) {
    const Pixels uniform = uniformPixels({9, 5}, {200, 7, 0, 255});
    // The mean of equal bytes must be that byte again, with no drift from rounding over the
    // passes. Doubling INT_MAX already overflows an int, so the largest radius also checks that
    // window lengths and sums are computed in wide enough types.
    for (const auto& [radius, passes] :
         {std::pair{1, 1}, {4, 3}, {2047, 2}, {2048, 1}, {1 << 23, 2}, {INT_MAX, 3}})
        EXPECT_EQ(productBlur(uniform, {9, 5}, radius, passes), uniform) << radius;
}

TEST(BoxBlurTest, AOnePixelWideImageBlursOnlyAlongItsColumn) {
    // Width 1 leaves the horizontal step nothing to mix; so blurring a column
    // gives what blurring the same pixels laid out as a row gives.
    const Pixels line = randomPixels({1, 23}, 3);
    EXPECT_EQ(productBlur(line, {1, 23}, 3, 2), productBlur(line, {23, 1}, 3, 2));
    // Rules out that the two results agree only because nothing was blurred.
    EXPECT_NE(productBlur(line, {1, 23}, 3, 2), line);
}

TEST(BoxBlurTest, RandomImagesMatchTheReferenceForNarrowAndWideSums) {
    // Radii on both sides of the line lengths and of the switch to 64-bit
    // sums (which the uniform images take to sums beyond 32 bits).
    unsigned seed = 100;
    for (const Size size : edgeSizes)
        for (const int radius : {1, 2, 8, 40, 2047, 2048, 5000})
            for (const int passes : {1, 2}) {
                // The radii 2047 and 2048 are far beyond the longest line, 64 pixels, so nearly
                // the whole window lies outside the image and the edge handling decides the
                // result.
                const Pixels source = randomPixels(size, seed++);
                EXPECT_EQ(productBlur(source, size, radius, passes),
                          ImageReference::blur(source, size.width, size.height, radius, passes))
                    << size.width << "x" << size.height << " r" << radius << " p" << passes;
            }
}

TEST(BoxBlurTest, PassesBeyondTheBoundLeaveEveryChannelUniformAndChangeNothing) {
    // The edge sizes but the largest, whose bound at radius 1 runs long.
    unsigned seed = 700;
    // Drops the last entry, so the largest size must stay at the end of edgeSizes.
    for (const Size size : std::span(edgeSizes).first(std::size(edgeSizes) - 1))
        for (const int radius : {1, 3, 40, INT_MAX}) {
            const Pixels source = randomPixels(size, seed++);
            // INT_MAX as the number of passes asked for leaves the result to be set by the image
            // and radius alone.
            const int bound =
                Vorel::boxBlurPassesThatChange({source.data(), size.width, size.height}, radius,
                                               INT_MAX);
            const Pixels converged = productBlur(source, size, radius, bound);
            // The first pixel serves as the expected colour: each channel must have become
            // uniform, whatever value it settled on.
            EXPECT_EQ(converged, uniformPixels(size, {converged[0], converged[1], converged[2],
                                                      converged[3]}))
                << size.width << "x" << size.height << " r" << radius;
            // Five more passes must change nothing, or the bound would be too low to skip the
            // passes beyond it.
            EXPECT_EQ(productBlur(converged, size, radius, 5), converged)
                << size.width << "x" << size.height << " r" << radius;
        }
    // No more than asked; none for an image that is uniform already.
    const Pixels source = randomPixels({17, 13}, 1);
    // The result is capped by the 2 passes asked for, since this noise would go on changing.
    EXPECT_EQ(Vorel::boxBlurPassesThatChange({source.data(), 17, 13}, 1, 2), 2);
    const Pixels uniform = uniformPixels({17, 13}, {3, 4, 5, 6});
    EXPECT_EQ(Vorel::boxBlurPassesThatChange({uniform.data(), 17, 13}, 1, 1000000000), 0);
}

// --- crop ---

TEST(CropTest, RectanglesAreCutToTheSourceInSixtyFourBits) {
    // A negative x moves the corner to 0 and keeps the width: -10 with width 50 gives 0 to 50, not
    // 0 to 40. Only the right and bottom edges shorten: 99, 39 in a 100 x 40 image leaves one
    // pixel. With INT_MAX as the width, x + width overflows an int, hence the 64 bits.
    const struct {
        int x, y, width, height;
        std::optional<std::array<int, 4>> cut;
    } cases[] = {
        {-10, 0, 50, 10, {{0, 0, 50, 10}}},
        {100, 0, 10, 10, std::nullopt},
        {0, 40, 10, 10, std::nullopt},
        {99, 39, 10, 10, {{99, 39, 1, 1}}},
        {50, 5, INT_MAX, INT_MAX, {{50, 5, 50, 35}}},
        {INT_MIN, INT_MIN, 3, 3, {{0, 0, 3, 3}}},
        {0, 0, 0, 10, std::nullopt},
        {0, 0, 10, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rect = Vorel::cropRect(100, 40, c.x, c.y, c.width, c.height);
        // Fatal, because the comparison below reads c.cut, which must then hold a value.
        ASSERT_EQ(rect.has_value(), c.cut.has_value()) << c.x << ", " << c.y;
        if (rect) {
            EXPECT_EQ((std::array<int, 4>{rect->x, rect->y, rect->width, rect->height}), *c.cut)
                << c.x << ", " << c.y;
        }
    }
    const Pixels source = randomPixels({5, 4}, 11);
    Pixels out(2 * 3 * 4);
    // Cuts columns 2 and 3 of rows 1 to 3, down to the last row of the 5 x 4 source. The output
    // buffer must already have the size of the cut, 2 * 3 * 4 bytes.
    Vorel::cropPixels({source.data(), 5, 4}, {2, 1, 2, 3}, out);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixelAt(out, {2, 3}, x, y), pixelAt(source, {5, 4}, x + 2, y + 1));
}

// --- perceptual hashes ---

Pixels rampPixels(Size size, bool increasing) {
    Pixels pixels;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            // Spreads 0 to 255 over the whole width, so the width must be at least 2. At width 50
            // the ramp gains about 5 a pixel, enough for neighbouring samples to differ.
            const auto v = static_cast<std::uint8_t>(increasing ? x * 255 / (size.width - 1)
                                                                : 255 - x * 255 / (size.width - 1));
            pixels.insert(pixels.end(), {v, v, v, 255});
        }
    return pixels;
}

TEST(PerceptualHashTest, DhashOfUniformImagesAndRamps) {
    // A bit is set where brightness falls towards the right. Equal neighbours set none, so a
    // uniform image and a single pixel hash to 0 just like a ramp that brightens.
    const struct {
        const char* name;
        Pixels pixels;
        Size size;
        const char* hex;
    } cases[] = {
        {"uniform", uniformPixels({20, 10}, {90, 90, 90, 3}), {20, 10}, "0000000000000000"},
        {"one pixel", uniformPixels({1, 1}, {1, 2, 3, 4}), {1, 1}, "0000000000000000"},
        {"brightening to the right", rampPixels({50, 6}, true), {50, 6}, "0000000000000000"},
        {"darkening to the right", rampPixels({50, 6}, false), {50, 6}, "ffffffffffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vorel::u64_to_hex(Vorel::dhash({c.pixels.data(), c.size.width, c.size.height})),
                  c.hex)
            << c.name;
    // Leading zeros are kept, so a hash always has 16 digits, in lower case.
    EXPECT_EQ(Vorel::u64_to_hex(0x0123456789abcdefULL), "0123456789abcdef");
}

TEST(PerceptualHashTest, SamplingTheDctAndBothHashesMatchTheReference) {
    unsigned seed = 500;
    // Sizes below, at and above the 32 x 32 sampling grid, so pixels are repeated, taken one to
    // one, or reduced.
    for (const Size size : {Size{1, 1}, Size{1, 9}, Size{9, 1}, Size{3, 2}, Size{32, 32},
                            Size{40, 70}, Size{333, 101}}) {
        const Pixels image = randomPixels(size, seed++);
        const Vorel::PixelView view{image.data(), size.width, size.height};
        const auto grid = Vorel::sampleGreyGrid(view, 32, 32);
        EXPECT_EQ(grid, ImageReference::greyGrid(image, size.width, size.height, 32, 32));
        const auto dct = Vorel::lowFrequencyDct(grid);
        // Compared exactly, with no tolerance. Floating-point sums depend on their order, so
        // reordering the additions on one side alone can break this.
        EXPECT_EQ(std::vector<double>(dct.begin(), dct.end()), ImageReference::dct(grid));
        const std::uint64_t phash = Vorel::phash(view);
        EXPECT_EQ(phash, ImageReference::phash(image, size.width, size.height));
        // The top bit of a phash stays clear, so its first hex digit is at most 7. A dhash may use
        // all 64 bits, as the darkening ramp shows.
        EXPECT_LT(phash, 1ULL << 63);
        EXPECT_LE(Vorel::u64_to_hex(phash)[0], '7');
        EXPECT_EQ(Vorel::dhash(view), ImageReference::dhash(image, size.width, size.height));
    }
}

TEST(PerceptualHashTest, OnlyTheTwoNamesSelectAHash) {
    const Pixels image = randomPixels({16, 16}, 3);
    const Vorel::PixelView view{image.data(), 16, 16};
    EXPECT_EQ(Vorel::perceptualHashNamed(view, nullptr), Vorel::phash(view));
    // No name at all means phash, the same as naming it.
    EXPECT_EQ(Vorel::perceptualHashNamed(view, "phash"), Vorel::phash(view));
    EXPECT_EQ(Vorel::perceptualHashNamed(view, "dhash"), Vorel::dhash(view));
    // Names are matched exactly, so another case, an empty text or a trailing space selects
    // nothing.
    for (const char* name : {"PHASH", "", "ahash", "dhash "})
        EXPECT_FALSE(Vorel::perceptualHashNamed(view, name)) << name;
}

} // namespace
