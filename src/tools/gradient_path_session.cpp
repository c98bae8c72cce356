/*
 * Runs the interactive editing of a gradient that follows a path of nodes. press and move change
 * path_ and call requestPreview, which limits how often preparePreview runs; that rebuilds field_
 * from the nodes and marks the image stale, and previewImage renders it when asked.
 * editedLayerIndex_ separates the two kinds of session: below 0 a path drawn with the tool,
 * otherwise the path of an existing gradient fill layer. apply() commits and then calls end(),
 * which clears the shared state; end() alone discards the path.
 */
#include "tools/gradient_path_session.h"

#include <QTimer>

#include "core/parallel_for.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "tools/gradient_settings.h"
#include "tools/gradient_tool.h"
#include "tools/tool_host.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

double distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Differences up to 0.01 canvas units count as the same view, so rounding noise in the mapping
// does not cause a new render.
bool mappingMoved(QPointF a, QPointF b) {
    return std::abs(a.x() - b.x()) > 0.01 || std::abs(a.y() - b.y()) > 0.01;
}

// v == v is false only for NaN, which becomes 0: clamping would let it through, and converting it
// to an integer is undefined. Truncation makes 0.999 come out as 254.
uint8_t unitToByte(float v) {
    // Truncation, as the preview has always packed its bytes.
    const float c = v == v ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    return uint8_t(c * 255.0f);
}

} // namespace

GradientPathSession::GradientPathSession(ToolHost& host, GradientTool& tool) : host_(host), tool_(tool) {}

// Defined here because timer_ needs the complete QTimer type when it is destroyed.
GradientPathSession::~GradientPathSession() = default;

// At least 1 by 1, even without a document, so the field is not built for an empty canvas.
QSize GradientPathSession::canvasSize() const {
    const Document* doc = host_.document();
    if (!doc || !doc->layers)
        return QSize(1, 1);
    return QSize(std::max(doc->width(), 1), std::max(doc->height(), 1));
}

// Something else can keep a removed layer alive, so holding the pointer is not enough; a layer
// that is no longer in the stack counts as gone too.
std::shared_ptr<Layer> GradientPathSession::editedLayer() const {
    Document* doc = host_.document();
    std::shared_ptr<Layer> layer = editedLayer_.lock();
    if (!doc || !doc->layers || !layer || doc->layers->indexOf(layer.get()) < 0)
        return nullptr;
    return layer;
}

// Both nodes start on the same point and the second one is grabbed, so the moves that follow pull
// it out into a line. defining_ tells release() to check the length of that first drag.
void GradientPathSession::startToolPath(QPointF p) {
    const GradientPathNode node{float(p.x()), float(p.y()), 0};
    path_.nodes = {node, node};
    defining_ = true;
    draggedNode_ = 1;
    hoveredNode_ = -1;
    markerShown_ = false;
    requestPreview(true);
}

// The first press only opens a session and starts a path. Later presses are tested in a fixed
// order: Ctrl, Alt on a node, a node, the curve, empty canvas. Nodes lie on or near the curve, so
// testing the curve first would insert a node where the user meant to grab one.
void GradientPathSession::press(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!host_.document())
        return;
    if (!active_) {
        active_ = true;
        editedLayerIndex_ = -1;
        editedLayer_.reset();
        const Document* doc = host_.document();
        // With the quick mask on there is no start layer, and commitToolPath then commits without
        // switching layers.
        startLayer_ = doc && doc->layers && !doc->quickMaskActive ? doc->layers->activeLayer() : nullptr;
        sessionTimer_.start();
        // The shape settings are copied into the path once; later changes in the panel arrive
        // through refreshFromSettings.
        if (const GradientToolOptions* panel = host_.gradientToolOptions()) {
            const GradientSettings s = panel->gradientSettings();
            path_.wrap = s.pathWrap;
            path_.band = s.pathBand;
            path_.blend = s.pathBlend;
            path_.blur = s.pathBlur != 0;
        }
        startToolPath(p);
        return;
    }
    const QPointF v = host_.canvasToView(p);
    const int hit = hitNode(v);
    // Ctrl stops here even when no node is hit, so a missed Ctrl click neither inserts a node nor
    // starts the path anew.
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (hit >= 0)
            deleteNode(hit);
        return;
    }
    if (hit >= 0 && modifiers.testFlag(Qt::AltModifier)) {
        uint8_t& corner = path_.nodes[size_t(hit)].corner;
        corner = corner ? 0 : 1;
        requestPreview(true);
        host_.statusMessage(corner ? QStringLiteral("Corner node") : QStringLiteral("Smooth node"));
        host_.requestRepaint();
        return;
    }
    if (hit >= 0) {
        draggedNode_ = hit;
        host_.requestRepaint();
        return;
    }
    const CurveHit curve = hitCurve(v);
    if (curve.hit) {
        // insertAfter lies between 0 and the node count minus 2, so the new node lands between the
        // two end nodes. It is grabbed at once and follows the same drag.
        const int at = curve.insertAfter + 1;
        path_.nodes.insert(path_.nodes.begin() + at,
                           GradientPathNode{float(curve.canvasPoint.x()), float(curve.canvasPoint.y()), 0});
        draggedNode_ = at;
        hoveredNode_ = -1;
        markerShown_ = false;
        requestPreview(true);
        return;
    }
    if (editedLayerIndex_ >= 0)
        return; // a fill layer's path is only reshaped, never drawn anew
    startToolPath(p);
}

