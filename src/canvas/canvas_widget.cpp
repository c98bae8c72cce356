/*
 * Sets up the canvas widget, switches the painting it shows, divides it into panes and renders the
 * panes that are not active. The active pane's view lives in `view` and its renderer in
 * currentRenderer, while the other panes keep theirs in savedView and their own renderer. Layout
 * works in widget coordinates with y downward, and paneDeviceRect converts to GL device pixels
 * with y upward. The renderer factory and the message box hook are shared by all widgets, so a
 * replacement factory has to be set before the widget that should use it is constructed.
 */
#include "canvas/canvas_widget.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPainter>
#include <QSurfaceFormat>

#include <algorithm>
#include <cmath>

#include "canvas/gpu_pane_renderer.h"
#include "canvas/live_stroke_of.h"
#include "document/document.h"
#include "platform/key_state_tracker.h"
#include "render/liquify_gpu.h"
#include "settings/app_settings.h"

namespace vesk {

namespace {

// Held in a function-local static, so it is ready on first use whatever the order in which other
// statics are initialised.
CanvasWidget::RendererFactory& rendererFactoryStore() {
    static CanvasWidget::RendererFactory factory = GpuPaneRenderer::createFromSettings;
    return factory;
}

// Modal: the call returns after the user has closed the box.
void showCriticalBox(const QString& title, const QString& text) {
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

} // namespace

CanvasWidget::MessageBoxHook& CanvasWidget::messageBoxHook() {
    static MessageBoxHook hook = showCriticalBox;
    return hook;
}

// An empty factory restores the default. Renderers that already exist are not replaced.
void CanvasWidget::setRendererFactory(RendererFactory factory) {
    rendererFactoryStore() =
        factory ? std::move(factory) : RendererFactory(GpuPaneRenderer::createFromSettings);
}

// The result can be null, so a pane may lack a renderer and its users check for that.
std::unique_ptr<PaneRenderer> CanvasWidget::makePaneRenderer() {
    return rendererFactoryStore() ? rendererFactoryStore()() : nullptr;
}

void CanvasWidget::setMessageBoxHook(MessageBoxHook hook) {
    messageBoxHook() = hook ? std::move(hook) : MessageBoxHook(showCriticalBox);
}

CanvasWidget::CanvasWidget(QWidget* parent) : GlSurfaceWidget(parent, Qt::WindowFlags()) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_TabletTracking, true);
    tablet.loadWintab();
    // Whether Space is still down when the pointer comes back is asked of the key tracker.
    platform::KeyStateTracker::instance().install(QCoreApplication::instance());

    AppSettings& settings = AppSettings::instance();
    QSurfaceFormat format;
    format.setVersion(4, 5);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(settings.vsyncEnabled() ? 1 : 0);
    // The framebuffer keeps its content between paints: a frame skipped by the frame-rate
    // cap leaves the previous image on screen, and a stroke's frame draws only what changed.
    setFormat(format);

    // From here on there is at least one pane; later code indexes panes with activePane and calls
    // front() without checking.
    ViewPane first;
    if (rendererFactoryStore())
        first.renderer = rendererFactoryStore()();
    panes.push_back(std::move(first));
    activePane = 0;
    // A plain pointer to what the pane's unique_ptr owns. It stays valid when the vector moves its
    // panes, but not when that pane's renderer is replaced.
    currentRenderer = panes.front().renderer.get();

    // The getters clamp to the valid modes (0..6 and 0..2).
    setCursorMode(settings.cursorMode());
    // Both modes are set before the connections below exist, so a mode corrected by the mask is
    // stored without coming back through the signal.
    setLassoCursorMode(settings.lassoCursorMode());

    // The first pane's renderer follows the performance settings as they change; further
    // panes copy them when they open.
    auto applyPerformance = [this] {
        // The cast gives null for a missing renderer or one from another factory, and the settings
        // are then skipped.
        if (auto* gpu = dynamic_cast<GpuPaneRenderer*>(panes.front().renderer.get()))
            gpu->applyPerformanceSettings();
    };
    connect(&settings, &AppSettings::tilePagingSettingsChanged, this, applyPerformance);
    connect(&settings, &AppSettings::brushBatchingChanged, this, applyPerformance);
    // Sends the present modes through the setters again, so a mode that was just masked out moves
    // on to the next one allowed.
    connect(&settings, &AppSettings::cursorModeMaskChanged, this, [this] {
        setCursorMode(cursorMode);
        setLassoCursorMode(lassoCursorMode);
    });
    connect(&settings, &AppSettings::cursorModeChanged, this, [this](int mode) { setCursorMode(mode); });
    connect(&settings, &AppSettings::lassoCursorModeChanged, this,
            [this](int mode) { setLassoCursorMode(mode); });
    connect(&settings, &AppSettings::cloneSampleBackgroundChanged, this,
            [this](bool) { resampleCloneSourceForBackground(); });
}

