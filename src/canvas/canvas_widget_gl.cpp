// The GL side of the canvas widget: initialisation, the unavailable path, resizing and
// the paint cycle. GUI thread; the widget's context is current in every function here
// except warmProxies, which makes it current itself.

#include "canvas/canvas_widget.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QPainter>
#include <QPolygonF>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "canvas/gl_context_info.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tile_pager.h"
#include "document/tiles/tiled_canvas.h"
#include "platform/gpu_adapters.h"
#include "platform/local_data_paths.h"
#include "platform/stroke_road.h"
#include "render/live_stroke.h"
#include "settings/app_settings.h"

namespace vesk {

namespace {

// Once per process, however many widgets fail.
bool unavailableMessageShown = false;

QString glString(QOpenGLFunctions_4_5_Core* f, GLenum name) {
    const GLubyte* s = f->glGetString(name);
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QStringLiteral("?");
}

} // namespace

void CanvasWidget::resetUnavailableMessageForTests() {
    unavailableMessageShown = false;
}

int CanvasWidget::frameCapDelay(int fpsCap, int64_t elapsedMs) {
    if (fpsCap <= 0)
        return -1;
    const int64_t period = 1000 / fpsCap;
    if (elapsedMs < period)
        return int(period - elapsedMs);
    return -1;
}

void CanvasWidget::initializeGL() {
    if (!initializeOpenGLFunctions()) {
        reportGlUnavailable();
        return;
    }
    const QString vendor = glString(this, GL_VENDOR);
    const QString rendererName = glString(this, GL_RENDERER);
    const QString version = glString(this, GL_VERSION);
    recordGlRendererInfo(vendor, rendererName, version);
    qInfo().noquote() << "GPU:" << vendor << "|" << rendererName << "|" << version;
    strokeRoadInfo() = gpu::describeStrokeRoad(gpu::chooseStrokeRoad(rendererName));
    qInfo().noquote() << "Strokes:" << strokeRoadInfo();

    for (ViewPane& p : panes) {
        if (p.renderer)
            p.renderer->initialise();
    }
    strokeRegion.invalidate(); // a new framebuffer holds nothing to draw on
    // The context is the widget's own for its whole life (a move to another window keeps it),
    // so this runs once; the guard keeps the selection overlay to one build all the same.
    if (!glReady) {
        initSelectionOverlay();
        antsClock.start();
        glReady = true;
    }
    frameClock.start();
    layoutPanes();
    updateViewTransform();
    glInitialised = true;
}

void CanvasWidget::reportGlUnavailable() {
    const GlContextInfo info = queryGlContextInfo(context());
    recordGlRendererInfo(info.vendor, info.renderer, info.version);
    qCritical().noquote() << "OpenGL 4.5 core unavailable - the canvas can't render!";
    qCritical().noquote() << "  reports :" << info.majorVersion << "." << info.minorVersion
                          << (info.coreProfile ? "core" : "(not core)");
    qCritical().noquote() << "  renderer:" << info.renderer;
    qCritical().noquote() << "  version :" << info.version;
    if (!unavailableMessageShown) {
        unavailableMessageShown = true;
        const QString text = openGlUnavailableMessage(info, logDirectory() + QStringLiteral("/vesk.log"));
        // From the event loop, after initializeGL has returned; the call keeps its own text.
        QTimer::singleShot(0, this, [text] {
            messageBoxHook()(QStringLiteral("Vesk Paint can't use this computer's GPU"), text);
        });
    }
    // glInitialised stays false: renderers stay uninitialised and paintGL draws nothing.
}

void CanvasWidget::resizeGL(int, int) {
    const QPoint p = positionInWindow();
    if (storedWindowPositionValid && storedWindowPosition != p) {
        // The widget moved on its window (a dock beside it changed size): keep every
        // canvas where it was on the window.
        const QPoint d = storedWindowPosition - p;
        view.panX += d.x();
        view.panY += d.y();
        for (int i = 0; i < int(panes.size()); ++i) {
            ViewPane& pane = panes[size_t(i)];
            if (i == activePane || !pane.savedView.valid)
                continue;
            pane.savedView.panX += d.x();
            pane.savedView.panY += d.y();
            if (pane.savedView.hasWidgetPosition)
                pane.savedView.widgetPosition = p;
        }
    }
    storedWindowPosition = p;
    storedWindowPositionValid = true;
    layoutPanes();
    updateViewTransform();
}

FrameSettings CanvasWidget::readFrameSettings(bool seamless) const {
    const AppSettings& settings = AppSettings::instance();
    FrameSettings f;
    f.workspaceBackground = settings.workspaceBackground();
    const QColor bg = settings.workspaceBackgroundColour();
    f.workspaceColour[0] = float(bg.redF());
    f.workspaceColour[1] = float(bg.greenF());
    f.workspaceColour[2] = float(bg.blueF());
    f.shadowEnabled = settings.canvasShadowEnabled() && !seamless;
    const QColor border = settings.canvasBorderColour();
    f.borderColour =
        Colour{float(border.redF()), float(border.greenF()), float(border.blueF()), float(border.alphaF())};
    f.borderEnabled = settings.canvasBorderEnabled() && !seamless;
    f.greyscaleProofMode = settings.greyscaleProofMode();
    f.filterMode = settings.canvasFilterMode();
    return f;
}

bool CanvasWidget::paintLoadingPreview() {
    LoadingPreview& lp = loadingPreview;
    if (!lp.oneShot || lp.pixmap.isNull() || !(lp.primary.width() > 0 && lp.primary.height() > 0))
        return false;
    lp.oneShot = false;
    strokeRegion.invalidate();
    layoutPanes();
    glDisable(GL_SCISSOR_TEST);
    const double r = devicePixelRatioF();
    glViewport(0, 0, int(width() * r), int(height() * r));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (currentRenderer) {
        // The preview may be the first frame this renderer draws: without the settings it
        // would show its built-in workspace instead of the user's.
        currentRenderer->setFrameSettings(readFrameSettings(currentDocument && currentDocument->seamless));
        const QRect d = paneDeviceRect(panes[size_t(activePane)].rect);
        currentRenderer->setPaneViewport(0, 0, panes.size() > 1, d);
        currentRenderer->drawWorkspaceBackground();
    }
    glDisable(GL_SCISSOR_TEST);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!lp.secondary.isEmpty() && lp.secondary != lp.primary)
        painter.drawPixmap(lp.secondary, lp.pixmap, QRectF(lp.pixmap.rect()));
    painter.drawPixmap(lp.primary, lp.pixmap, QRectF(lp.pixmap.rect()));
    return true;
}

