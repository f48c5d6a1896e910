#pragma once

#include "effects/ParticleAtlasPacker.h"
#include "effects/ParticleGpuLayout.h"
#include "renderer/ParticleEmitterConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// A run of consecutive records in the frames buffer. (0, 1) is the white
// texel's record.
struct ParticleFrameSet {
    std::uint32_t offset = 0;
    std::uint32_t count = 1;

    bool operator==(const ParticleFrameSet&) const = default;
};

// The texture path followed by ":left,top,right,bottom" per frame (each
// number as an output stream writes a double): equal keys share records.
std::string particleFrameKey(const ParticleVisualConfig& visual);

// One frame record per frame (one for the whole image without frames) of
// the image placed at `region`. A frame is clamped to the image; one that
// is empty then stands for the whole image.
std::vector<ParticleGpuLayout::FrameRecord>
particleFrameRecords(const ParticleAtlasRegion& region, const std::vector<ParticleFrame>& frames);

} // namespace Vorel
