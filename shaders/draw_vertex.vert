#version 450
#extension GL_GOOGLE_include_directive : require

// The main pipeline's vertex program. Each draw's matrix is an instance
// attribute from the frame's per-draw buffer, chosen by the draw's first
// instance, so that runs of draws go to the GPU as one indirect draw without
// a push per draw. Otherwise it is the push-constant program.
layout(location = 3) in mat4 inMvp;

#include "vertex_common.glsl"

void main() {
    emitVertex(inMvp);
}
