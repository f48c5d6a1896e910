#version 450

layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
} pushConstants;

layout(set = 0, binding = 0) uniform sampler2D uTexture;

layout(location = 0) in vec4 fragColor;
layout(location = 1) in vec2 fragTexCoord;

layout(location = 0) out vec4 outColor;

void main() {
    vec4 t = texture(uTexture, fragTexCoord);
    float alpha = t.a * fragColor.a;
    // Only the discard matters: the mask pipelines write stencil, not colour.
    if (alpha <= pushConstants.user0.x)
        discard;
    outColor = vec4(t.rgb * fragColor.rgb * fragColor.a, alpha);
}
