#version 450

// The first parameter, whatever the input.
layout(set = 0, binding = 1) uniform Params {
    vec4 slots[16];
} params;

// Declared so that the covering triangle's output is consumed.
layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    colour = params.slots[0];
}
