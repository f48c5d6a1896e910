#version 450

layout(set = 0, binding = 0) uniform sampler2D uTexture;

layout(location = 0) in vec4 fragColor;
layout(location = 1) in vec2 fragTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    // Textures hold premultiplied colour: the vertex colour tints and scales by its alpha.
    vec4 t = texture(uTexture, fragTexCoord);
    outColor = vec4(t.rgb * fragColor.rgb * fragColor.a, t.a * fragColor.a);
}
