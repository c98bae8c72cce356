#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <Qt>

#include <cstdint>
#include <memory>

#include "document/layers/fill_data.h"
#include "document/tiles/gradient_path_field.h"
#include "document/tiles/gradient_ramp.h"

class QTimer;

namespace vesk {

class GradientTool;
class Layer;
class ToolHost;

// A path session of the gradient tool: the user shapes a path of nodes over the canvas,
// sees the ramp run along it in a preview, and applies it with Enter, either painted by the
// tool, as a new gradient fill layer, or written back into the fill layer whose path is being
// edited. Points arrive in canvas pixels; the hit tolerances are measured in the view.
//
// Main thread only. The preview image's row bands run on the parallel helper and read the
// field, which nothing changes while they run.
class GradientPathSession {
public:
    // Tolerances in view pixels.
    static constexpr double kNodeHitRadius = 11.0;
    static constexpr double kCurveHitRadius = 25.0;
    static constexpr double kShortestDefiningDrag = 5.0;
    // The preview image's longer side at most, and the shortest gap between two builds.
    static constexpr int kPreviewMaxSide = 1400;
    static constexpr int kPreviewMinIntervalMs = 30;

    GradientPathSession(ToolHost& host, GradientTool& tool);
    ~GradientPathSession();
    GradientPathSession(const GradientPathSession&) = delete;
    GradientPathSession& operator=(const GradientPathSession&) = delete;

    bool active() const { return active_; }
    bool editsFillLayer() const { return active_ && editedLayerIndex_ >= 0; }
    int editedLayerIndex() const { return editedLayerIndex_; }
    const GradientPath& path() const { return path_; }
    const GradientPathField& field() const { return field_; }
    int draggedNode() const { return draggedNode_; }
    int hoveredNode() const { return hoveredNode_; }
    bool markerShown() const { return markerShown_; }
    QPointF markerPoint() const { return markerPoint_; }
    bool defining() const { return defining_; }

    // The pointer, in canvas pixels, with the modifiers of its event.
    void press(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    void move(QPointF canvasPoint, Qt::KeyboardModifiers modifiers);
    void release();

    // The nearest node within kNodeHitRadius of a view point, the later of equally near
    // ones; -1 for none.
    int hitNode(QPointF viewPoint) const;
    struct CurveHit {
        bool hit = false;
        QPointF canvasPoint;
        int insertAfter = -1; // the node index a node inserted there follows
    };
    // The nearest piece of the drawn curve within kCurveHitRadius of a view point.
    CurveHit hitCurve(QPointF viewPoint) const;
    // Removes a node; refused, with a message, for one of the last two.
    void deleteNode(int index);

    // Starts a session on the path of the gradient fill layer at index; false for any other
    // layer. The layer is left out of the view meanwhile.
    bool beginFillLayerEdit(int layerIndex);
    // Enter: applies what the session made, then ends it.
    void apply();
    // Writes the path into the edited fill layer with one "Edit Gradient Path" step when it
    // changed anything; false when that layer is gone or is no gradient fill layer.
    bool recordFillLayerEdit();
    // Ends the session, applying nothing; the path's wrap, band, smooth and blur stay.
    void end();
    // The tool options changed: the path takes their wrap, band, smooth and blur.
    void refreshFromSettings();

    // Preview scheduling: at most one build per max(last build, kPreviewMinIntervalMs) ms, the
    // requests in between merged into one shot of the timer.
    void requestPreview(bool rebuildField);
    void preparePreview();
    bool previewPending() const { return dirty_ || rebuildField_; }
    const QTimer* previewTimer() const { return timer_.get(); }
    int lastBuildMs() const { return lastBuildMs_; }

    // The preview for a widget of this logical size and pixel ratio, rebuilt when stale or
    // when the view moved; null without a path.
    const QImage& previewImage(QSize widgetSize, qreal devicePixelRatio);
    // The ramp and opacity the preview shows: the edited fill layer's, or the tool's.
    BakedRamp previewRamp(float& opacity) const;

private:
    struct ViewMapping {
        QPointF origin, xAxis, yAxis;
        QSize widgetSize;
        qreal devicePixelRatio = 1.0;
    };
    ViewMapping currentMapping(QSize widgetSize, qreal devicePixelRatio) const;
    void buildPreviewImage(const ViewMapping& mapping);
    void startToolPath(QPointF canvasPoint);
    // Enter on a path of the tool's own: painted into the layer the path was started on.
    void commitToolPath();
    QSize canvasSize() const;
    std::shared_ptr<Layer> editedLayer() const;

    ToolHost& host_;
    GradientTool& tool_;

    bool active_ = false;
    GradientPath path_;
    int editedLayerIndex_ = -1;
    std::weak_ptr<Layer> editedLayer_; // the layer itself, so a reordered stack still finds it
    std::weak_ptr<Layer> startLayer_;  // the active layer when the tool's own path was started
    FillData fillCopy_;
    GradientPathField field_;
    int draggedNode_ = -1;
    int hoveredNode_ = -1;
    bool markerShown_ = false;
    QPointF markerPoint_;
    bool defining_ = false;
    QElapsedTimer sessionTimer_;

    QImage image_;
    bool imageStale_ = true;
    ViewMapping imageMapping_;
    std::unique_ptr<QTimer> timer_;
    bool rebuildField_ = false;
    bool dirty_ = false;
    bool lastRenderValid_ = false;
    int64_t lastRenderMs_ = 0;
    int64_t buildStartMs_ = 0;
    int lastBuildMs_ = 0;
};

} // namespace vesk