void CanvasWidget::paintGL() {
    // 1. No OpenGL 4.5 context: nothing to draw with.
    if (!glInitialised)
        return;
    // 2. A document is opening: its thumbnail, once, and nothing else this frame.
    if (paintLoadingPreview()) {
        addFrameArea(rect());
        return;
    }
    // 3. Frame-rate cap: skip the frame and come back when the period is over; the
    // framebuffer keeps showing the previous image.
    const int delay = frameCapDelay(AppSettings::instance().fpsCap(), frameClock.elapsed());
    if (delay >= 0) {
        QTimer::singleShot(delay, this, [this] { update(); });
        return;
    }
    frameClock.restart();

    // 4. The inactive panes.
    bool needsAnotherFrame = false;
    layoutPanes();
    for (int i = 0; i < int(panes.size()); ++i) {
        if (i != activePane && renderPane(i))
            needsAnotherFrame = true;
    }

    CanvasDocument* doc = currentDocument.get();
    if (doc && currentRenderer) {
        PaneRenderer& r = *currentRenderer;
        const StrokeFrameRegion::View shown{viewMatrix, QSize(deviceWidth(), deviceHeight()), doc};
        const QRect cursor = cursorFootprint();
        partialFrame = strokeFrameRegion(shown, cursor);
        // Only what this frame draws is read back: the stroke's region on the kept framebuffer
        // (a pixel around it, as its scissor has), or all of a whole frame.
        addFrameArea(partialFrame ? partialFrame->adjusted(-1, -1, 1, 1) : rect());
        flushGpuDabs();                                                                     // 5.1
        copyLiveStroke();                                                                   // 5.2
        r.setPaintTargetMarker(stroking && doc->source ? doc->source->editTargetId() : -1); // 5.3
        r.setFrameSettings(readFrameSettings(doc->seamless));                               // 5.4
        if (partialFrame) // 5.5, or only what the stroke and the cursor changed
            r.setPaneViewport(0, 0, true,
                              partialFrame->isEmpty() ? QRect(0, 0, 0, 0)
                                                      : StrokeFrameRegion::deviceRect(
                                                            *partialFrame, devicePixelRatioF(), height()));
        else
            r.setPaneViewport(0, 0, panes.size() > 1, paneDeviceRect(activePaneRect()));
        renderTransformPreview(); // 5.6
        showLassoPaintPreview();
        const ViewCanvas c = viewCanvas();
        const Rect bounds = visibleCanvasBounds();
        const Rect visible = ViewTransform::clipToCanvas(bounds, c); // 5.7
        r.render(*doc, viewMatrix, deviceWidth(), deviceHeight(), visible, doc->shape, doc->paper,
                 defaultFramebufferObject()); // 5.8
        if (r.needsAnotherFrame())
            needsAnotherFrame = true;
        if (doc->seamless) { // 5.9: the eight neighbouring copies
            r.setRepeatPass(true);
            const float dim = std::min(doc->neighbourDimming, 1.0f);
            for (int j = -1; j <= 1; ++j) {
                for (int k = -1; k <= 1; ++k) {
                    if (k == 0 && j == 0)
                        continue;
                    Rect shifted = bounds;
                    shifted.x -= k * doc->width;
                    shifted.y -= j * doc->height;
                    const Rect rect = ViewTransform::clipToCanvas(shifted, c);
                    if (rect.isEmpty())
                        continue;
                    QMatrix4x4 m = viewMatrix;
                    m.translate(float(k * doc->width), float(j * doc->height), 0.0f);
                    r.render(*doc, m, deviceWidth(), deviceHeight(), rect, doc->shape, doc->paper,
                             defaultFramebufferObject());
                    if (dim > 0.0f)
                        r.dimCanvasArea(m, doc->shape, dim);
                }
            }
            r.setRepeatPass(false);
        }
        setFrameScissor();     // 5.10
        paintFloatingPixels(); // 5.11
        paintLiquifyPreview(); // 5.12
        paintMaskOverlays();
        paintStraightLineGuide();
        paintTextEditor(); // the selection under the caret
        paintTextCaret();
        glDisable(GL_SCISSOR_TEST);    // 5.13
        paintCursorPass();             // 5.14
        paintStabiliserStrings();      // 5.15
        paintHudColourPicker();        // 5.16
        paintSelectionShapes();        // 5.17
        paintGradientDecorations();    // 5.18
        paintCropAndTransformFrames(); // 5.19
        liquifyHud();
        if (filterPreviewMode != 0 && !filterPreviewImage.isNull())
            paintFilterPreview(); // 5.20
        paintPaneDividers();      // 5.21
        // 5.22: let the pager trim a few tiles that this frame did not touch.
        tileUseClock.fetch_add(1, std::memory_order_relaxed);
        TilePager::instance().enforceBudget(8);
        r.pruneTextures();
        // Work left unfinished may change the picture anywhere: the next frame is whole.
        if (needsAnotherFrame)
            strokeRegion.invalidate();
        else
            strokeRegion.noteFrame(shown, cursor);
        partialFrame.reset();
        if (needsAnotherFrame)
            update(); // 5.23
        else {
            warmIdleProxies(); // 5.24
            warmStrokeRoad();
        }
    } else {
        strokeRegion.invalidate();
        addFrameArea(rect());
        // 6. No document in the active pane: black. With several panes the clear stays
        // inside the active pane, so the other panes drawn above keep their documents.
        setPaneScissor(true);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        if (needsAnotherFrame)
            update();
    }
    emit frameRendered(); // 7.
}

