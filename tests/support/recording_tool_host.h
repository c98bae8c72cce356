/*
 * Answers a tool's queries from public fields the test sets, and keeps its notifications as
 * counters or as lists in call order. The getters read those fields at the moment of the call, so
 * a change made between two tool calls takes effect on the next one. No method here resets a
 * record, so a test that goes on using one host compares with earlier counts or clears them
 * itself.
 */
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "settings/app_settings.h"
#include "tools/tool_host.h"

namespace vesk::test {

// A tool host without a widget: a painting set by the test, a view given as zoom, angle and
// mirror about the canvas origin, modifiers set by hand, and every call the tool makes
// recorded so a test can check what was invalidated, repainted and said. Settings live in
// the test's own AppSettings (make a ScopedSettingsStore first).
class RecordingToolHost : public ToolHost {
public:
    // Not owned. document() returns null until the test sets this, which is how a tool is tried
    // with nothing open.
    Document* doc = nullptr;
    float zoomFactor = 1.0f;
    float angle = 0.0f;
    bool mirrored = false;
    // In view units: it is added after zoom and rotation, so it does not grow with the zoom.
    QPointF pan{0.0, 0.0};
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    // What nowMs() returns. It stands still until the test moves it, so timing does not depend on
    // the machine's speed.
    int64_t clock = 0;

    // Addresses in call order, repeats included. They are only stored, never dereferenced here.
    std::vector<const void*> invalidated;
    int repaints = 0;
    QStringList messages;
    int selectionChanges = 0;
    int maskChanges = 0;
    // Gradient tool.
    Colour foreground{0.0f, 0.0f, 0.0f, 1.0f};
    Colour background{1.0f, 1.0f, 1.0f, 1.0f};
    const GradientToolOptions* gradientOptions = nullptr;
    int strokesCompleted = 0;
    std::vector<bool> pathSessionChanges;
    int fillLayerRequests = 0;

    Document* document() override { return doc; }
    float zoom() const override { return zoomFactor; }
    float viewAngle() const override { return angle; }
    bool viewMirrored() const override { return mirrored; }
    // QTransform puts each new step in front of the earlier ones, so a point is scaled and
    // mirrored first, then rotated, then panned. With zoom 2, mirrored, angle 0 and pan (100, 0),
    // canvas point (10, 5) becomes (-20, 10) and then (80, 10).
    QTransform viewMapping() const {
        QTransform t;
        t.translate(pan.x(), pan.y());
        t.rotate(angle);
        t.scale(mirrored ? -zoomFactor : zoomFactor, zoomFactor);
        return t;
    }
    QPointF canvasToView(QPointF p) const override { return viewMapping().map(p); }
    // Needs a zoom other than zero: QTransform::inverted() gives the identity for a singular
    // matrix, and the point would come back unmapped.
    QPointF viewToCanvas(QPointF p) const override { return viewMapping().inverted().map(p); }
    Qt::KeyboardModifiers modifiers() const override { return mods; }
    void invalidateCanvas(const void* canvas) override { invalidated.push_back(canvas); }
    void requestRepaint() override { ++repaints; }
    void statusMessage(const QString& text) override { messages << text; }
    void selectionChanged() override { ++selectionChanges; }
    void maskChanged() override { ++maskChanges; }
    int64_t nowMs() const override { return clock; }
    // Made on the first call, not with the host, and kept: later calls return the same object, so
    // a value the test writes here is the one the tool reads.
    AppSettings& settings() override {
        if (!settings_)
            settings_ = std::make_unique<AppSettings>();
        return *settings_;
    }
    Colour foregroundColour() const override { return foreground; }
    Colour backgroundColour() const override { return background; }
    const GradientToolOptions* gradientToolOptions() const override { return gradientOptions; }
    void strokeCompleted() override { ++strokesCompleted; }
    void gradientPathSessionChanged(bool active) override { pathSessionChanges.push_back(active); }
    void gradientPathFillLayerRequested() override { ++fillLayerRequests; }

    // Free Transform and the selection transform.
    std::vector<bool> transformModes;
    std::vector<bool> warpModes;
    std::vector<double> warpStates;
    std::vector<bool> repeatStates;
    // Each pair holds the availability first, then the mode.
    std::vector<std::pair<bool, int>> floatBlendStates;
    std::vector<bool> selectionTransformModes;
    std::vector<std::array<double, 4>> selectionGeometries;
    int focusTaken = 0;
    int cursorRefreshes = 0;
    void transformModeChanged(bool active) override { transformModes.push_back(active); }
    void warpModeChanged(bool active) override { warpModes.push_back(active); }
    void warpStateChanged(double pct) override { warpStates.push_back(pct); }
    void transformRepeatChanged(bool available) override { repeatStates.push_back(available); }
    void quickMaskFloatBlendAvailable(bool available, int mode) override {
        floatBlendStates.emplace_back(available, mode);
    }
    void selectionTransformModeChanged(bool active) override { selectionTransformModes.push_back(active); }
    void selectionTransformGeometryChanged(double x, double y, double w, double h) override {
        selectionGeometries.push_back({x, y, w, h});
    }
    void takeFocus() override { ++focusTaken; }
    void refreshCursor() override { ++cursorRefreshes; }

    // The type tool.
    int focusRequests = 0;
    struct TextStyle {
        QString family;
        double size = 0.0;
        bool bold = false;
        bool italic = false;
        int align = 0;
    };
    std::vector<TextStyle> textStyles;
    int typeEditsFinished = 0;
    int allLayerCacheDrops = 0;
    std::vector<int32_t> layerCacheDrops;
    // Shares the field with foregroundColour(), so setting foreground changes both answers.
    Colour typeTextColour() const override { return foreground; }
    void focusCanvasForTyping() override { ++focusRequests; }
    void textStyleChanged(const QString& family, double size, bool bold, bool italic, int align) override {
        textStyles.push_back({family, size, bold, italic, align});
    }
    void typeEditFinished() override { ++typeEditsFinished; }
    void dropAllLayerCaches() override { ++allLayerCacheDrops; }
    // Only the index is kept; two calls that differ in the pointer alone look the same in the
    // record.
    void dropLayerCaches(int32_t layerIndex, const void*) override { layerCacheDrops.push_back(layerIndex); }
    // Lasso paint: every outline handed over, with its first point, and the preview calls.
    struct LassoCommit {
        // A copy of the outline, so it can still be read after the tool clears or reuses its own
        // points.
        std::vector<Point2D> points;
        Point2D first;
    };
    std::vector<LassoCommit> lassoCommits;
    int lassoShapesOpened = 0;
    int lassoOutlineChanges = 0;
    int lassoImageDrops = 0;
    int lassoSettles = 0;
    int lassoCommitFinishes = 0;
    void settleLassoPaintPreview() override { ++lassoSettles; }
    void finishLassoPaintCommit() override { ++lassoCommitFinishes; }
    void lassoPaintShapeOpened() override { ++lassoShapesOpened; }
    void lassoPaintOutlineChanged(bool dropImage) override {
        ++lassoOutlineChanges;
        // Counts only the calls that ask for a drop: true, false, true gives 3 outline changes and
        // 2 image drops.
        lassoImageDrops += dropImage ? 1 : 0;
    }
    void commitLassoPaint(const std::vector<Point2D>& points, Point2D first) override {
        lassoCommits.push_back({points, first});
    }

private:
    std::unique_ptr<AppSettings> settings_;
};

} // namespace vesk::test