CanvasWidget::~CanvasWidget() {
    // GL objects go while the context is current; the members (renderers included) are
    // destroyed afterwards in reverse order of declaration and find nothing left to free.
    makeCurrent();
    // Settled first, while the renderers still have their GL objects.
    settleLassoPaint();
    releaseOverlayGl();
    releaseLiquifyGl();
    for (ViewPane& p : panes) {
        if (p.renderer)
            p.renderer->releaseGlResources();
    }
    doneCurrent();
}

// ---------------------------------------------------------------------------------------------
// Cursor modes

void CanvasWidget::setCursorMode(int mode) {
    AppSettings& settings = AppSettings::instance();
    const int a = std::clamp(mode, 0, 6);
    const int mask = settings.cursorModeMask();
    int chosen = a;
    // Looks from the wanted mode upward, wrapping round, for one the mask allows: mode 5 with only
    // bits 0 and 1 set tries 5 and 6 and lands on 0. An empty mask leaves the wanted mode.
    for (int i = 0; i < 7; ++i) {
        const int m = (a + i) % 7;
        if (mask & (1 << m)) {
            chosen = m;
            break;
        }
    }
    cursorMode = chosen;
    // The comparison ends the round trip: the call that the signal causes finds the setting
    // already equal and does not store it again.
    if (settings.cursorMode() != chosen)
        settings.setCursorMode(chosen); // emits cursorModeChanged, which comes back here unchanged
    update();
}

void CanvasWidget::setLassoCursorMode(int mode) {
    AppSettings& settings = AppSettings::instance();
    const int a = std::clamp(mode, 0, 2);
    const int mask = settings.lassoCursorModeMask();
    int chosen = a;
    // The same search over three modes: mode 2 with only bit 1 set tries 2 and 0, then takes 1.
    for (int i = 0; i < 3; ++i) {
        const int m = (a + i) % 3;
        if (mask & (1 << m)) {
            chosen = m;
            break;
        }
    }
    lassoCursorMode = chosen;
    if (settings.lassoCursorMode() != chosen)
        settings.setLassoCursorMode(chosen);
    update();
}

// ---------------------------------------------------------------------------------------------
// Current document and panes

void CanvasWidget::setDocument(std::shared_ptr<CanvasDocument> document) {
    // Every open edit (a transform's or liquify's lifted pixels, a type edit, a pending lasso
    // paint shape, floating pixels, a path session) is applied to the painting shown until
    // now, before another one is shown; an outline still being drawn is dropped.
    finishPaneEdits();
    // Showing the same view again keeps the lasso paint state.
    if (document != currentDocument)
        resetLassoPaint();
    currentDocument = std::move(document);
    // The pane holds the view too, because renderPane draws from the pane and not from
    // currentDocument. Both become null together.
    panes[size_t(activePane)].document = currentDocument;
    if (currentDocument) {
        if (currentRenderer) {
            // Invalidation deletes textures at once, so it needs the context.
            if (glInitialised)
                makeCurrent();
            currentRenderer->invalidateAll();
            if (glInitialised)
                doneCurrent();
        }
        resetToolStateForDocument();
        view.angle = 0.0f;
        if (view.mirrored) {
            view.mirrored = false;
            emit mirrorChanged(false);
        }
        const LimitedMode& limits = currentDocument->limitedMode();
        // Zoom and pan are left alone when the painting's limits block either one or its time is
        // up; angle and mirroring have been reset by then in any case.
        if (!(limits.blockZoom || limits.blockPan || limits.isTimeUp())) {
            const QRect pane = activePaneRect();
            view.zoom = 1.0f;
            // Centres the painting at zoom 1 in widget coordinates: a pane 400 wide starting at
            // 400 and a painting 600 wide give 400 + 200 - 300 = 300.
            view.panX = pane.left() + pane.width() * 0.5 - currentDocument->width * 0.5;
            view.panY = pane.top() + pane.height() * 0.5 - currentDocument->height * 0.5;
            standInView = true;
            standInZoom = view.zoom;
            updateViewTransform();
            emit viewChanged();
        }
    }
    syncQuickMaskState();
    // Needed for a null document and for limits that kept the view, where the call above did not
    // run.
    updateViewTransform();
    // The crop frame belongs to the painting on screen: a new one starts from its canvas.
    if (tool == ToolType::Crop)
        resetCropFrame();
    update();
}