bool CanvasWidget::partialFramesAllowed() const {
    // Only a brush stroke on one pane with nothing else on screen moving draws in part.
    return stroking && tool == ToolType::Brush && panes.size() == 1 && currentDocument &&
           !currentDocument->seamless && filterPreviewMode == 0 && !lineEngaged && !brushAdjustDrag &&
           !eyedropperHudOn() && cursorPassShown();
}

QRect CanvasWidget::viewRectOf(const Rect& changed) const {
    if (changed.width <= 0 || changed.height <= 0)
        return QRect();
    // Its corners through the view (a turned view's box holds the turned rectangle), grown by
    // what the texture filter's footprint can spread a changed pixel over.
    QPolygonF corners;
    for (const QPointF& c :
         {QPointF(changed.x, changed.y), QPointF(changed.right(), changed.y),
          QPointF(changed.x, changed.bottom()), QPointF(changed.right(), changed.bottom())})
        corners << canvasToView(c);
    return corners.boundingRect().toAlignedRect().adjusted(-3, -3, 3, 3);
}

std::optional<QRect> CanvasWidget::strokeFrameRegion(const StrokeFrameRegion::View& shown,
                                                     const QRect& cursor) {
    // Taken every frame, so that a whole frame leaves nothing owed to the next one.
    const Rect changed = brushEngine.takeFrameDirty();
    if (!partialFramesAllowed())
        return std::nullopt;
    return strokeRegion.region(shown, activePaneRect(), viewRectOf(changed), cursor);
}

