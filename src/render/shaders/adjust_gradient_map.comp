#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// Gradient map: luma through the baked ramp; the ramp's alpha mixes toward the
// unadjusted pixel. The dither noise is Colour::addDitherNoise at the canvas pixel.
uniform sampler2D uRamp;
uniform int uDither;
uniform int uRec601;
uniform mat4 uScreenToCanvas; // viewport pixel centre to canvas pixel

vec3 adjusted(vec3 c, ivec2 p) {
    float Y = uRec601 == 1 ? kLumaR * c.r + kLumaG * c.g + kLumaB * c.b : vpLuma709(c);
    Y = clamp(Y, 0.0, 1.0);
    vec4 m = texture(uRamp, vec2(Y * 255.0 / 256.0 + 0.5 / 256.0, 0.5));
    if (uDither == 1) {
        vec2 canvas = floor((uScreenToCanvas * vec4(vec2(p) + 0.5, 0.0, 1.0)).xy);
        uint h = uint(int(canvas.x)) * kDitherHashX + uint(int(canvas.y)) * kDitherHashY;
        m.rgb = clamp(m.rgb + vec3(vpDitherHash(h)), 0.0, 1.0);
        m.a = clamp(m.a + vpDitherHash(h - kDitherAlphaSalt), 0.0, 1.0);
    }
    return mix(c, m.rgb, m.a);
}
