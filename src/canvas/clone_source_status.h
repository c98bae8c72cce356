#pragma once

#include <QString>

namespace vesk {

class CanvasWidget;

// The clone source panel's status line for the canvas's clone state: the frozen sample's size
// and place with the source point, a source point still waiting for its sample, or how to set
// one. Reads the canvas only; a null canvas has no clone source.
QString cloneSourceStatusText(const CanvasWidget* canvas);

} // namespace vesk