void CanvasWidget::requestStrokeFrame() {
    if (!partialFramesAllowed()) {
        update();
        return;
    }
    const QRect r = (viewRectOf(brushEngine.frameDirty()) | cursorFootprint() | strokeRegion.shownCursor()) &
                    activePaneRect();
    if (!r.isEmpty())
        update(r);
}

QRect CanvasWidget::cursorFootprint() const {
    if (!cursorPassShown())
        return QRect();
    float r = 0.0f, R = 0.0f;
    cursorRadii(&r, &R);
    // The ring, a tip outline turned within its square, and the cross of the pointer modes.
    const float reach = std::max(r, R) * 1.5f + 12.0f;
    return QRectF(lastPointerX - reach, lastPointerY - reach, 2.0f * reach, 2.0f * reach).toAlignedRect();
}

void CanvasWidget::setFrameScissor() {
    if (!partialFrame) {
        setPaneScissor(true);
        return;
    }
    const QRect d = partialFrame->isEmpty()
                        ? QRect(0, 0, 0, 0)
                        : StrokeFrameRegion::deviceRect(*partialFrame, devicePixelRatioF(), height());
    glEnable(GL_SCISSOR_TEST);
    glScissor(d.x(), d.y(), d.width(), d.height());
}

void CanvasWidget::warmIdleProxies() {
    // Only when nothing else needs the frame: no dabs wait and no interaction runs.
    if (warmIndex >= preloadedDocuments.size() || !currentRenderer || !brushEngine.gpuQueue().empty() ||
        isInteractionActive())
        return;
    if (currentRenderer->proxyBytes() > currentRenderer->proxyBudgetBytes() / 4 * 3)
        return;
    while (warmIndex < preloadedDocuments.size() && !preloadedDocuments[warmIndex])
        ++warmIndex;
    if (warmIndex >= preloadedDocuments.size())
        return;
    if (currentRenderer->warmLayerStackProxies(*preloadedDocuments[warmIndex], 30))
        ++warmIndex;
    update(); // one document per frame
}

void CanvasWidget::warmStrokeRoad() {
    // After a frame that left nothing owed, so the shown window and the painting come first.
    if (strokeRoadWarmed || !currentRenderer || !currentDocument || stroking || isInteractionActive())
        return;
    CanvasDocument& doc = *currentDocument;
    const LayerStack* layers = doc.layers.get();
    if (!layers || layers->count() == 0)
        return;
    strokeRoadWarmed = true;
    // A software rasteriser generates a program's code at its first draw, not at its link:
    // the first stroke's frames would pay for it while the pointer runs ahead. The same draws
    // go into a pixel of their own, with a stroke buffer like the one a stroke paints into.
    TiledCanvas scratch(doc.width, doc.height, layers->tileSize, layers->tileFormat);
    const QRectF shown = visibleCanvasRect();
    const QPointF centre = shown.isValid() ? shown.center() : QPointF(doc.width / 2.0, doc.height / 2.0);
    scratch.setPixel(int32_t(std::clamp(centre.x(), 0.0, double(doc.width - 1))),
                     int32_t(std::clamp(centre.y(), 0.0, double(doc.height - 1))), Colour{0, 0, 0, 1});
    LiveStroke stroke;
    stroke.canvas = &scratch;
    stroke.targetLayer = std::clamp(int(layers->activeIndex), 0, layers->count() - 1);
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        PaneRenderer& r = *currentRenderer;
        r.warmStrokeCommitPasses();
        r.setLiveStroke(stroke);
        r.setPaneViewport(0, 0, true, QRect(0, 0, 1, 1));
        const ViewCanvas c = viewCanvas();
        const Rect visible = ViewTransform::clipToCanvas(visibleCanvasBounds(), c);
        r.render(doc, viewMatrix, deviceWidth(), deviceHeight(), visible, doc.shape, doc.paper, fbo);
        r.resetStrokeOverlay();
        glFinish(); // the scratch buffer goes with this function
    }
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &texture);
}

bool CanvasWidget::warmProxies(CanvasDocument* document, int budgetMs) {
    if (!currentRenderer)
        return false;
    if (!document || currentRenderer->layerStackProxiesReady(*document))
        return true;
    makeCurrent();
    const bool finished = currentRenderer->warmLayerStackProxies(*document, budgetMs);
    doneCurrent();
    return finished;
}

void CanvasWidget::discardPixmapCache() {
    loadingPreview.oneShot = false;
    loadingPreview.pixmap = QPixmap();
    loadingPreview.primary = QRectF();
    loadingPreview.secondary = QRectF();
}

} // namespace vesk
