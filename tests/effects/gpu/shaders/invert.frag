#version 450

layout(set = 0, binding = 0) uniform sampler2D inputImage;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    vec4 input_ = texture(inputImage, uv);
    colour = vec4(1.0 - input_.rgb, input_.a);
}
