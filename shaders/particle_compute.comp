#version 450
#extension GL_GOOGLE_include_directive : require

// The particle pool's step, one phase per pipeline: 0 initialise the free
// list, 1 clear one emitter's particles, 2 age, move and kill, 3 spawn, 4 write
// the draws' arguments. The recording separates the phases with barriers.

layout(local_size_x = 256, local_size_y = 1, local_size_z = 1) in;

layout(constant_id = 0) const uint PHASE = 0;

#include "particle_common.glsl"

layout(std430, set = 0, binding = 0) buffer ParticleBuffer {
    Particle particles[];
};

layout(std430, set = 0, binding = 2) buffer WorldAliveBuffer {
    uint worldAlive[];
};

layout(std430, set = 0, binding = 3) buffer OverlayAliveBuffer {
    uint overlayAlive[];
};

layout(std430, set = 0, binding = 9) readonly buffer ProfileBuffer {
    Profile profiles[];
};

struct SpawnCommand {
    uvec4 emitterCountChannel; // emitter id low, high; particles to spawn; channel
    uvec4 seedSequence;        // seed; spawn sequence low, high
    vec4 originDirection;      // origin x, y; direction x, y
    vec4 coneSpeed;            // cone angle; speed minimum, maximum
    vec4 lifetimeStartSize;
    vec4 endSizeRotation;
    vec4 angularAcceleration;  // angular velocity minimum, maximum; acceleration x, y
    vec4 startColourMin;
    vec4 startColourMax;
    vec4 endColourMin;
    vec4 endColourMax;
    uvec4 visual;              // frame offset, count, mode, parameter
    uvec4 shapeProfile;        // shape type, direction mode, profile slot
    vec4 shapeAxisX;
    vec4 shapeAxisY;
    vec4 shapeParams;          // size x, y; inner radius; arc start
    vec4 shapeMore;            // arc angle; position jitter x, y
    vec4 velocityJitter;       // minimum x, y; maximum x, y
};

layout(std430, set = 0, binding = 1) buffer FreeListBuffer {
    uint freeIndices[];
};

layout(std430, set = 0, binding = 4) coherent buffer CounterBuffer {
    uint freeCount;
    uint worldCount;
    uint overlayCount;
    uint padCounter;
};

layout(std430, set = 0, binding = 5) readonly buffer SpawnCommandBuffer {
    SpawnCommand commands[];
};

layout(std430, set = 0, binding = 6) writeonly buffer IndirectBuffer {
    uvec4 worldDraw;
    uvec4 overlayDraw;
};

layout(push_constant) uniform Params {
    float dt;
    uint capacity;
    uint commandCount;
    uint clearLo;
    uint clearHi;
    float time;
    vec2 originDelta;
    vec2 worldOrigin;
} params;

const uint worldChannel = 0u;
const uint laneCone = 0u;
const uint laneSpeed = 1u;
const uint laneLifetime = 2u;
const uint laneStartSize = 3u;
const uint laneEndSize = 4u;
const uint laneRotation = 5u;
const uint laneAngularVelocity = 6u;
const uint laneStartColour = 7u;
const uint laneEndColour = 11u;
const uint laneFrame = 15u;
const uint laneShapeA = 16u;
const uint laneShapeB = 17u;
const uint lanePositionJitter = 18u;
const uint laneVelocityJitter = 20u;
const uint laneDynamics = 22u;

float random01(uint seed, uint sequence, uint lane) {
    return float(hash(seed ^ hash(sequence + lane * 0x9E3779B9u))) * exp2(-32.0);
}

float ranged(float a, float b, uint seed, uint sequence, uint lane) {
    return mix(a, b, random01(seed, sequence, lane));
}

vec2 safeNormalize(vec2 v, vec2 fallback) {
    return dot(v, v) > 1e-8 ? v / length(v) : fallback;
}

