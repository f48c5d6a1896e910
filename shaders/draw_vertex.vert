#version 450

// The main pipeline's vertex program. Each draw's matrix is an instance
// attribute from the frame's per-draw buffer, chosen by the draw's first
// instance, so that runs of draws go to the GPU as one indirect draw without
// a push per draw. The arithmetic is the push-constant program's.
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;
layout(location = 3) in mat4 inMvp;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec2 fragTexCoord;

void main() {
    gl_Position = inMvp * vec4(inPosition, 1.0);
    // Vertex colours are gamma-encoded; blending happens in linear light.
    fragColor = vec4(pow(inColor.rgb, vec3(2.2)), inColor.a);
    fragTexCoord = inTexCoord;
}