void GradientPathSession::move(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!active_)
        return;
    if (draggedNode_ >= 0 && draggedNode_ < int(path_.nodes.size())) {
        markerShown_ = false;
        QPointF to = p;
        if (modifiers.testFlag(Qt::ShiftModifier) && path_.nodes.size() >= 2) {
            // Shift turns the node around its neighbour, the previous node or, for node 0, the
            // next one. The angle snaps to steps of 45 degrees and the distance is kept: with the
            // neighbour at (0, 0), a pointer at (10, 1) puts the node at about (10.05, 0).
            const GradientPathNode& n = path_.nodes[size_t(draggedNode_ == 0 ? 1 : draggedNode_ - 1)];
            const QPointF anchor(n.x, n.y);
            const double length = distance(p, anchor);
            if (length > 0.0) {
                constexpr double step = std::numbers::pi / 4.0;
                const double angle =
                    std::round(std::atan2(p.y() - anchor.y(), p.x() - anchor.x()) / step) * step;
                to = anchor + QPointF(length * std::cos(angle), length * std::sin(angle));
            }
        }
        GradientPathNode& node = path_.nodes[size_t(draggedNode_)];
        node.x = float(to.x());
        node.y = float(to.y());
        requestPreview(true);
        return;
    }
    const QPointF v = host_.canvasToView(p);
    const int hovered = hitNode(v);
    bool shown = false;
    QPointF point = markerPoint_;
    // The insert marker is looked for only when no node is under the pointer, matching the order
    // in press().
    if (hovered < 0) {
        const CurveHit curve = hitCurve(v);
        shown = curve.hit;
        if (shown)
            point = curve.canvasPoint;
    }
    const bool moved = shown && (std::abs(point.x() - markerPoint_.x()) > 0.5 ||
                                 std::abs(point.y() - markerPoint_.y()) > 0.5);
    const bool changed = hovered != hoveredNode_ || shown != markerShown_ || moved;
    hoveredNode_ = hovered;
    markerShown_ = shown;
    if (shown)
        markerPoint_ = point;
    if (changed)
        host_.requestRepaint();
}

void GradientPathSession::release() {
    if (!active_)
        return;
    draggedNode_ = -1;
    // The waiting preview is done right below instead, so the timer has nothing left to do.
    if (timer_)
        timer_->stop();
    if (previewPending())
        preparePreview(); // the field must match the nodes before anything reads it
    if (defining_) {
        defining_ = false;
        bool tooShort = field_.segments.empty() || path_.nodes.size() < 2;
        if (!tooShort) {
            // Measured between the end nodes in view coordinates, so the shortest accepted drag
            // has the same length on screen at any zoom.
            const GradientPathNode& a = path_.nodes.front();
            const GradientPathNode& b = path_.nodes.back();
            tooShort = distance(host_.canvasToView(QPointF(a.x, a.y)),
                                host_.canvasToView(QPointF(b.x, b.y))) < kShortestDefiningDrag;
        }
        // Ends the whole session, also when an older path was being drawn anew: startToolPath has
        // already replaced its nodes.
        if (tooShort) {
            end();
            return;
        }
        host_.statusMessage(QStringLiteral("Gradient+: Enter applies, Esc cancels"));
    }
    host_.requestRepaint();
}

