#pragma once
// The renderer's GLSL ES 3.00 sources (gl::BuildProgram adds the version line). Attribute
// locations are fixed here and in Renderer's vertex arrays: 0 position, 1 normal, 2 uv,
// 3 to 6 the instance's model matrix columns, 7 colour, 8 emission, 9 uv transform (the
// instance's, from its material), 10 the vertex colour, 11 the vertex's tint (1 for a "Base"
// slot, 0 for "Paint"), 12 its joint, 13 the instance's row in the pose texture.
//
// Posed instances: the pose texture (RGBA32F, kMaxPoseJoints x 3 texels a row) holds one
// row per posed instance of the frame; texel 3j + k of a row is row k of joint j's 3x4 skin
// matrix. A vertex follows its one joint rigidly.

namespace engine::shaders {

// Joints a posed mesh may have: the pose texture's width in matrices.
inline constexpr int kMaxPoseJoints = 32;

// Put before every vertex shader's body: the mesh and instance inputs.
inline constexpr const char* kVertexInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aEmission;
layout(location = 9) in vec4 aUvTransform;
layout(location = 10) in vec4 aVertexColor;
layout(location = 11) in float aTint;
layout(location = 12) in float aJoint;
layout(location = 13) in float aPose;

uniform highp sampler2D uPoses;

// The instance's placement times, for a posed instance, the skin matrix of the vertex's joint.
mat4 InstanceModel() {
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
    if (aPose < 0.0) return model;
    ivec2 at = ivec2(int(aJoint + 0.5) * 3, int(aPose + 0.5));
    vec4 r0 = texelFetch(uPoses, at, 0);
    vec4 r1 = texelFetch(uPoses, at + ivec2(1, 0), 0);
    vec4 r2 = texelFetch(uPoses, at + ivec2(2, 0), 0);
    mat4 skin = mat4(vec4(r0.x, r1.x, r2.x, 0.0), vec4(r0.y, r1.y, r2.y, 0.0),
                     vec4(r0.z, r1.z, r2.z, 0.0), vec4(r0.w, r1.w, r2.w, 1.0));
    return model * skin;
}
)";

inline constexpr const char* kLitVertex = R"(

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uShadowNormalOffset;  // metres along the normal the shadow map is read from

out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmission;
out vec4 vLightClip;

void main() {
    mat4 model = InstanceModel();
    vec4 world = model * vec4(aPosition, 1.0);
    // For a rotation times a scale, the inverse transpose is the matrix with each column
    // divided by its squared length: no inverse() per vertex.
    mat3 m = mat3(model);
    vec3 inverseSquares = 1.0 / max(vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2])),
                                    vec3(1e-12));
    vNormal = m * (aNormal * inverseSquares);
    vWorld = world.xyz;
    vUv = aUv * aUvTransform.xy + aUvTransform.zw;
    // "Base" vertices take the material's colour and emission (theme and fever tints);
    // "Paint" vertices keep their own colour, fading with the material's alpha only.
    vColor = aVertexColor * mix(vec4(1.0, 1.0, 1.0, aColor.a), aColor, aTint);
    vEmission = aEmission.rgb * aTint;
    // Read from a little off the surface, along its normal: a surface at a slant to the light
    // (or a low step beside the ground, a road's kerb) would otherwise shadow itself in
    // stripes as wide as a shadow texel.
    vec3 offset = normalize(vNormal) * uShadowNormalOffset;
    vLightClip = uLightViewProjection * vec4(world.xyz + offset, 1.0);
    gl_Position = uViewProjection * world;
}
)";

inline constexpr const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;

uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uToLight;        // unit, towards the light
uniform vec3 uLightColor;     // colour times intensity; black without a light
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform float uShadowDistance; // 0: no shadows
uniform vec3 uFogColor;
uniform float uFogDensity;     // 0: no fog
uniform float uGlow;           // 1: light added, unlit, fading to nothing in the fog

in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmission;
in vec4 vLightClip;

out vec4 fragColor;

float LightReaching(float distanceToCamera) {
    if (distanceToCamera > uShadowDistance) return 1.0;
    vec3 p = vLightClip.xyz / vLightClip.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) return 1.0;
    return texture(uShadowMap, p);
}

void main() {
    vec4 albedo = texture(uTexture, vUv) * vColor;
    float distanceToCamera = distance(vWorld, uCameraPosition);
    float facing = max(dot(normalize(vNormal), uToLight), 0.0);
    float light = facing > 0.0 ? facing * LightReaching(distanceToCamera) : 0.0;
    vec3 lit = albedo.rgb * (uAmbient + uLightColor * light) + vEmission;
    float fogDepth = uFogDensity * distanceToCamera;
    float clearness = exp(-fogDepth * fogDepth);
    if (uGlow > 0.5) {
        fragColor = vec4(albedo.rgb * clearness, albedo.a);
        return;
    }
    fragColor = vec4(mix(uFogColor, lit, clearness), albedo.a);
}
)";

inline constexpr const char* kShadowVertex = R"(

uniform mat4 uLightViewProjection;

void main() {
    mat4 model = InstanceModel();
    gl_Position = uLightViewProjection * (model * vec4(aPosition, 1.0));
}
)";

inline constexpr const char* kShadowFragment = R"(
precision mediump float;
void main() {}
)";

}  // namespace engine::shaders
