#version 450

// Green with no coverage: each blend mode mixes it with what lies below in
// its own way.
layout(location = 0) in vec4 fragColor;
layout(location = 1) in vec2 fragTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = vec4(0.0, 1.0, 0.0, 0.0);
}
