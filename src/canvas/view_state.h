#pragma once

#include <QPoint>

namespace vesk {

// One saved view: what an inactive pane keeps and what the main window stores per
// document. The widget position lets a restore keep the canvas at its place on the
// window when docks have moved the widget since the capture.
struct ViewState {
    float zoom = 1.0f;
    double panX = 0.0;
    double panY = 0.0;
    float angle = 0.0f;
    bool mirrored = false;
    bool valid = false;
    QPoint widgetPosition;
    bool hasWidgetPosition = false;
};

} // namespace vesk
