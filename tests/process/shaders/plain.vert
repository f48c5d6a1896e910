#version 450

// The renderer's own vertex stage: the pairs below differ in their
// fragment stage only.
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
    fragColor = inColor;
    fragTexCoord = inTexCoord;
}
