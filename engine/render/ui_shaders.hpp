#pragma once
// The interface pass's GLSL ES 3.00 sources (gl::BuildProgram adds the version line). One
// program draws every quad: each vertex says whether its quad is a plain colour, a sprite
// (sampled from the sprite atlas on unit 0, premultiplied) or a glyph (the glyph atlas's
// distance field on unit 1) or a picture (a video frame, from the picture texture on unit 2,
// premultiplied), so sprites, texts and pictures share one draw call in any order.
// Attribute locations: 0 position (screen pixels), 1 texel (atlas pixels), 2 cell (the texels
// a sample may use: min x, min y, max x, max y), 3 colour (straight alpha), 4 glyph (screen
// pixels per atlas pixel, edge offset in pixels), 5 kind (0 colour, 1 sprite, 2 glyph, 3 picture).
// The output is premultiplied, blended with (one, one minus source alpha).

namespace engine::shaders {

inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aTexel;
layout(location = 2) in vec4 aCell;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aGlyph;
layout(location = 5) in float aKind;

uniform vec2 uScreen;  // the target's size in pixels

out vec2 vTexel;
flat out vec4 vCell;
out vec4 vColor;
flat out vec2 vGlyph;
flat out float vKind;

void main() {
    vTexel = aTexel;
    vCell = aCell;
    vColor = aColor;
    vGlyph = aGlyph;
    vKind = aKind;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kUiFragment = R"(
precision highp float;

uniform sampler2D uSprites;
uniform sampler2D uGlyphs;
uniform sampler2D uPictures;
uniform float uOnEdge;         // the distance field's value on the outline, 0 to 255
uniform float uDistanceScale;  // its value per atlas pixel inside the outline

in vec2 vTexel;
flat in vec4 vCell;
in vec4 vColor;
flat in vec2 vGlyph;
flat in float vKind;

out vec4 outColor;

// Bilinear samples from texel centres inside the cell only: atlas neighbours never bleed in.
vec2 InCell(vec2 texel, vec2 size) {
    return clamp(texel, vCell.xy + 0.5, vCell.zw - 0.5) / size;
}

void main() {
    vec4 color = vec4(vColor.rgb * vColor.a, vColor.a);
    if (vKind > 2.5) {
        color *= texture(uPictures, InCell(vTexel, vec2(textureSize(uPictures, 0))));
    } else if (vKind > 1.5) {
        float value = texture(uGlyphs, InCell(vTexel, vec2(textureSize(uGlyphs, 0)))).r * 255.0;
        // Distance inside the font's outline, in screen pixels, smoothed over one pixel.
        float inside = (value - uOnEdge) / uDistanceScale * vGlyph.x;
        color *= clamp(inside + vGlyph.y + 0.5, 0.0, 1.0);
    } else if (vKind > 0.5) {
        color *= texture(uSprites, InCell(vTexel, vec2(textureSize(uSprites, 0))));
    }
    outColor = color;
}
)";

}  // namespace engine::shaders