int GradientPathSession::hitNode(QPointF v) const {
    int best = -1;
    // Starting at the radius makes it the limit as well: a node farther away cannot win, and
    // without a hit the result stays -1.
    double bestDistance = kNodeHitRadius;
    for (int i = 0; i < int(path_.nodes.size()); ++i) {
        const GradientPathNode& n = path_.nodes[size_t(i)];
        const double d = distance(host_.canvasToView(QPointF(n.x, n.y)), v);
        if (d <= bestDistance) { // the later of equally near nodes is the one on top
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Treats the resampled curve as short straight pieces and keeps the nearest one within the radius.
// Distances are taken in view coordinates, so the reach does not depend on the zoom, while the
// point returned is in canvas coordinates.
GradientPathSession::CurveHit GradientPathSession::hitCurve(QPointF v) const {
    CurveHit out;
    const int nodeCount = int(path_.nodes.size());
    if (nodeCount < 2)
        return out;
    const std::vector<Point2D> points = path_.resample(1.0f);
    double best = kCurveHitRadius;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const QPointF a(points[i].x, points[i].y), b(points[i + 1].x, points[i + 1].y);
        const QPointF va = host_.canvasToView(a), vb = host_.canvasToView(b);
        const QPointF d = vb - va;
        const double lengthSquared = d.x() * d.x() + d.y() * d.y();
        // Two samples on the same view point give no direction, and the projection below would
        // divide by zero.
        if (lengthSquared <= 0.0)
            continue;
        // Position of the pointer's foot along the piece, held between its ends. On a piece from
        // (0, 0) to (10, 0), a pointer at (4, 3) gives 0.4 and a distance of 3, and one at (15, 0)
        // gives 1.
        const double t =
            std::clamp(((v.x() - va.x()) * d.x() + (v.y() - va.y()) * d.y()) / lengthSquared, 0.0, 1.0);
        const double dist = distance(v, va + t * d);
        if (dist > best)
            continue;
        best = dist;
        out.hit = true;
        // The fraction found in the view is used again on the canvas piece, which holds as long as
        // the view mapping keeps proportions along a line.
        out.canvasPoint = a + t * (b - a);
        int nearest = 0;
        double nearestDistance = -1.0;
        for (int k = 0; k < nodeCount; ++k) {
            const double dn = distance(a, QPointF(path_.nodes[size_t(k)].x, path_.nodes[size_t(k)].y));
            if (nearestDistance < 0.0 || dn < nearestDistance) {
                nearestDistance = dn;
                nearest = k;
            }
        }
        out.insertAfter = std::clamp(nearest, 0, nodeCount - 2);
    }
    return out;
}

void GradientPathSession::deleteNode(int index) {
    if (!active_ || index < 0 || index >= int(path_.nodes.size()))
        return;
    // Two nodes are the least that hitCurve and previewImage work with, so the node stays and only
    // a message appears.
    if (path_.nodes.size() <= 2) {
        host_.statusMessage(QStringLiteral("A path needs at least two nodes."));
        return;
    }
    path_.nodes.erase(path_.nodes.begin() + index);
    // The indices behind the erased node have shifted, so the remembered ones are dropped instead
    // of corrected.
    draggedNode_ = -1;
    hoveredNode_ = -1;
    markerShown_ = false;
    requestPreview(true);
}

bool GradientPathSession::beginFillLayerEdit(int layerIndex) {
    Document* doc = host_.document();
    if (!doc || !doc->layers || layerIndex < 0 || layerIndex >= doc->layers->count())
        return false;
    const LayerPtr layer = doc->layers->layerAt(layerIndex);
    if (!layer || !layer->isFillLayer() || layer->fill.kind != FillKind::Gradient)
        return false;
    // Closes a session that is still open. It has to come before the assignments below, because
    // end() clears the path, the layer and the index.
    end();
    // The preview takes its ramp from this copy; the commit starts from the layer's own fill
    // instead.
    fillCopy_ = layer->fill;
    editedLayerIndex_ = layerIndex;
    editedLayer_ = layer;
    path_ = layer->fill.path;
    // A layer without a usable path gets a rising diagonal to start from. On a canvas of 1000 by
    // 800 the nodes are (150, 600), (500, 400) and (850, 200).
    if (path_.nodes.size() < 2) {
        const float w = float(std::max(doc->width(), 1)), h = float(std::max(doc->height(), 1));
        path_ = GradientPath{};
        path_.nodes = {GradientPathNode{0.15f * w, 0.75f * h, 0}, GradientPathNode{0.5f * w, 0.5f * h, 0},
                       GradientPathNode{0.85f * w, 0.25f * h, 0}};
        path_.wrap = 0;
        path_.band = 0.0f;
        path_.blend = 12.0f;
        path_.blur = true;
    }
    // The preview stands in for the layer in the view only: its own visibility, which saves,
    // exports and copies read, is left alone.
    doc->layers->hiddenInView = layer.get();
    host_.invalidateCanvas(nullptr);
    active_ = true;
    defining_ = false;
    draggedNode_ = -1;
    hoveredNode_ = -1;
    markerShown_ = false;
    sessionTimer_.start();
    requestPreview(true);
    host_.gradientPathSessionChanged(true);
    host_.statusMessage(QStringLiteral("Editing the layer's path: Enter applies, Esc leaves it as it was"));
    return true;
}

// Brings the field up to date first, because tool paths are committed from field_ and not from the
// nodes. An empty field commits nothing, and the session ends in every case.
void GradientPathSession::apply() {
    if (!active_)
        return;
    if (timer_)
        timer_->stop();
    if (previewPending())
        preparePreview();
    if (!field_.segments.empty()) {
        if (editedLayerIndex_ < 0) {
            // The request goes out while the session still holds its path; end() below clears it.
            if (tool_.settings().pathAsFillLayer)
                host_.gradientPathFillLayerRequested();
            else
                commitToolPath();
        } else if (!recordFillLayerEdit()) {
            host_.statusMessage(QStringLiteral("That fill layer has gone - the path was not applied."));
        }
    }
    end();
}

void GradientPathSession::commitToolPath() {
    const int64_t elapsed = sessionTimer_.isValid() ? sessionTimer_.elapsed() : 0;
    Document* doc = host_.document();
    const std::shared_ptr<Layer> start = startLayer_.lock();
    if (!doc || !doc->layers || !start || doc->quickMaskActive) {
        tool_.commitPath(field_, elapsed);
        return;
    }
    // The path is painted into the layer it was started on, whichever layer the painter has
    // picked since; the tool paints the active layer, so that one is picked for the commit.
    const int32_t startIndex = doc->layers->indexOf(start.get());
    if (startIndex < 0) {
        host_.statusMessage(QStringLiteral("That layer has gone - the path was not applied."));
        return;
    }
    // activeIndex is swapped only for the duration of commitPath and then put back, so the
    // painter's own choice of layer stays.
    const int32_t active = doc->layers->activeIndex;
    doc->layers->activeIndex = startIndex;
    tool_.commitPath(field_, elapsed);
    doc->layers->activeIndex = active;
}

bool GradientPathSession::recordFillLayerEdit() {
    Document* doc = host_.document();
    const std::shared_ptr<Layer> layer = editedLayer();
    if (!doc || !layer || !layer->isFillLayer() || layer->fill.kind != FillKind::Gradient)
        return false;
    const FillData before = layer->fill;
    // Built on the layer's present fill with only the path fields replaced, so anything else that
    // changed in the fill during the session is kept.
    FillData after = before;
    after.usePath = true;
    after.path.nodes = path_.nodes;
    after.path.wrap = path_.wrap;
    after.path.band = path_.band;
    after.path.blend = path_.blend;
    after.path.blur = path_.blur;
    // Nothing was reshaped: that is a success, but it adds no history entry and does not mark the
    // document as modified.
    if (after == before)
        return true;
    layer->fill = after;
    layer->refreshFillContent();
    doc->history->pushFillEdit(layer, doc->layers->indexOf(layer.get()), "Edit Gradient Path", before, after);
    host_.invalidateCanvas(layer->pixels.get());
    doc->modified = true;
    host_.strokeCompleted();
    return true;
}

void GradientPathSession::end() {
    if (!active_)
        return;
    // Remembered now, because the index is reset before the host is told at the end.
    const bool wasFillLayer = editedLayerIndex_ >= 0;
    if (wasFillLayer) {
        Document* doc = host_.document();
        if (doc && doc->layers && doc->layers->hiddenInView == editedLayer_.lock().get())
            doc->layers->hiddenInView = nullptr;
        host_.invalidateCanvas(nullptr);
    }
    if (timer_)
        timer_->stop();
    rebuildField_ = false;
    dirty_ = false;
    // Makes the first preview of the next session appear without waiting for the interval.
    lastRenderValid_ = false;
    sessionTimer_.invalidate();
    editedLayerIndex_ = -1;
    editedLayer_.reset();
    startLayer_.reset();
    lastBuildMs_ = 0;
    active_ = false;
    defining_ = false;
    draggedNode_ = -1;
    hoveredNode_ = -1;
    markerShown_ = false;
    path_.nodes.clear();
    field_ = GradientPathField{};
    image_ = QImage();
    imageStale_ = true;
    // Told last, when the session already reads as inactive and empty, so a host that asks back
    // sees the final state.
    if (wasFillLayer)
        host_.gradientPathSessionChanged(false);
    host_.requestRepaint();
}

void GradientPathSession::refreshFromSettings() {
    // A fill layer's session takes nothing from the tool's settings; its values come from the
    // layer.
    if (!active_ || editedLayerIndex_ >= 0)
        return;
    const GradientSettings s = tool_.settings();
    if (!s.isPath) {
        end();
        return;
    }
    if (s.pathWrap == path_.wrap && s.pathBand == path_.band && s.pathBlend == path_.blend &&
        (s.pathBlur != 0) == path_.blur) {
        // The nodes and the shape are unchanged, so the field is kept and only the image is
        // coloured again.
        requestPreview(false); // the ramp or the opacity changed
        return;
    }
    path_.wrap = s.pathWrap;
    path_.band = s.pathBand;
    path_.blend = s.pathBlend;
    path_.blur = s.pathBlur != 0;
    requestPreview(true);
    requestPreview(false);
}

// Builds at once if enough time has passed since the last render, otherwise leaves the work to a
// single-shot timer. Calls in between are merged into that one build.
void GradientPathSession::requestPreview(bool rebuildField) {
    if (!active_)
        return;
    // Only ever set here: a later call with false must not cancel a rebuild that is still waiting.
    if (rebuildField)
        rebuildField_ = true;
    dirty_ = true;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        // The connection belongs to the timer, which the session owns, so the captured this is not
        // called after the session is gone.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { preparePreview(); });
    }
    const int64_t interval = std::max(lastBuildMs_, kPreviewMinIntervalMs);
    // Without a valid earlier render the full interval counts as passed. With an interval of 40 ms
    // and 15 ms gone, the timer is started for the remaining 25.
    const int64_t since = lastRenderValid_ ? host_.nowMs() - lastRenderMs_ : interval;
    if (since < interval) {
        // A running timer is not restarted; otherwise a steady drag would keep pushing the preview
        // back.
        if (!timer_->isActive())
            timer_->start(int(interval - since));
        host_.requestRepaint();
        return;
    }
    preparePreview();
}

// Does the costly part that depends on the path, the field, and leaves the image to previewImage,
// which knows the widget's size. The flags are cleared first, since this covers whatever was
// waiting.
void GradientPathSession::preparePreview() {
    dirty_ = false;
    buildStartMs_ = host_.nowMs();
    if (rebuildField_) {
        rebuildField_ = false;
        const QSize size = canvasSize();
        field_ = GradientPathField::build(path_, size.width(), size.height(), 1.0f);
    }
    lastBuildMs_ = int(std::clamp<int64_t>(host_.nowMs() - buildStartMs_, 0, 1 << 30));
    lastRenderMs_ = host_.nowMs();
    lastRenderValid_ = true;
    imageStale_ = true;
    host_.requestRepaint();
}

// A fill layer is shown with the ramp copied at the start and its present opacity, or 1 once the
// layer is gone. A tool path is shown with the current settings and the host's foreground and
// background colours.
BakedRamp GradientPathSession::previewRamp(float& opacity) const {
    if (editedLayerIndex_ >= 0) {
        const std::shared_ptr<Layer> layer = editedLayer();
        opacity = layer ? layer->opacity : 1.0f;
        return fillGradientRamp(fillCopy_).bake();
    }
    const GradientSettings s = tool_.settings();
    opacity = std::clamp(s.opacity, 0.0f, 1.0f);
    return s.resolveRamp(host_.foregroundColour(), host_.backgroundColour()).bake();
}

// Describes the view by the canvas position of its top-left corner and the vectors along its full
// width and height. That covers moving, zooming and turning, and buildPreviewImage finds each
// pixel from these three without asking the host again.
GradientPathSession::ViewMapping GradientPathSession::currentMapping(QSize widgetSize, qreal dpr) const {
    ViewMapping m;
    m.widgetSize = widgetSize;
    m.devicePixelRatio = dpr;
    const double w = widgetSize.width(), h = widgetSize.height();
    m.origin = host_.viewToCanvas(QPointF(0.0, 0.0));
    m.xAxis = host_.viewToCanvas(QPointF(w, 0.0)) - m.origin;
    m.yAxis = host_.viewToCanvas(QPointF(0.0, h)) - m.origin;
    return m;
}

const QImage& GradientPathSession::previewImage(QSize widgetSize, qreal dpr) {
    if (!active_ || !host_.document() || path_.nodes.size() < 2) {
        image_ = QImage();
        return image_;
    }
    const ViewMapping m = currentMapping(widgetSize, dpr);
    // Also catches a view that was panned or zoomed while the path stayed the same; the field is
    // in canvas coordinates and is used again.
    if (imageStale_ || image_.isNull() || m.widgetSize != imageMapping_.widgetSize ||
        m.devicePixelRatio != imageMapping_.devicePixelRatio ||
        mappingMoved(m.origin, imageMapping_.origin) || mappingMoved(m.xAxis, imageMapping_.xAxis) ||
        mappingMoved(m.yAxis, imageMapping_.yAxis))
        buildPreviewImage(m);
    return image_;
}

void GradientPathSession::buildPreviewImage(const ViewMapping& m) {
    const Document* doc = host_.document();
    if (!doc || !active_ || path_.nodes.size() < 2) {
        image_ = QImage();
        return;
    }
    const int deviceW = std::max(1, int(m.widgetSize.width() * m.devicePixelRatio));
    const int deviceH = std::max(1, int(m.widgetSize.height() * m.devicePixelRatio));
    // Limits the longer side to kPreviewMaxSide and shrinks both sides by the same factor. The cap
    // of 1 keeps small views from being enlarged.
    const double f = std::min(double(kPreviewMaxSide) / double(std::max(deviceW, deviceH)), 1.0);
    const int w = std::max(1, int(deviceW * f)), h = std::max(1, int(deviceH * f));
    QImage image(w, h, QImage::Format_ARGB32);
    float opacity = 1.0f;
    const BakedRamp ramp = previewRamp(opacity);
    const int32_t cw = doc->width(), ch = doc->height();
    const bool hasField = !field_.segments.empty();
    // One band per 48 rows, between 1 and 8, with the rows per band rounded up so that none is
    // left over. A height of 385 gives 8 bands of 49 rows, and the last one stops at 385 after 42.
    const int bands = std::clamp(h / 48, 1, 8);
    const int rowsPerBand = (h + bands - 1) / bands;
    // Each band writes only its own rows, and everything else the bands use is only read. image
    // has no second copy here, so scanLine does not detach while they run.
    parallel::forEachIndex(bands, 0, 1, [&](int64_t band) {
        const int j0 = int(band) * rowsPerBand, j1 = std::min(h, j0 + rowsPerBand);
        for (int j = j0; j < j1; ++j) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(j));
            const double fy = (j + 0.5) / h;
            for (int i = 0; i < w; ++i) {
                // Half a pixel is added so that each sample is taken at the pixel's centre.
                const double fx = (i + 0.5) / w;
                const QPointF c = m.origin + fx * m.xAxis + fy * m.yAxis;
                // Nothing is drawn outside the canvas or without a field; these pixels become
                // fully transparent.
                if (!hasField || c.x() < 0.0 || c.y() < 0.0 || c.x() >= cw || c.y() >= ch) {
                    row[i] = 0;
                    continue;
                }
                const GradientPathPosition p =
                    GradientTool::pathPositionAt(field_, float(c.x()), float(c.y()));
                Colour colour = ramp.at(p.t);
                if (ramp.dither)
                    colour.addDitherNoise(uint32_t(i), uint32_t(j));
                // The alpha is not multiplied into the colour, as Format_ARGB32 stores straight
                // alpha.
                const float alpha = colour.a * opacity * p.fade;
                row[i] = qRgba(unitToByte(colour.r), unitToByte(colour.g), unitToByte(colour.b),
                               unitToByte(alpha));
            }
        }
    });
    image.setDevicePixelRatio(m.devicePixelRatio / f);
    image_ = std::move(image);
    imageMapping_ = m;
    imageStale_ = false;
    lastBuildMs_ = int(std::clamp<int64_t>(host_.nowMs() - buildStartMs_, 0, 1 << 30));
    lastRenderMs_ = host_.nowMs();
    lastRenderValid_ = true;
}

} // namespace vesk
