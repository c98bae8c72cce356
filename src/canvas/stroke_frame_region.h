#pragma once

#include <QMatrix4x4>
#include <QRect>
#include <QSize>

#include <optional>

namespace vesk {

// Which part of the canvas widget a frame during a stroke draws again. The widget keeps its
// framebuffer between frames, so a frame whose view, size and painting are those of the frame
// before needs only the pixels the stroke changed since then and the places the brush cursor
// left and reached: everything else on screen is right already. Layer compositing on a
// software rasteriser costs by the pixel, which is what keeps a stroke's frames short there.
//
// Rectangles are in the widget's logical pixels, top-left origin; the region handed back is in
// device pixels with GL's bottom-left origin, ready for glScissor. GUI thread.
class StrokeFrameRegion {
public:
    // What a frame shows beside the pixels: when any of it differs from the frame before,
    // the frame is drawn whole.
    struct View {
        QMatrix4x4 matrix;
        QSize deviceSize;
        const void* document = nullptr;
        bool operator==(const View& o) const {
            return matrix == o.matrix && deviceSize == o.deviceSize && document == o.document;
        }
    };

    // The logical region to draw for a frame that may be partial (inside the pane; empty when
    // nothing moved), or none when it must be whole: no frame on screen to draw on, another
    // view, or a region that would cover most of the pane anyway. changed is where the
    // painting changed since the last frame (empty for nothing), cursor where the cursor is
    // drawn now.
    std::optional<QRect> region(const View& view, const QRect& pane, const QRect& changed,
                                const QRect& cursor) const;
    // After every drawn frame, whole or partial: the screen now shows this view with the
    // cursor there.
    void noteFrame(const View& view, const QRect& cursor);
    // The screen no longer holds a frame to draw on (a new context, a loading preview, a frame
    // that left work unfinished): the next frame is whole.
    void invalidate() { base_.reset(); }
    // Where the cursor was drawn in the frame on screen (empty when none is).
    QRect shownCursor() const { return base_ ? cursor_ : QRect(); }

    // The logical rectangle as device pixels with GL's origin, a pixel grown on every side.
    static QRect deviceRect(const QRect& logical, double dpr, int widgetHeight);

private:
    std::optional<View> base_;
    QRect cursor_;
};

} // namespace vesk
