#version 450
#extension GL_GOOGLE_include_directive : require

// The built-in pipelines' vertex program. Each draw's matrix and tint are
// instance attributes from the frame's per-draw buffer, chosen by the draw's
// first instance, so that runs of draws go to the GPU as one indirect draw
// without a push per draw, and a shape's colour changes without touching its
// mesh. Otherwise it is the push-constant program.
layout(location = 3) in mat4 inMvp;
layout(location = 7) in vec4 inTint;

#include "vertex_common.glsl"

void main() {
    emitVertex(inMvp, inTint);
}
