#version 450
#extension GL_GOOGLE_include_directive : require

// The program custom shaders pair with their own fragment program: the
// matrix comes from the push-constant block every draw fills (128 bytes; the
// last 16 are left to custom shaders) and the colour from the vertices alone.
layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
} pushConstants;

#include "vertex_common.glsl"

void main() {
    emitVertex(pushConstants.mvp, vec4(1.0));
}
