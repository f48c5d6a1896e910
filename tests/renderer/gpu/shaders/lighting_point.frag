#version 450

// Adds a point light (user0: local position, height, range; user1: colour
// and intensity) fading linearly to nothing at its range.
layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
    vec4 extra;
} pushConstants;

layout(set = 0, binding = 0) uniform sampler2D baseTexture;

layout(location = 0) in vec4 fragColor;
layout(location = 1) in vec2 fragTexCoord;
layout(location = 2) in vec2 fragLocal;

layout(location = 0) out vec4 outColor;

void main() {
    float fade = max(1.0 - distance(fragLocal, pushConstants.user0.xy) / pushConstants.user0.w, 0.0);
    vec4 base = texture(baseTexture, fragTexCoord) * fragColor;
    outColor = vec4(base.rgb * pushConstants.user1.rgb * pushConstants.user1.a * fade, 0.0);
}
