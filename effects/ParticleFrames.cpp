/*
 * Turns rectangles within a texture into the normalised atlas coordinates and layer that the
 * shaders read. particleFrameRecords takes the border off the region, clamps each frame to the
 * image that remains, then shifts and scales it, keeping the frames' order. particleFrameKey
 * writes the texture and its frames as text, in that same order, so reordered frames give another
 * key.
 */
#include "effects/ParticleFrames.h"

#include <algorithm>
#include <sstream>

namespace Vorel {

namespace {

ParticleFrame clampedToImage(ParticleFrame frame, float width, float height) {
    frame.left = std::clamp(frame.left, 0.0f, width);
    // With width 64, a frame from -8 to 80 becomes 0 to 64. One from 70 to 90 becomes 64 to 64 and
    // so is empty, as is one whose right edge lies before its left.
    frame.right = std::min(width, std::max(frame.left, frame.right));
    frame.top = std::clamp(frame.top, 0.0f, height);
    frame.bottom = std::min(height, std::max(frame.top, frame.bottom));
    if (frame.left >= frame.right || frame.top >= frame.bottom)
        return {0.0f, 0.0f, width, height};
    return frame;
}

ParticleGpuLayout::FrameRecord recordOf(const ParticleAtlasRegion& region,
                                        const ParticleFrame& frame) {
    // The image's first texel is inside the border.
    const float left = static_cast<float>(region.x + 1);
    const float top = static_cast<float>(region.y + 1);
    const float size = static_cast<float>(ParticleAtlasPacker::atlasSize);
    return {{(frame.left + left) / size, (frame.top + top) / size, (frame.right + left) / size,
             (frame.bottom + top) / size},
            {region.layer, 0, 0, 0}};
}

} // namespace

std::string particleFrameKey(const ParticleVisualConfig& visual) {
    std::ostringstream key;
    key << visual.texture;
    for (const ParticleFrame& frame : visual.frames) {
        key << ':' << double{frame.left} << ',' << double{frame.top} << ',' << double{frame.right}
            << ',' << double{frame.bottom};
    }
    return key.str();
}

std::vector<ParticleGpuLayout::FrameRecord>
particleFrameRecords(const ParticleAtlasRegion& region, const std::vector<ParticleFrame>& frames) {
    // The region includes a one-texel border on each side: 66 wide holds an image 64 wide.
    const float width = static_cast<float>(region.width - 2);
    const float height = static_cast<float>(region.height - 2);
    if (frames.empty())
        return {recordOf(region, {0.0f, 0.0f, width, height})};
    std::vector<ParticleGpuLayout::FrameRecord> records;
    records.reserve(frames.size());
    for (const ParticleFrame& frame : frames)
        records.push_back(recordOf(region, clampedToImage(frame, width, height)));
    return records;
}

} // namespace Vorel
