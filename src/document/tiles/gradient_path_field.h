#pragma once

#include "document/layers/fill_data.h"
#include "document/tiles/gradient_ramp.h"

#include <cstdint>
#include <vector>

namespace vesk {

// One straight piece of a sampled path, or one of the two rays that extend a repeating or
// mirrored path past its ends.
struct GradientPathSegment {
    float x0 = 0.0f, y0 = 0.0f;
    float dx = 0.0f, dy = 0.0f;
    float invLengthSquared = 0.0f;
    float t0 = 0.0f, t1 = 0.0f; // path positions at the start and the end
    bool extension = false;
};

// A coarse grid of smoothed path positions (three box blurs per axis standing in for a
// Gaussian). Repeat and mirror store each position as a point on a circle, so the blur never
// averages across a wrap.
struct GradientPathGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    float originX = 0.0f, originY = 0.0f;
    float cell = 1.0f;
    float invCell = 1.0f;
    GradientWrap wrap = GradientWrap::Clamp;
    std::vector<float> primary;
    std::vector<float> secondary; // repeat and mirror only

    bool valid() const { return columns > 0 && rows > 0 && primary.size() == size_t(columns) * size_t(rows); }
    // The smoothed position at a canvas point, still to be folded with wrapGradientPosition.
    float sampleAt(float x, float y) const;
};

// Where along a path (0 at its first node, 1 at its last) each point of one canvas size lies.
// Built on the calling thread; a finished field is read-only and may be sampled from any
// number of threads. The default field has no segments and samples (0, 0) everywhere.
struct GradientPathField {
    struct Sample {
        float t = 0.0f;
        float distance = 0.0f;
    };

    static constexpr int kBinSize = 24;
    static constexpr int64_t kMaxBins = 4000000;
    // Past this many bin entries (16 bytes of lists per 4) the field scans every segment.
    static constexpr int64_t kMaxBinEntries = 64 * 1024 * 1024;
    // The bins' marks are kept between the counting pass and the list pass up to this size, and
    // made again beyond it.
    static constexpr int64_t kMaxMarkBytes = 16 * 1024 * 1024;

    std::vector<GradientPathSegment> segments;
    float totalLength = 0.0f;
    float blend = 12.0f;
    float band = 0.0f;
    GradientWrap wrap = GradientWrap::Clamp;
    float averageSegmentLength = 1.0f;
    float binOriginX = 0.0f, binOriginY = 0.0f;
    float invBinSize = 1.0f / float(kBinSize);
    int32_t binColumns = 0;
    int32_t binRows = 0;
    std::vector<uint32_t> binOffsets;
    std::vector<uint32_t> binSegments; // empty: no bins
    bool blur = true;
    GradientPathGrid grid;

    // A path with a non-finite node, blend or band, or shorter than 1.5 pixels, gives no
    // segments.
    static GradientPathField build(const GradientPath& path, int32_t width, int32_t height, float density);

    // The nearest candidate segment's position and distance; the first of equally near wins.
    Sample nearest(float x, float y) const;
    // nearest, smoothed by the grid (blur) or blended softly over the nearby parts (no blur).
    Sample sample(float x, float y) const;
    // The position nearest() gives at every node of a grid, row-major, node (j, i) at
    // (originX + j * cell, originY + i * cell): what the smoothing grid starts from.
    void nearestAtNodes(int64_t columns, int64_t rows, float originX, float originY, float cell,
                        float* out) const;

private:
    // The segment indices to consider at a point: its bin's list, or all of them.
    const uint32_t* candidates(float x, float y, size_t& count) const;
    void buildBins(int32_t width, int32_t height);
    void buildGrid(int32_t width, int32_t height);
    // How far past a bin's nearest distance its list reaches.
    float listReach() const;
    std::vector<uint32_t> allSegments_;
};

} // namespace vesk
