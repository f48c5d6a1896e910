// What the built-in vertex programs share: the mesh's vertex layout, what
// goes on to the fragment program, and how vertex colours reach linear light.

layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inTexCoord;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec2 fragTexCoord;

// Vertex colours are sRGB-encoded like texels and the clear colour, so that a
// colour given to a shape draws at the levels it was given; blending happens
// in linear light.
vec3 decodeSrgb(vec3 encoded) {
    return mix(encoded / 12.92, pow((encoded + 0.055) / 1.055, vec3(2.4)),
               greaterThan(encoded, vec3(0.04045)));
}

// Places the vertex by the draw's matrix and passes its colour, multiplied
// by the draw's tint (before decoding, as if the vertex had been painted
// with the product), and its texture coordinates on.
void emitVertex(mat4 mvp, vec4 tint) {
    gl_Position = mvp * vec4(inPosition, 1.0);
    vec4 colour = inColor * tint;
    fragColor = vec4(decodeSrgb(colour.rgb), colour.a);
    fragTexCoord = inTexCoord;
}
