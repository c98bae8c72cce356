#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// GPU brush dab pass. The interface is in place (work group, defines, shared helpers, target
// image); the dab rasterisation belongs to the GPU brush work, so a dispatch changes nothing yet.
layout(rgba16f, binding = 0) uniform image2D uTarget;
uniform ivec2 uTargetSize;
uniform int uDabCount;
uniform float uFalloffShape;
uniform float uEdgeAA;
uniform float uHardness;

const float kSpikeK = VP_FALLOFF_MAX_SPIKE_K;
const float kEdgeMaxPx = VP_EDGE_AA_MAX_PX;
const uint kDitherSalt = uint(VP_DITHER_SALT);
const float kDitherStep = VP_DITHER_STEP;
#ifdef BATCHED
const bool kBatched = true;
#else
const bool kBatched = false;
#endif

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    if (p.x >= uTargetSize.x || p.y >= uTargetSize.y || uDabCount <= 0)
        return;
    imageStore(uTarget, p, imageLoad(uTarget, p));
}
