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

// Vertex colours are sRGB-encoded, as for the built-in programs.
vec3 decodeSrgb(vec3 encoded) {
    return mix(encoded / 12.92, pow((encoded + 0.055) / 1.055, vec3(2.4)),
               greaterThan(encoded, vec3(0.04045)));
}

void main() {
    gl_Position = pushConstants.mvp * vec4(inPosition, 1.0);
    fragColor = vec4(decodeSrgb(inColor.rgb), inColor.a);
    fragTexCoord = inTexCoord;
    fragLocal = inPosition.xy;
}
