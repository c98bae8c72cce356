#pragma once

#include "brush/tablet_input.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace vesk {

enum class StabiliserMode : int32_t {
    Off = 0,
    PulledString = 1, // the stroke follows only when the pen is farther than the string length
    MovingAverage = 2,
};

struct StabiliserResult {
    TabletInput sample;
    bool hasOutput = false;
};

// Smooths the pen path between the canvas's pointer handlers and the stroke engine. Every
// move sample goes through step(); at release finish() returns the samples that bring the
// smoothed path to the pen. The scale argument is canvas pixels per screen pixel
// (1 / max(zoom, 1e-4)), so lengths stay constant on screen at every zoom.
// Main thread only; one per canvas widget and use (brush strokes, lasso paint).
class Stabiliser {
public:
    static constexpr int32_t kMaxWindow = 256;

    StabiliserMode mode() const { return mode_; }
    void setMode(StabiliserMode mode) { mode_ = mode; }
    float stringLength() const { return stringLength_; }
    void setStringLength(float screenPixels); // at least 1
    int32_t window() const { return window_; }
    void setWindow(int32_t samples); // 1..256
    bool catchUp() const { return catchUp_; }
    void setCatchUp(bool on) { catchUp_ = on; }

    // Stroke start: the first sample becomes the last output and input, and the ring is
    // emptied (the caller may seed it with push()).
    void begin(const TabletInput& first);
    // Appends to the moving-average ring, dropping the oldest beyond the window.
    void push(const TabletInput& sample);

    StabiliserResult step(const TabletInput& input, float scale);
    // x, y and pressure averaged over the ring and the input; other fields from the input.
    TabletInput average(const TabletInput& input) const;
    std::vector<TabletInput> finish(const TabletInput& last, float scale);

    const TabletInput& lastOutput() const { return lastOutput_; }
    const TabletInput& lastInput() const { return lastInput_; }
    const std::deque<TabletInput>& recentSamples() const { return recent_; }

private:
    void trimToWindow();

    StabiliserMode mode_ = StabiliserMode::Off;
    float stringLength_ = 40.0f;
    int32_t window_ = 8;
    bool catchUp_ = true;
    TabletInput lastOutput_;
    TabletInput lastInput_;
    std::deque<TabletInput> recent_; // oldest first
};

} // namespace vesk