vec2 turnedBy(vec2 v, float angle) {
    float c = cos(angle);
    float s = sin(angle);
    return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

float noiseGrid(ivec2 cell, uint seed) {
    uvec2 u = uvec2(cell);
    return float(hash(seed ^ (u.x * 0x8DA6B343u) ^ (u.y * 0xD8163841u))) * exp2(-31.0) - 1.0;
}

float valueNoise(vec2 p, uint seed) {
    ivec2 cell = ivec2(floor(p));
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float bottom = mix(noiseGrid(cell, seed), noiseGrid(cell + ivec2(1, 0), seed), f.x);
    float top = mix(noiseGrid(cell + ivec2(0, 1), seed), noiseGrid(cell + ivec2(1, 1), seed), f.x);
    return mix(bottom, top, f.y);
}

float fractalNoise(vec2 p, uint seed, uint octaves) {
    float value = 0.0;
    float total = 0.0;
    for (uint k = 0u; k < 4u && k < octaves; ++k) {
        float weight = exp2(-float(k + 1u));
        value += valueNoise(p * exp2(float(k)), seed + 1013u * k) * weight;
        total += weight;
    }
    return total > 0.0 ? value / total : 0.0;
}

void recycle(uint i) {
    freeIndices[atomicAdd(freeCount, 1u)] = i;
}

void appendAlive(uint i, uint channel) {
    if (channel == worldChannel)
        worldAlive[atomicAdd(worldCount, 1u)] = i;
    else
        overlayAlive[atomicAdd(overlayCount, 1u)] = i;
}

void initialise(uint i) {
    particles[i].metadata.w = 0u;
    freeIndices[i] = i;
    if (i == 0u)
        freeCount = params.capacity;
}

void clearEmitter(uint i) {
    if (particles[i].metadata.xy != uvec2(params.clearLo, params.clearHi))
        return;
    particles[i].metadata.w = 0u;
    recycle(i);
}

vec2 noiseVectorAt(Particle p, Profile profile) {
    if (profile.metadata.z == 0u)
        return vec2(0.0);
    vec2 position = p.positionAge.xy;
    if (p.metadata.z == worldChannel)
        position += params.worldOrigin;
    vec2 fieldPoint = position * profile.noiseMotion.z + params.time * profile.noiseMotion.w;
    uint seed = profile.metadata.x;
    uint octaves = profile.metadata.y;
    return vec2(fractalNoise(fieldPoint + vec2(17.0, 3.0), seed ^ p.profile.y, octaves),
                fractalNoise(fieldPoint + vec2(5.0, 29.0), seed ^ p.profile.z, octaves));
}

void simulate(uint i) {
    Particle p = particles[i];
    if (p.metadata.z == worldChannel)
        p.positionAge.xy += params.originDelta;
    p.positionAge.z += params.dt;
    if (p.positionAge.z >= p.velocityLife.z) {
        particles[i].metadata.w = 0u;
        recycle(i);
        return;
    }
    float t = normalisedAge(p);
    Profile profile = profiles[p.profile.x];
    float noiseAmount = profileValue(profile.noiseMinimumTimes, profile.noiseMinimum,
                                     profile.noiseMaximumTimes, profile.noiseMaximum, t,
                                     p.dynamics.w);
    vec2 noiseVector = noiseVectorAt(p, profile);
    vec2 velocity = p.velocityLife.xy;
    velocity += (p.acceleration.xy + noiseVector * profile.noiseMotion.xy * noiseAmount) * params.dt;
    float drag = max(0.0, profileValue(profile.dragMinimumTimes, profile.dragMinimum,
                                       profile.dragMaximumTimes, profile.dragMaximum, t,
                                       p.dynamics.z));
    velocity *= exp(-drag * params.dt);
    p.velocityLife.xy = velocity;
    p.positionAge.xy += velocity * params.dt;
    p.sizeRotation.z += p.sizeRotation.w * params.dt;
    p.noiseState = vec4(noiseVector * profile.noiseAmounts.xy * noiseAmount,
                        noiseVector.x * profile.noiseAmounts.z * noiseAmount,
                        noiseVector.y * profile.noiseAmounts.w * noiseAmount);
    particles[i] = p;
    appendAlive(i, p.metadata.z);
}

// Pops the free stack; false once it is empty.
bool takeFreeSlot(out uint slot) {
    uint count = freeCount;
    while (count != 0u) {
        uint seen = atomicCompSwap(freeCount, count, count - 1u);
        if (seen == count) {
            slot = freeIndices[count - 1u];
            return true;
        }
        count = seen;
    }
    slot = 0u;
    return false;
}

// Walks a distance along the rectangle's outline from (-w/2, -h/2): +x, +y, -x, -y.
vec2 boxEdgePoint(vec2 size, float a) {
    float w = max(size.x, 1e-6);
    float h = max(size.y, 1e-6);
    float distance = 2.0 * a * (w + h);
    if (distance <= w)
        return vec2(-w / 2.0 + distance, -h / 2.0);
    distance -= w;
    if (distance <= h)
        return vec2(w / 2.0, -h / 2.0 + distance);
    distance -= h;
    if (distance <= w)
        return vec2(w / 2.0 - distance, h / 2.0);
    distance -= w;
    return vec2(-w / 2.0, h / 2.0 - min(distance, h));
}

// The birth point in the shape's frame, and for the ellipses its radial direction.
vec2 shapePoint(SpawnCommand command, float a, float b, out vec2 radial) {
    uint type = command.shapeProfile.x;
    vec2 size = command.shapeParams.xy;
    radial = vec2(0.0);
    if (type == 1u)
        return (a - 0.5) * size;
    if (type == 2u)
        return vec2((a - 0.5) * size.x, (b - 0.5) * size.y);
    if (type == 3u)
        return boxEdgePoint(size, a);
    if (type == 4u || type == 5u) {
        float angle = command.shapeParams.w + a * command.shapeMore.x;
        float inner = command.shapeParams.z;
        float radius = type == 5u ? 1.0 : sqrt(mix(inner * inner, 1.0, b));
        radial = vec2(cos(angle), sin(angle));
        return radial * size * radius;
    }
    return vec2(0.0);
}

vec2 turnedByMode(vec2 v, uint mode) {
    if (mode == 2u)
        return -v;
    if (mode == 3u)
        return vec2(v.y, -v.x);
    if (mode == 4u)
        return vec2(-v.y, v.x);
    return v;
}

void spawnOne(SpawnCommand command, uint n, uint slot) {
    uint sequence = command.seedSequence.y + n;
    uint sequenceHigh = command.seedSequence.z + (sequence < n ? 1u : 0u);
    uint seed = command.seedSequence.x ^ hash(sequenceHigh);

    float cone = command.coneSpeed.x;
    float angle = ranged(-cone / 2.0, cone / 2.0, seed, sequence, laneCone);
    vec2 dir = turnedBy(command.originDirection.zw, angle);
    float speed = ranged(command.coneSpeed.y, command.coneSpeed.z, seed, sequence, laneSpeed);

    vec2 radial;
    vec2 local = shapePoint(command, random01(seed, sequence, laneShapeA),
                            random01(seed, sequence, laneShapeB), radial);
    vec2 jitter = vec2(random01(seed, sequence, lanePositionJitter),
                       random01(seed, sequence, lanePositionJitter + 1u));
    local += (2.0 * jitter - 1.0) * command.shapeMore.yz;
    vec2 axisX = command.shapeAxisX.xy;
    vec2 axisY = command.shapeAxisY.xy;
    vec2 birth = command.originDirection.xy + axisX * local.x + axisY * local.y;

    if (dot(radial, radial) < 1e-6 && dot(local, local) > 1e-6)
        radial = normalize(local);
    uint mode = command.shapeProfile.y;
    if (mode != 0u && dot(radial, radial) > 1e-6) {
        vec2 shaped = safeNormalize(axisX * radial.x + axisY * radial.y, dir);
        dir = turnedBy(turnedByMode(shaped, mode), angle);
    }
    vec4 jitterRange = command.velocityJitter;
    vec2 velocity = dir * speed +
                    safeNormalize(axisX, vec2(1.0, 0.0)) *
                        ranged(jitterRange.x, jitterRange.z, seed, sequence, laneVelocityJitter) +
                    safeNormalize(axisY, vec2(0.0, 1.0)) *
                        ranged(jitterRange.y, jitterRange.w, seed, sequence, laneVelocityJitter + 1u);

    vec4 startRandom = vec4(random01(seed, sequence, laneStartColour),
                            random01(seed, sequence, laneStartColour + 1u),
                            random01(seed, sequence, laneStartColour + 2u),
                            random01(seed, sequence, laneStartColour + 3u));
    vec4 endRandom = vec4(random01(seed, sequence, laneEndColour),
                          random01(seed, sequence, laneEndColour + 1u),
                          random01(seed, sequence, laneEndColour + 2u),
                          random01(seed, sequence, laneEndColour + 3u));
    uint frameCount = command.visual.y;
    uint lastFrame = max(frameCount, 1u) - 1u;
    uint selected = command.visual.z == 1u
                        ? min(uint(floor(random01(seed, sequence, laneFrame) * float(frameCount))),
                              lastFrame)
                        : min(command.visual.w, lastFrame);
    uint channel = command.emitterCountChannel.w;

    Particle p;
    p.positionAge = vec4(birth, 0.0, 0.0);
    p.velocityLife = vec4(velocity, ranged(command.lifetimeStartSize.x, command.lifetimeStartSize.y,
                                           seed, sequence, laneLifetime), 0.0);
    p.sizeRotation = vec4(
        ranged(command.lifetimeStartSize.z, command.lifetimeStartSize.w, seed, sequence, laneStartSize),
        ranged(command.endSizeRotation.x, command.endSizeRotation.y, seed, sequence, laneEndSize),
        ranged(command.endSizeRotation.z, command.endSizeRotation.w, seed, sequence, laneRotation),
        ranged(command.angularAcceleration.x, command.angularAcceleration.y, seed, sequence,
               laneAngularVelocity));
    p.acceleration = vec4(command.angularAcceleration.zw, 0.0, 0.0);
    p.startColour = mix(command.startColourMin, command.startColourMax, startRandom);
    p.endColour = mix(command.endColourMin, command.endColourMax, endRandom);
    p.metadata = uvec4(command.emitterCountChannel.xy, channel, 1u);
    p.visual = uvec4(command.visual.xyz, selected);
    p.dynamics = vec4(random01(seed, sequence, laneDynamics),
                      random01(seed, sequence, laneDynamics + 1u),
                      random01(seed, sequence, laneDynamics + 2u),
                      random01(seed, sequence, laneDynamics + 3u));
    p.profile = uvec4(command.shapeProfile.z, sequence, sequenceHigh, 0u);
    p.noiseState = vec4(0.0);
    particles[slot] = p;
    appendAlive(slot, channel);
}

void spawn(uint group, uint invocation) {
    if (group >= params.commandCount)
        return;
    SpawnCommand command = commands[group];
    uint count = command.emitterCountChannel.z;
    for (uint n = invocation; n < count; n += gl_WorkGroupSize.x) {
        uint slot;
        if (!takeFreeSlot(slot))
            return;
        spawnOne(command, n, slot);
    }
}

void finalize() {
    if (gl_GlobalInvocationID.x != 0u)
        return;
    worldDraw = uvec4(6u, worldCount, 0u, 0u);
    overlayDraw = uvec4(6u, overlayCount, 0u, 0u);
}

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (PHASE == 3u) {
        spawn(gl_WorkGroupID.x, gl_LocalInvocationID.x);
        return;
    }
    if (PHASE == 4u) {
        finalize();
        return;
    }
    if (i >= params.capacity)
        return;
    if (PHASE == 0u) {
        initialise(i);
        return;
    }
    if (particles[i].metadata.w == 0u)
        return;
    if (PHASE == 1u)
        clearEmitter(i);
    else
        simulate(i);
}
