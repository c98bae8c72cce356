/*
 * Smooths pen samples either by dragging the output behind the pen on a string or by averaging
 * recent samples. A stroke runs begin, then step for each move, then finish. The string mode works
 * from the last output and the averaging mode from the ring of recent samples, so begin has to
 * reset both before a new stroke.
 */
#include "brush/stabiliser.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Averages in double: a window of 256 float positions far from the origin would
// otherwise drift by whole pixels.
TabletInput averaged(const TabletInput& s, const std::deque<TabletInput>& ring) {
    double x = s.x;
    double y = s.y;
    double p = s.pressure;
    for (const TabletInput& r : ring) {
        x += r.x;
        y += r.y;
        p += r.pressure;
    }
    // The extra one is the sample itself, so an empty ring divides by 1 and returns it unchanged.
    const double n = static_cast<double>(ring.size()) + 1.0;
    TabletInput out = s;
    out.x = static_cast<float>(x / n);
    out.y = static_cast<float>(y / n);
    out.pressure = static_cast<float>(p / n);
    return out;
}

} // namespace

void Stabiliser::setStringLength(float screenPixels) {
    // NaN falls to the floor as well.
    stringLength_ = screenPixels >= 1.0f ? screenPixels : 1.0f;
}

void Stabiliser::setWindow(int32_t samples) {
    window_ = std::clamp(samples, 1, kMaxWindow);
    trimToWindow();
}

void Stabiliser::begin(const TabletInput& first) {
    lastOutput_ = first;
    lastInput_ = first;
    recent_.clear();
}

void Stabiliser::push(const TabletInput& sample) {
    recent_.push_back(sample);
    trimToWindow();
}

void Stabiliser::trimToWindow() {
    while (static_cast<int32_t>(recent_.size()) > window_) {
        recent_.pop_front();
    }
}

TabletInput Stabiliser::average(const TabletInput& input) const {
    return averaged(input, recent_);
}

StabiliserResult Stabiliser::step(const TabletInput& input, float scale) {
    lastInput_ = input;
    StabiliserResult result;
    switch (mode_) {
    case StabiliserMode::PulledString: {
        const float dx = input.x - lastOutput_.x;
        const float dy = input.y - lastOutput_.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float length = scale * stringLength_;
        // Within the string's reach there is no output and lastOutput_ stays put. The second test
        // keeps the division below away from a near-zero distance.
        if (length >= d || d < 1e-4f) {
            return result;
        }
        // Moves just far enough to leave the string taut: with length 40 and the pen 50 away, t is
        // 0.2 and the output moves 10. Pressure follows by the same fraction.
        const float t = (d - length) / d;
        TabletInput out = input;
        out.x = lastOutput_.x + dx * t;
        out.y = lastOutput_.y + dy * t;
        out.pressure = lastOutput_.pressure + (input.pressure - lastOutput_.pressure) * t;
        result.sample = out;
        break;
    }
    case StabiliserMode::MovingAverage:
        // The input joins the ring before averaging, so it weighs twice: a full window of 8
        // divides by 9.
        push(input);
        result.sample = average(input);
        break;
    case StabiliserMode::Off:
    default:
        result.sample = input;
        break;
    }
    result.hasOutput = true;
    lastOutput_ = result.sample;
    return result;
}

std::vector<TabletInput> Stabiliser::finish(const TabletInput& last, float scale) {
    lastInput_ = last;
    std::vector<TabletInput> out;
    if (!catchUp_) {
        return out;
    }
    switch (mode_) {
    case StabiliserMode::PulledString: {
        const float dx = last.x - lastOutput_.x;
        const float dy = last.y - lastOutput_.y;
        // A gap of half a screen pixel or less is not worth another sample.
        if (std::sqrt(dx * dx + dy * dy) > scale * 0.5f) {
            out.push_back(last);
            lastOutput_ = last;
        }
        break;
    }
    case StabiliserMode::MovingAverage:
        out.reserve(recent_.size());
        // Popping before averaging lets the old samples fade out: a ring of 3 yields averages over
        // 2, 1 and 0 remaining samples plus the last input, so the final output is exactly the pen
        // position.
        while (!recent_.empty()) {
            recent_.pop_front();
            out.push_back(averaged(last, recent_));
        }
        if (!out.empty()) {
            lastOutput_ = out.back();
        }
        break;
    case StabiliserMode::Off:
    default:
        break;
    }
    return out;
}

} // namespace vesk
