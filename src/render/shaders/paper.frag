#version 450 core
in vec2 vUV;
uniform int uCircleClip;
uniform vec2 uCircleCentre;
uniform float uCircleRadius;
uniform float uEllipseRadiusY;
uniform vec2 uCanvasSize;
uniform vec4 uFillColour;
out vec4 fragColour;
void main() {
#ifdef VESK_RECTANGLE_ONLY
    // The rectangle variant: the ellipse road compiled out (a software rasteriser would run it).
    fragColour = uFillColour;
#else
    if (uCircleClip == 1) {
        vec2 p = vUV * uCanvasSize;
        float d = length((p - uCircleCentre) / vec2(uCircleRadius, uEllipseRadiusY));
        float w = fwidth(d);
        d += 0.001;
        float alpha = 1.0 - smoothstep(1.0 - w, 1.0 + w, d);
        if (alpha < 0.001)
            discard;
        fragColour = vec4(uFillColour.rgb, alpha * uFillColour.a);
    } else {
        fragColour = uFillColour;
    }
#endif
}
