#pragma once

namespace vesk {

// A saved view of the canvas (20 bytes in the document file, in this order). The canvas
// widget keeps its own copy of the five and the main window copies them in and out, so the
// bookmarks travel with the painting.
struct ViewBookmark {
    float panX = 0.5f; // pan over the zoomed canvas width and height
    float panY = 0.5f;
    float zoom = 1.0f;
    float rotation = 0.0f; // degrees
    bool mirrored = false;
    bool set = false; // holds a view
    bool operator==(const ViewBookmark&) const = default;
};

} // namespace vesk
