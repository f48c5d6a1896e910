#pragma once

#include <cstdint>
#include <optional>

namespace Vorel {

// Smooth 2D noise for animations: OpenSimplex2-style simplex, Perlin, value
// and cellular noise, summed over octaves as fractal Brownian motion. Every
// sample lies in [-1, 1] and depends only on the settings and coordinates.
// Not synchronised: one owner configures and samples it.
class Noise {
public:
    enum class Type : std::int32_t { OpenSimplex2, Cellular, Perlin, Value };

    struct Settings {
        std::int32_t seed = 1337;
        // Multiplies the coordinates of every sample.
        float frequency = 0.01f;
        Type type = Type::OpenSimplex2;
        std::int32_t octaves = 3;
        float lacunarity = 2.0f;
        float gain = 0.5f;
    };

    // Octaves beyond this add nothing visible and only cost time.
    static constexpr std::int32_t maxOctaves = 16;

    // The noise type selected by an animation key's value; none keeps the current one.
    static std::optional<Type> typeFromKey(std::int32_t value);

    // Octave counts are clamped to [0, maxOctaves].
    void configure(const Settings& settings);
    const Settings& settings() const { return settings_; }

    // 0 with no octaves or non-finite coordinates.
    float sample(float x, float y) const;

private:
    float single(std::int32_t seed, double x, double y) const;

    Settings settings_;
    float bounding_ = 1.0f / 1.75f;
};

} // namespace Vorel
