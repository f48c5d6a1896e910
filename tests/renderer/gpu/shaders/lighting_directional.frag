#version 450

// Adds a directional light (user0: direction; user1: colour and intensity)
// on the normal map of set 1; reads the material textures so that they must
// be bound.
layout(push_constant) uniform PushConstants {
    mat4 mvp;
    vec4 time;
    vec4 user0;
    vec4 user1;
    vec4 extra;
} pushConstants;

layout(set = 0, binding = 0) uniform sampler2D baseTexture;
layout(set = 1, binding = 0) uniform sampler2D normalTexture;
layout(set = 2, binding = 0) uniform sampler2D materialA;
layout(set = 3, binding = 0) uniform sampler2D materialB;
layout(set = 4, binding = 0) uniform sampler2D materialC;

layout(location = 0) in vec4 fragColor;
layout(location = 1) in vec2 fragTexCoord;
layout(location = 2) in vec2 fragLocal;

layout(location = 0) out vec4 outColor;

void main() {
    vec3 normal = normalize(texture(normalTexture, fragTexCoord).xyz * 2.0 - 1.0);
    float material = texture(materialA, fragTexCoord).a * texture(materialB, fragTexCoord).a *
                     texture(materialC, fragTexCoord).a;
    float diffuse = max(dot(normal, normalize(pushConstants.user0.xyz)), 0.0);
    vec4 base = texture(baseTexture, fragTexCoord) * fragColor;
    outColor = vec4(base.rgb * pushConstants.user1.rgb * pushConstants.user1.a * diffuse * material,
                    0.0);
}
