#version 450

// The lighting programs of the tests: the block every draw pushes, with the
// lit draw's extra vector at offset 112.
layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
    vec4 extra;
} pushConstants;

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec2 fragTexCoord;
layout(location = 2) out vec2 fragLocal;

void main() {
    gl_Position = pushConstants.mvp * vec4(inPosition, 1.0);
    fragColor = vec4(pow(inColor.rgb, vec3(2.2)), inColor.a);
    fragTexCoord = inTexCoord;
    fragLocal = inPosition.xy;
}
