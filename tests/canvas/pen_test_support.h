#pragma once

#include <QStringList>

#include <memory>

#include "canvas/canvas_document.h"
#include "canvas/pane_renderer.h"

namespace vesk::test {

// A pane renderer that draws nothing: the pen tests watch the document, not the frame.
class NullPaneRenderer : public PaneRenderer {
public:
    void initialise() override { initialised_ = true; }
    void releaseGlResources() override { initialised_ = false; }
    bool isInitialised() const override { return initialised_; }
    void setFrameSettings(const FrameSettings&) override {}
    void setPaneViewport(int, int, bool, const QRect&) override {}
    void render(const CanvasDocument&, const QMatrix4x4&, int, int, const Rect&, CanvasShape, const Colour&,
                unsigned) override {}

private:
    bool initialised_ = false;
};

// A small document of one transparent layer "Layer 1".
std::shared_ptr<CanvasDocument> makePaintDocument(int width, int height);
// Pixels of the active layer with alpha above zero.
int paintedPixels(const CanvasDocument& doc);

// Collects the debug lines written while it lives.
class DebugLines {
public:
    DebugLines();
    ~DebugLines();
    QStringList lines;
    QStringList withPrefix(const QString& prefix) const;

private:
    DebugLines* outer_;
};

} // namespace vesk::test
