#pragma once

// Helpers for tests that paint whole strokes into a document: a recorded pen stroke as a
// fixture, the exact tile state of a canvas, and a runner that paints a stroke committed or
// cancelled.

#include "brush/brush_engine.h"
#include "brush/tablet_input.h"
#include "document/document.h"
#include "document/history/document_undo.h"
#include "document/tiles/tiled_canvas.h"
#include "document/history/undo_controller.h"
#include "support/one_document_window.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vesk::test {

// 50 pen samples as a tablet reports them while a stroke is drawn left to right across a
// 200 x 160 canvas: a gentle S curve, pressure rising from 0.2 to 1 and falling back, a
// little tilt, 5 ms apart. Coordinates are already canvas pixels.
inline std::vector<TabletInput> recordedPenStroke(float x0 = 20.0f, float y0 = 80.0f, float length = 160.0f) {
    std::vector<TabletInput> samples;
    const int n = 50;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        TabletInput s;
        s.x = x0 + length * t;
        s.y = y0 + 24.0f * std::sin(t * 6.2831853f);
        s.pressure = 0.2f + 0.8f * std::sin(t * 3.14159265f);
        s.tiltX = 10.0f - 20.0f * t;
        s.tiltY = 5.0f;
        s.timestamp = 1000 + int64_t(i) * 5;
        s.buttons = 1;
        s.isPen = true;
        samples.push_back(s);
    }
    return samples;
}

inline TabletInput sampleAt(float x, float y, float pressure = 1.0f) {
    TabletInput s;
    s.x = x;
    s.y = y;
    s.pressure = pressure;
    return s;
}

// Every tile of a canvas with its bytes, zero tiles included: equal maps mean the same
// tiles exist and hold the same bytes.
using ExactTiles = std::map<std::pair<int32_t, int32_t>, std::vector<uint8_t>>;

inline ExactTiles exactTiles(const TiledCanvas& canvas) {
    ExactTiles out;
    for (const auto& [key, tile] : canvas.tiles()) {
        const uint8_t* p = tile->pixelsForRead();
        out[{key.tx, key.ty}] = std::vector<uint8_t>(p, p + tile->byteSize());
    }
    return out;
}

// Paints the samples as one stroke, as the canvas widget does, and either lands it (commit,
// end) or abandons it.
inline void paintStroke(Document& doc, BrushEngine& engine, const std::vector<TabletInput>& samples,
                        bool commit = true, float zoom = 1.0f) {
    if (samples.empty())
        return;
    doc.beginStroke(engine, samples.front());
    for (size_t i = 1; i < samples.size(); ++i)
        doc.continueStroke(engine, samples[i], zoom);
    if (commit) {
        doc.commitStrokeBuffer();
        doc.endStroke(engine);
    } else {
        doc.cancelStroke(engine);
    }
}

} // namespace vesk::test
