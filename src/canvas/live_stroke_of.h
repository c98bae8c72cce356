#pragma once

#include "render/live_stroke.h"

namespace vesk {

class Document;

// The renderer's description of the document's buffered stroke in flight: its stroke
// buffer, the layer it lands in and every setting the commit will use (opacity, erase,
// alpha lock, mask, blend mode, wet edges, texture and second-tip passes), so the frame
// shows what the release will write. False, with `out` reset, when no buffered stroke
// runs or it paints the quick mask (which the canvas shows through its own overlay).
//
// The result borrows the document's buffer and second-tip trail: it is good until the
// stroke continues or ends. Main thread.
bool liveStrokeOf(const Document& document, LiveStroke& out);

} // namespace vesk