QRect CanvasWidget::activePaneRect() const {
    // A pane has no valid rectangle before the first layout; the whole widget stands in for it.
    const QRect r = panes[size_t(activePane)].rect;
    return r.isValid() ? r : QRect(0, 0, width(), height());
}

void CanvasWidget::layoutPanes() {
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0 || panes.empty())
        return;
    const bool sideBySide = splitOrientation == 1;
    const int total = sideBySide ? w : h;
    double sum = 0.0;
    // The floor of 0.05 keeps a pane with a zero or negative weight visible. The same floor is
    // used for the size below, so the shares add up.
    for (const ViewPane& p : panes)
        sum += std::max(p.weight, 0.05f);
    if (sum <= 0.0)
        sum = 1.0;
    bool activeMoved = false;
    int s = 0;
    for (size_t i = 0; i < panes.size(); ++i) {
        ViewPane& p = panes[i];
        // The last pane takes what is left, so rounding leaves no gap: two equal weights over 801
        // pixels give 401 and 400.
        int size =
            i + 1 == panes.size() ? total - s : int(std::lround(std::max(p.weight, 0.05f) * total / sum));
        size = std::max(size, 1);
        const QRect old = p.rect;
        // QRect's two-point form includes both corners, hence the -1 on the far sides.
        p.rect = sideBySide ? QRect(QPoint(s, 0), QPoint(s + size - 1, h - 1))
                            : QRect(QPoint(0, s), QPoint(w - 1, s + size - 1));
        // Pan is measured from the widget's corner, so a pane that moves must carry its pan along
        // or the painting would slide inside it. On the first layout there is no old position and
        // nothing is shifted.
        if (old.isValid() && old.topLeft() != p.rect.topLeft()) {
            const QPoint d = p.rect.topLeft() - old.topLeft();
            if (int(i) == activePane) {
                view.panX += d.x();
                view.panY += d.y();
                activeMoved = true;
            } else if (p.savedView.valid) {
                p.savedView.panX += d.x();
                p.savedView.panY += d.y();
            }
        }
        s += size;
    }
    if (activeMoved)
        updateViewTransform();
}

