/*
 * Checks where images land in the particle atlas and which texels are prepared for them. Each
 * packing case runs a list of images through a single packer in order, so an expected region
 * depends on the placements before it. Regions read layer, x, y, width, height and count a border
 * of one texel on each side. That is why 1022 is the largest side that fits a 1024 layer. The
 * texel test needs no packer and works on raw RGBA bytes.
 */
#include "effects/ParticleAtlasPacker.h"
#include "effects/ParticleAtlasTexels.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ParticleAtlasTest {

using Vorel::ParticleAtlasPacker;
using Vorel::ParticleAtlasRegion;
using Placed = std::optional<ParticleAtlasRegion>;

struct Placement {
    std::uint32_t width;
    std::uint32_t height;
    // Holds nullopt where the packer must refuse the image.
    Placed expected;
};

struct PackingCase {
    std::string name;
    std::vector<Placement> placements;
};

// Seven 1022 x 1022 images fill layers 1 to 7 (layer 0 never takes one).
std::vector<Placement> fillLayersOneToSeven() {
    std::vector<Placement> fill;
    // With its border each image covers its whole layer, so whatever is placed afterwards can only
    // go to layer 0.
    for (std::uint32_t layer = 1; layer < ParticleAtlasPacker::layerCount; ++layer)
        fill.push_back({1022, 1022, ParticleAtlasRegion{layer, 0, 0, 1024, 1024}});
    return fill;
}

// Takes the first list by value and appends to that copy. The order matters, because the packer
// carries its state from one placement to the next.
std::vector<Placement> joined(std::vector<Placement> first, const std::vector<Placement>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

class ShelfPacking : public ::testing::TestWithParam<PackingCase> {};

TEST_P(ShelfPacking, PlacesEachImageWhereTheShelvesLeaveRoom) {
    ParticleAtlasPacker packer;
    const auto& placements = GetParam().placements;
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& step = placements[i];
        EXPECT_EQ(packer.place(step.width, step.height), step.expected) << "placement " << i;
    }
}

// Layer 0 starts at column 1, so 10 x 20 takes columns 1 to 12 and the next image starts at 13. In
// the shelf case 603 + 602 exceeds 1024, which opens a shelf at row 12; the 300 x 5 image then
// goes on that newest shelf, though the first one also has room. In the last case 600 x 600 fits
// neither beside the 500 x 500 image (503 + 602) nor below it (502 + 602).
INSTANTIATE_TEST_SUITE_P(
    Packer, ShelfPacking,
    ::testing::Values(PackingCase{"FirstImageBesideTheWhiteTexelWithItsBorder",
                                  {{10, 20, ParticleAtlasRegion{0, 1, 0, 12, 22}},
                                   {5, 5, ParticleAtlasRegion{0, 13, 0, 7, 7}}}},
                      PackingCase{"FullWidthSkipsLayerZero",
                                  {{1022, 1022, ParticleAtlasRegion{1, 0, 0, 1024, 1024}}}},
                      PackingCase{
                          "TooLargeOrEmptyIsRefused",
                          {{1023, 8, std::nullopt}, {8, 1023, std::nullopt}, {0, 8, std::nullopt}}},
                      PackingCase{"AnImageThatDoesNotFitTheShelfOpensOneBelowAtColumnOne",
                                  {{600, 10, ParticleAtlasRegion{0, 1, 0, 602, 12}},
                                   {600, 20, ParticleAtlasRegion{0, 1, 12, 602, 22}},
                                   {300, 5, ParticleAtlasRegion{0, 603, 12, 302, 7}}}},
                      // Layer 0 opened a shelf below the first one before it skipped the
                      // full-width image: the next image goes there.
                      PackingCase{"AShelfOpenedOnASkippedLayerStaysOpen",
                                  {{500, 500, ParticleAtlasRegion{0, 1, 0, 502, 502}},
                                   {1022, 100, ParticleAtlasRegion{1, 0, 0, 1024, 102}},
                                   {100, 100, ParticleAtlasRegion{0, 1, 502, 102, 102}}}},
                      // The refused image would have opened shelves on every layer; the
                      // next image still finds layer 0's first shelf.
                      PackingCase{"NoRoomRestoresEveryLayer",
                                  joined(fillLayersOneToSeven(),
                                         {{500, 500, ParticleAtlasRegion{0, 1, 0, 502, 502}},
                                          {600, 600, std::nullopt},
                                          {100, 100, ParticleAtlasRegion{0, 503, 0, 102, 102}}})}),
    [](const auto& info) { return info.param.name; });

TEST(AtlasTexels, BorderRepeatsTheEdgesAndColoursArePremultipliedInLinearLight) {
    // Two pixels side by side: half-transparent red, and an opaque dark grey.
    const std::array<std::uint8_t, 8> image{255, 200, 0, 128, 10, 10, 10, 255};
    // Red stays 188 and not 128, because alpha 128/255 scales the linear value, which is then
    // encoded again. In the same way 200 becomes 147, where scaling the stored byte would give
    // 100.
    const std::array<std::uint8_t, 4> red{188, 147, 0, 128};
    const std::array<std::uint8_t, 4> grey{10, 10, 10, 255};
    const auto texels = Vorel::prepareAtlasTexels(image.data(), 2, 1);
    ASSERT_EQ(texels.size(), 4u * 3u * 4u);
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 4; ++column) {
            // Columns 0 and 1 are the left border and the red pixel, columns 2 and 3 the grey
            // pixel and the right border. The rows are alike because the image is one pixel high.
            const auto& expected = column < 2 ? red : grey;
            const std::size_t at = (row * 4 + column) * 4;
            EXPECT_EQ((std::array{texels[at], texels[at + 1], texels[at + 2], texels[at + 3]}),
                      expected)
                << "row " << row << ", column " << column;
        }
    }
}

} // namespace ParticleAtlasTest
