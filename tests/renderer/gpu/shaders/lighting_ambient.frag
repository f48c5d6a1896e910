#version 450

// The base colour under the ambient light (user0: colour and intensity).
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
    vec4 base = texture(baseTexture, fragTexCoord) * fragColor;
    outColor = vec4(base.rgb * pushConstants.user0.rgb * pushConstants.user0.a, base.a);
}
