#pragma once

namespace vesk {

struct BrushPreset;

// A preset's stored stroke preview is 120 x 30 logical pixels at a whole scale s: previewWidth
// = 120 s, previewHeight = 30 s and exactly previewWidth x previewHeight x 4 bytes of R, G, B,
// A. Returns s, or 0 when the stored preview is missing or does not fit that shape.
int storedPreviewScale(const BrushPreset& preset);

// The scale at which this run renders stroke previews: 2 when any screen has a device pixel
// ratio above 1, else 1. Decided at the first call and kept for the rest of the run, so that
// previews stored earlier in the run stay valid when windows change screens. Main thread.
int presetPreviewScale();

// Tests only: makes presetPreviewScale return scale (0 restores the decided value).
void overridePresetPreviewScale(int scale);

} // namespace vesk
