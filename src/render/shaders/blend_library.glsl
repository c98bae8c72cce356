// @vesk-constants
// Blend library shared by the composite, stroke-merge, quick-mask and brush shaders.
// Until the GPU compositing lands every mode returns the source colour (Normal); the
// CPU compositing in core/compositing.cpp is the reference these functions must match.
vec3 vpBlend(int mode, vec3 s, vec3 d) {
    return s;
}
