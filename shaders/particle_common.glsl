// What the particle compute and vertex programs share: the particle and
// profile records, and the integer hash and curves that both evaluate the
// same way as the CPU references. Each program declares the buffers itself:
// the vertex program may only read them.

struct Particle {
    vec4 positionAge;    // position x, y; age in seconds
    vec4 velocityLife;   // velocity x, y; lifetime in seconds
    vec4 sizeRotation;   // start size, end size, rotation, angular velocity
    vec4 acceleration;   // x, y
    vec4 startColour;
    vec4 endColour;
    uvec4 metadata;      // emitter id low, high; channel; 1 when alive
    uvec4 visual;        // frame offset, frame count, frame mode, selected frame
    vec4 dynamics;       // random factors of size, colour, drag, noise
    uvec4 profile;       // profile slot; spawn sequence low, high
    vec4 noiseState;     // noise offsets of the last step: position x, y; rotation; size
};

struct Profile {
    vec4 sizeMinimumTimes;
    vec4 sizeMinimum;
    vec4 sizeMaximumTimes;
    vec4 sizeMaximum;
    vec4 dragMinimumTimes;
    vec4 dragMinimum;
    vec4 dragMaximumTimes;
    vec4 dragMaximum;
    vec4 noiseMinimumTimes;
    vec4 noiseMinimum;
    vec4 noiseMaximumTimes;
    vec4 noiseMaximum;
    vec4 colourMinimumTimes;
    vec4 colourMaximumTimes;
    vec4 colourMinimum[4];
    vec4 colourMaximum[4];
    vec4 noiseMotion;    // strength x, y; frequency; scroll speed
    vec4 noiseAmounts;   // position x, y; rotation; size
    uvec4 metadata;      // noise seed, octaves, 1 when noise is enabled
};

// The lowbias32 integer hash; unsigned arithmetic wraps.
uint hash(uint x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

float curve(vec4 times, vec4 values, float t) {
    t = clamp(t, 0.0, 1.0);
    if (t <= times[0])
        return values[0];
    for (int i = 1; i < 4; ++i) {
        if (t <= times[i]) {
            float u = clamp((t - times[i - 1]) / max(times[i] - times[i - 1], 1e-6), 0.0, 1.0);
            return mix(values[i - 1], values[i], u);
        }
    }
    return values[3];
}

float profileValue(vec4 minTimes, vec4 minValues, vec4 maxTimes, vec4 maxValues, float t,
                   float factor) {
    return mix(curve(minTimes, minValues, t), curve(maxTimes, maxValues, t), factor);
}

float normalisedAge(Particle p) {
    return clamp(p.positionAge.z / p.velocityLife.z, 0.0, 1.0);
}