// Converts to device pixels counted from the bottom, as GL does. Edges round outward, so
// fractional ratios leave no uncovered seam. In a widget 100 high at ratio 2, a top pane 40 high
// becomes rows 120 to 199.
QRect CanvasWidget::paneDeviceRect(const QRect& rect) const {
    const double r = devicePixelRatioF();
    const int hd = int(std::lround(height() * r));
    const int x0 = int(std::floor(rect.left() * r));
    const int x1 = int(std::ceil((rect.right() + 1) * r)) - 1;
    const int y0 = hd - int(std::ceil((rect.bottom() + 1) * r));
    const int y1 = hd - int(std::floor(rect.top() * r)) - 1;
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Needs the GL context current. A single pane fills the widget, so clipping is then switched off
// even when asked for.
void CanvasWidget::setPaneScissor(bool on) {
    if (on && panes.size() > 1) {
        const QRect d = paneDeviceRect(panes[size_t(activePane)].rect);
        glEnable(GL_SCISSOR_TEST);
        glScissor(d.x(), d.y(), d.width(), d.height());
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

Rect CanvasWidget::paneVisibleBounds(const ViewPane& pane, const QMatrix4x4& matrix) const {
    if (!pane.document)
        return Rect{};
    const int w = pane.document->width;
    const int h = pane.document->height;
    bool invertible = false;
    const QMatrix4x4 inverse = matrix.inverted(&invertible);
    // A matrix without an inverse cannot tell what is visible, so the whole canvas counts.
    if (!invertible)
        return Rect{0, 0, w, h};
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    // All four corners are mapped, because in a rotated view any of them can be the extreme one.
    for (const QPointF ndc : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)}) {
        const QVector3D p = inverse.map(QVector3D(float(ndc.x()), float(ndc.y()), 0.0f));
        minX = std::min(minX, double(p.x()));
        maxX = std::max(maxX, double(p.x()));
        minY = std::min(minY, double(p.y()));
        maxY = std::max(maxY, double(p.y()));
    }
    // Two spare pixels on each side, then cut to the canvas: a left edge at 10.4 becomes 8.
    const double x0 = std::max(std::floor(minX) - 2.0, 0.0);
    const double x1 = std::min(std::ceil(maxX) + 2.0, double(w));
    const double y0 = std::max(std::floor(minY) - 2.0, 0.0);
    const double y1 = std::min(std::ceil(maxY) + 2.0, double(h));
    // With the canvas wholly outside the pane this returns an empty rectangle instead of a
    // negative size.
    if (!(x0 < x1 && y0 < y1))
        return Rect{};
    return Rect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

// Draws a pane from its savedView, so it suits panes other than the active one. Returns true when
// the renderer wants another frame; a pane without document, renderer or area returns false.
bool CanvasWidget::renderPane(int index) {
    if (index < 0 || index >= int(panes.size()))
        return false;
    ViewPane& p = panes[size_t(index)];
    if (!p.document || !p.renderer || p.rect.isEmpty())
        return false;
    FrameSettings settings = readFrameSettings(p.document->seamless);
    settings.setsShadow = false;
    p.renderer->setFrameSettings(settings);
    // The live stroke goes to currentRenderer through copyLiveStroke, so this pane's overlay is
    // cleared.
    p.renderer->resetStrokeOverlay();
    // The matrix covers just the pane's own box, so the pane's corner is taken off the pan: pan
    // 450 in a pane starting at 400 becomes 50.
    const QMatrix4x4 m = buildViewMatrix(p.rect.width(), p.rect.height(), p.savedView.panX - p.rect.left(),
                                         p.savedView.panY - p.rect.top(), p.savedView.zoom, p.savedView.angle,
                                         p.savedView.mirrored, p.document.get());
    const QRect d = paneDeviceRect(p.rect);
    p.renderer->setPaneViewport(d.x(), d.y(), true, d);
    p.renderer->render(*p.document, m, d.width(), d.height(), paneVisibleBounds(p, m), p.document->shape,
                       p.document->paper, defaultFramebufferObject());
    return p.renderer->needsAnotherFrame();
}

void CanvasWidget::paintPaneDividers() {
    if (panes.size() < 2)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(28, 28, 28), 1));
    painter.setBrush(QColor(58, 58, 58));
    for (size_t j = 0; j + 1 < panes.size(); ++j) {
        const QRect& r = panes[j].rect;
        if (splitOrientation == 1)
            painter.drawRect(QRect(QPoint(r.right() - 1, 0), QPoint(r.right() + 1, height() - 1)));
        else
            painter.drawRect(QRect(QPoint(0, r.bottom() - 1), QPoint(width() - 1, r.bottom() + 1)));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(96, 148, 214, 170), 1));
    const QRect& a = panes[size_t(activePane)].rect;
    // drawRect's outline reaches one pixel past the rectangle's size, so the corner is pulled in
    // to keep the frame inside the pane.
    painter.drawRect(QRect(a.topLeft(), QPoint(a.right() - 1, a.bottom() - 1)));
}

// ---------------------------------------------------------------------------------------------
// Steps owned by subsystems that are built elsewhere. Each lands with its own code; until
// then the frame goes on without it.

void CanvasWidget::copyLiveStroke() {
    if (!currentRenderer)
        return;
    const Document* document = currentDocument ? currentDocument->source.get() : nullptr;
    LiveStroke stroke;
    // Either sets or clears the overlay on each call, so a finished stroke does not linger. A view
    // without a source has no live stroke.
    if (document && liveStrokeOf(*document, stroke))
        currentRenderer->setLiveStroke(stroke);
    else
        currentRenderer->resetStrokeOverlay();
}

void CanvasWidget::paintStabiliserStrings() {}

} // namespace vesk
