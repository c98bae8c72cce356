#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
// The source unchanged. The builder defines IMAGE_FORMAT.
layout(IMAGE_FORMAT, binding = 0) uniform readonly image2D uSource;
layout(IMAGE_FORMAT, binding = 1) uniform writeonly image2D uDestination;

void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    ivec2 size = imageSize(uSource);
    if (p.x >= size.x || p.y >= size.y)
        return;
    imageStore(uDestination, p, imageLoad(uSource, p));
}
