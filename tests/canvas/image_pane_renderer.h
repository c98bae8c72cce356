#pragma once

#include <QImage>
#include <QOpenGLFunctions_4_5_Core>
#include <QStringList>

#include <map>

#include "canvas/canvas_document.h"
#include "canvas/pane_renderer.h"

namespace vesk::test {

// A pane renderer for the canvas widget's tests: draws each document as one texture
// through the view matrix (nearest sampling) over the plain workspace colour, and
// writes every call into a trace shared by all instances.
class ImagePaneRenderer : public PaneRenderer, protected QOpenGLFunctions_4_5_Core {
public:
    static QStringList& trace();
    // The pixels shown for a document (keyed by address; the test keeps both alive).
    static std::map<const CanvasDocument*, QImage>& images();
    static int liveCount;

    ImagePaneRenderer();
    ~ImagePaneRenderer() override;

    void initialise() override;
    void releaseGlResources() override;
    bool isInitialised() const override { return initialised_; }
    void setFrameSettings(const FrameSettings& settings) override;
    void setPaneViewport(int originX, int originY, bool scissorOn, const QRect& scissor) override;
    void resetStrokeOverlay() override { trace() << QStringLiteral("resetStrokeOverlay"); }
    void setLiveStroke(const LiveStroke& stroke) override {
        trace() << QStringLiteral("liveStroke target=%1 opacity=%2 buffer=%3")
                       .arg(stroke.targetLayer)
                       .arg(double(stroke.opacity))
                       .arg(stroke.canvas != nullptr);
    }
    void setRepeatPass(bool on) override {
        repeat_ = on;
        trace() << QStringLiteral("repeat %1").arg(on);
    }
    void render(const CanvasDocument& document, const QMatrix4x4& viewProjection, int viewportWidth,
                int viewportHeight, const Rect& visibleRect, CanvasShape shape, const Colour& paper,
                unsigned targetFramebuffer) override;
    void dimCanvasArea(const QMatrix4x4&, CanvasShape, float opacity) override {
        trace() << QStringLiteral("dim %1").arg(opacity);
    }
    void pruneTextures() override { trace() << QStringLiteral("prune"); }
    void invalidateAll() override { trace() << QStringLiteral("invalidateAll"); }

    FrameSettings lastSettings;
    Rect lastVisible;

private:
    bool initialised_ = false;
    bool repeat_ = false;
    GLuint program_ = 0;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint texture_ = 0;
    GLint mvpLoc_ = -1;
    GLint sizeLoc_ = -1;
    int originX_ = 0;
    int originY_ = 0;
};

} // namespace vesk::test
