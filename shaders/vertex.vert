#version 450

// The push-constant block every draw fills (128 bytes; the last 16 are left
// to custom shaders).
layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
} pushConstants;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec2 fragTexCoord;

void main() {
    gl_Position = pushConstants.mvp * vec4(inPosition, 1.0);
    // Vertex colours are gamma-encoded; blending happens in linear light.
    fragColor = vec4(pow(inColor.rgb, vec3(2.2)), inColor.a);
    fragTexCoord = inTexCoord;
}
