/*
 * Checks how the frames of a particle image become a key string and GPU records. The key joins the
 * texture path with the edges of each frame. The records clamp the edges, given in image pixels,
 * to the image and turn them into atlas coordinates, using the region the packer returned.
 */
#include "effects/ParticleFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ParticleFramesTest {

using Vorel::ParticleFrame;
using Vorel::ParticleGpuLayout::FrameRecord;

// A stream writes six significant digits by default, so 1234567 becomes 1.23457e+06. Without
// frames the key is the bare path.
TEST(ParticleFrameKey, IsThePathWithEachFramesEdgesAsAStreamWritesThem) {
    Vorel::ParticleVisualConfig visual;
    visual.texture = "/fx/spark.png";
    EXPECT_EQ(Vorel::particleFrameKey(visual), "/fx/spark.png");
    visual.frames = {{0.5f, 0, 16, 1234567}, {-5, 0.1f, 100, 32}};
    EXPECT_EQ(Vorel::particleFrameKey(visual), "/fx/spark.png:0.5,0,16,1.23457e+06:-5,0.1,100,32");
}

struct FrameCase {
    std::string name;
    ParticleFrame frame;
    // Clamped edges in image pixels.
    ParticleFrame expected;
};

class FrameClamping : public ::testing::TestWithParam<FrameCase> {};

// A 64 x 64 image placed at (3, 7) of layer 2, inside its border.
TEST_P(FrameClamping, ClampsToTheImageAndMapsIntoTheAtlas) {
    // 66 is the 64 pixels plus a border on both sides, so the image itself starts at (4, 8). A
    // left edge of 8 becomes 12 / 1024.
    const Vorel::ParticleAtlasRegion region{2, 3, 7, 66, 66};
    const auto records = Vorel::particleFrameRecords(region, {GetParam().frame});
    ASSERT_EQ(records.size(), 1u);
    const ParticleFrame& edges = GetParam().expected;
    const FrameRecord& record = records[0];
    // uv = (edge + region origin + 1) / 1024.
    EXPECT_FLOAT_EQ(record.uvRect.x, (edges.left + 4.0f) / 1024.0f);
    EXPECT_FLOAT_EQ(record.uvRect.y, (edges.top + 8.0f) / 1024.0f);
    EXPECT_FLOAT_EQ(record.uvRect.z, (edges.right + 4.0f) / 1024.0f);
    EXPECT_FLOAT_EQ(record.uvRect.w, (edges.bottom + 8.0f) / 1024.0f);
    // The first number is the atlas layer.
    EXPECT_EQ(record.metadata, (std::array<std::uint32_t, 4>{2, 0, 0, 0}));
}

// A frame with no area left inside the image falls back to the whole image: 70 to 90 lies beyond
// 64, and 10 to 5 is inverted.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameClamping,
    ::testing::Values(FrameCase{"Inside", {8, 16, 24, 40}, {8, 16, 24, 40}},
                      FrameCase{"InvertedIsTheWholeImage", {10, 10, 5, 5}, {0, 0, 64, 64}},
                      FrameCase{"OverhangingIsCut", {-5, 0, 100, 32}, {0, 0, 64, 32}},
                      FrameCase{"EmptyIsTheWholeImage", {0, 0, 0, 0}, {0, 0, 64, 64}},
                      FrameCase{"OutsideIsTheWholeImage", {70, 70, 90, 90}, {0, 0, 64, 64}}),
    [](const auto& info) { return info.param.name; });

TEST(ParticleFrameRecords, WithoutFramesOneRecordCoversTheImage) {
    // The 12 x 22 region holds a 10 x 20 image, which runs from 2 to 12 across and from 1 to 21
    // down.
    const auto records = Vorel::particleFrameRecords({0, 1, 0, 12, 22}, {});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].uvRect.x, 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ(records[0].uvRect.y, 1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(records[0].uvRect.z, 12.0f / 1024.0f);
    EXPECT_FLOAT_EQ(records[0].uvRect.w, 21.0f / 1024.0f);
}

} // namespace ParticleFramesTest
