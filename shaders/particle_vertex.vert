#version 450
#extension GL_GOOGLE_include_directive : require

// Expands every alive particle of one channel into a square quad turned by
// its rotation; instance j is the j-th entry of that channel's alive list.

layout(constant_id = 0) const uint CHANNEL = 0;

#include "particle_common.glsl"

layout(std430, set = 0, binding = 0) readonly buffer ParticleBuffer {
    Particle particles[];
};

layout(std430, set = 0, binding = 2) readonly buffer WorldAliveBuffer {
    uint worldAlive[];
};

layout(std430, set = 0, binding = 3) readonly buffer OverlayAliveBuffer {
    uint overlayAlive[];
};

layout(std430, set = 0, binding = 9) readonly buffer ProfileBuffer {
    Profile profiles[];
};

struct Frame {
    vec4 uvRect;    // left u, top v, right u, bottom v
    uvec4 metadata; // atlas layer
};

layout(std430, set = 0, binding = 7) readonly buffer FrameBuffer {
    Frame frames[];
};

layout(push_constant) uniform Params {
    mat4 mvp;
} params;

layout(location = 0) out vec4 colour;
layout(location = 1) out vec2 texCoord;
layout(location = 2) flat out uint atlasLayer;

const vec2 corners[6] = vec2[](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5),
                               vec2(-0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));
const vec2 cornerUvs[6] = vec2[](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                 vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

vec4 sampleGradient(vec4 times, vec4 colours[4], float t) {
    for (int i = 1; i < 4; ++i) {
        if (t <= times[i]) {
            float u = clamp((t - times[i - 1]) / max(times[i] - times[i - 1], 1e-6), 0.0, 1.0);
            return mix(colours[i - 1], colours[i], u);
        }
    }
    return colours[3];
}

vec4 gradient(Profile profile, float t, float factor) {
    return mix(sampleGradient(profile.colourMinimumTimes, profile.colourMinimum, t),
               sampleGradient(profile.colourMaximumTimes, profile.colourMaximum, t), factor);
}

uint frameIndex(Particle p, float t) {
    if (p.visual.z != 2u)
        return p.visual.w;
    uint count = max(p.visual.y, 1u);
    return min(uint(floor(t * float(count))), count - 1u);
}

void main() {
    uint slot = CHANNEL == 0u ? worldAlive[gl_InstanceIndex] : overlayAlive[gl_InstanceIndex];
    Particle p = particles[slot];
    float t = normalisedAge(p);
    Profile profile = profiles[p.profile.x];
    float size = profileValue(profile.sizeMinimumTimes, profile.sizeMinimum,
                              profile.sizeMaximumTimes, profile.sizeMaximum, t, p.dynamics.x) +
                 p.noiseState.w;
    float angle = p.sizeRotation.z + p.noiseState.z;
    vec2 corner = corners[gl_VertexIndex] * size;
    float c = cos(angle);
    float s = sin(angle);
    corner = vec2(corner.x * c - corner.y * s, corner.x * s + corner.y * c);
    gl_Position = params.mvp * vec4(p.positionAge.xy + p.noiseState.xy + corner, 0.0, 1.0);
    colour = gradient(profile, t, p.dynamics.y);
    Frame frame = frames[p.visual.x + frameIndex(p, t)];
    texCoord = mix(frame.uvRect.xy, frame.uvRect.zw, cornerUvs[gl_VertexIndex]);
    atlasLayer = frame.metadata.x;
}
