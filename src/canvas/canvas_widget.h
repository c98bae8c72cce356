#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMatrix4x4>
#include <QObject>
#include <QOpenGLFunctions_4_5_Core>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

class QPainter;
class QTabletEvent;
class QTimer;

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "brush/brush_engine.h"
#include "brush/stabiliser.h"
#include "brush/tablet_input.h"
#include "canvas/alt_drag_adjust.h"
#include "canvas/canvas_document.h"
#include "canvas/canvas_tool_host.h"
#include "canvas/gl_surface_widget.h"
#include "canvas/pane_renderer.h"
#include "canvas/stroke_frame_region.h"
#include "canvas/tablet_manager.h"
#include "canvas/tool_options_source.h"
#include "canvas/tool_type.h"
#include "canvas/view_state.h"
#include "canvas/view_transform.h"
#include "core/colour.h"
#include "core/core_types.h"
#include "document/tiles/tile_record.h"
#include "document/view_bookmark.h"
#include "render/mask_overlay.h"
#include "render/selection_renderer.h"
#include "tools/crop_frame.h"
#include "tools/floating_selection.h"
#include "tools/gradient_path_session.h"
#include "tools/gradient_tool.h"
#include "tools/lasso_paint_commit.h"
#include "tools/lasso_paint_preview.h"
#include "tools/lasso_paint_sample_cache.h"
#include "tools/lasso_paint_state.h"
#include "tools/lasso_paint_tool.h"
#include "tools/liquify_session.h"
#include "tools/selection_tool_state.h"
#include "tools/selection_tools.h"
#include "tools/transform_session.h"
#include "tools/type_tool.h"

namespace vesk {

class AppSettings;
class Document;
class LiquifyGpu;
class HudPicker;
class Selection;
class StampTexture;
class TiledCanvas;

// The pressure curve of "input/pressureCurveGamma", applied to every pen and mouse sample
// before it is mapped into canvas space.
float applyPressureCurve(const AppSettings& settings, float pressure);

// One view pane: a document shown through its own view and its own renderer.
struct ViewPane {
    std::shared_ptr<CanvasDocument> document;
    ViewState savedView; // meaningful only while the pane is inactive
    std::unique_ptr<PaneRenderer> renderer;
    float weight = 1.0f;
    QRect rect; // widget pixels, inclusive edges
};

// The OpenGL view of the main window. Shows the current document through the view
// transform, owns one renderer per pane and tears the GL side down in a fixed order.
// Everything here runs on the GUI thread; GL is current only inside initializeGL,
// paintGL, the destructor and the operations that make the context current first.
class CanvasWidget : public GlSurfaceWidget, protected QOpenGLFunctions_4_5_Core {
    Q_OBJECT

public:
    using RendererFactory = std::function<std::unique_ptr<PaneRenderer>()>;
    // Replaces how pane renderers are made: the GPU pane renderer unless replaced, and again
    // after an empty factory; tests install their own. Affects renderers made after the call.
    static void setRendererFactory(RendererFactory factory);
    // How the one "can't render" message box is shown: (title, text). Tests replace it
    // to watch the box without blocking; the default opens a critical QMessageBox with
    // no parent and an Ok button.
    using MessageBoxHook = std::function<void(const QString& title, const QString& text)>;
    static void setMessageBoxHook(MessageBoxHook hook);
    // Forgets that the message was shown, so one process can test the once-only rule twice.
    static void resetUnavailableMessageForTests();

    explicit CanvasWidget(QWidget* parent = nullptr);
    ~CanvasWidget() override;

    // Loading preview set by the main window while a document opens; shown by one paint.
    struct LoadingPreview {
        bool oneShot = false;
        QPixmap pixmap;
        QRectF primary;
        QRectF secondary;
    };

    // --- current document and panes
    void setDocument(std::shared_ptr<CanvasDocument> document);
    const std::shared_ptr<CanvasDocument>& document() const { return currentDocument; }
    int paneCount() const { return int(panes.size()); }
    const ViewPane& pane(int index) const { return panes[size_t(index)]; }
    int activePaneIndex() const { return activePane; }
    PaneRenderer* renderer() const { return currentRenderer; }
    BrushEngine& engine() { return brushEngine; }
    const BrushEngine& engine() const { return brushEngine; }
    void layoutPanes();
    bool renderPane(int index);
    Rect paneVisibleBounds(const ViewPane& pane, const QMatrix4x4& matrix) const;
    QRect paneDeviceRect(const QRect& rect) const;
    void setPaneScissor(bool on);

    // --- view
    // The five views the number keys store and recall; the main window copies them to and
    // from the document so that they travel with the file.
    static constexpr int kViewSlotCount = 5;
    const ViewBookmark& viewSlot(int index) const { return viewSlots[size_t(index)]; }
    void setViewSlot(int index, const ViewBookmark& slot) { viewSlots[size_t(index)] = slot; }
    void updateViewTransform();
    static QMatrix4x4 buildViewMatrix(double width, double height, double panX, double panY, float zoom,
                                      float angle, bool mirrored, const CanvasDocument* document);
    QTransform viewTransform() const;
    QPointF canvasToView(QPointF canvasPoint) const;
    TabletInput viewToCanvas(const TabletInput& widgetSample) const;
    QPointF unprojectToCanvas(QPointF widgetPoint) const;
    Rect visibleCanvasBounds() const;
    bool canvasPixelAt(float x, float y, int* px, int* py) const;
    void setRotation(float degrees);
    void setMirrored(bool mirrored);
    void zoomToFit();
    void zoomToActualSize();
    // The zoom, clamped to 0.01..64, about the active pane's centre; refused while the
    // painting's challenge blocks zoom or its time is up (canvas_widget_zoom.cpp).
    void setZoom(float zoomFactor);
    // Centres the active pane on a canvas point; refused while the challenge blocks panning
    // or its time is up.
    void panToCanvasPoint(float canvasX, float canvasY);
    // Whether the selection's outline is drawn (Select > Hide Selection Edges turns it off).
    bool selectionOutlineShown() const { return showSelectionOverlay; }
    void setSelectionOutlineShown(bool shown) {
        if (shown != showSelectionOverlay) {
            showSelectionOverlay = shown;
            update();
        }
    }
    ViewState fitViewState(const QRect& paneRect, const CanvasDocument* document) const;
    ViewState viewState() const;
    void restoreViewState(const ViewState& state);
    // False while a painting just shown still has the stand-in view it was put up with, until
    // it is fitted, its kept view comes back or its zoom changes: the statistics count zooms
    // the painter saw, and the stand-in's 100 % is none of them.
    bool viewSettled() const { return !standInView; }
    int deviceWidth() const;
    int deviceHeight() const;

    float zoom() const { return view.zoom; }
    double panX() const { return view.panX; }
    double panY() const { return view.panY; }
    float angle() const { return view.angle; }
    bool isMirrored() const { return view.mirrored; }
    const QMatrix4x4& currentViewMatrix() const { return viewMatrix; }
    bool isGlInitialised() const { return glInitialised; }

    // --- cursors
    void setCursorMode(int mode);
    void setLassoCursorMode(int mode);
    int currentCursorMode() const { return cursorMode; }
    int currentLassoCursorMode() const { return lassoCursorMode; }

    // --- frame and proxies
    // The pages the page preloader holds: kept (and their proxies warmed while the canvas is
    // idle) as long as they are listed. Repaints when the list is not empty.
    void setPreloadedPages(std::vector<std::shared_ptr<Document>> documents);
    bool warmProxies(CanvasDocument* document, int budgetMs);
    void discardPixmapCache();
    // The part of the document the active pane shows, in canvas pixels, ignoring rotation
    // (a mirrored view mirrors it about the canvas centre); all zero without a document.
    QRectF visibleCanvasRect() const;

    // --- pen and mouse input
    // Pen samples in widget coordinates, from the Wintab filter and the tablet events.
    void penPress(const TabletInput& sample);
    void penMove(const TabletInput& sample);
    void penRelease(const TabletInput& sample);
    void penHover(const TabletInput& sample);
    void setPenInProximity(bool inProximity);
    void penSideButtonPress(const TabletInput& sample);
    void penSideButtonRelease(const TabletInput& sample);
    TabletInput tabletInputFromEvent(const QTabletEvent* event) const;
    TabletManager& tabletManager() { return tablet; }
    const TabletManager& tabletManager() const { return tablet; }
    bool brushAdjustDragActive() const { return brushAdjustDrag; }
    bool windowsInkPenDown() const { return inkPenDown; }
    bool isPenDown() const { return penDown; }
    bool isPenEngaged() const { return penEngaged; }
    bool isPenInProximity() const { return penInProximity; }

    // --- the stroke driver (canvas-space samples)
    void handlePointerPress(const TabletInput& sample);
    void handlePointerMove(const TabletInput& sample);
    void handlePointerRelease(const TabletInput& sample);
    // Offers a canvas-space sample to the running modal edit or the active tool (kind 0
    // press, 1 move, 2 release); true when one took it. A press nobody takes is a stroke.
    bool dispatchToolEvent(const TabletInput& sample, int kind);
    void startStabiliser(Stabiliser& stabiliser, const TabletInput& first);
    void beginGpuStroke();
    void commitStroke();
    // The 16 ms build-up repeat: one more dab at a pointer that rests while the stroke runs.
    void buildUpTick();
    // The brush pickup's colour source for a stroke on doc starting now; empty (the pickup
    // reads the stroke's own canvas) for a brush without pickup or a view without a painting.
    PickupSampler pickupSamplerFor(const CanvasDocument& doc) const;
    bool isStroking() const { return stroking; }
    bool isStraightLineEngaged() const { return lineEngaged; }
    const TabletInput& lastInput() const { return lastSample; }
    const Stabiliser& strokeStabiliser() const { return brushStabiliser; }
    // The brush panel's smoothing (0..0.95); the main window copies it in.
    void setBrushSmoothing(float amount);
    float brushSmoothing() const { return strokeSmoothing; }
    // The tool options panel's stabiliser values; none without a panel.
    void setStabiliserOptions(std::optional<StabiliserOptions> options) { stabiliserOptions = options; }
    // The panel the stabiliser and the magic wand are read from when a stroke starts or the
    // wand clicks; while it is set it wins over the values set above. Not owned.
    void setToolOptionsSource(const ToolOptionsSource* source) { toolOptionsSource = source; }
    const ToolOptionsSource* toolOptions() const { return toolOptionsSource; }
    bool hasLastStrokeEnd() const { return lastStrokeEndValid; }
    QPointF lastStrokeEnd() const { return QPointF(lastStrokeEndX, lastStrokeEndY); }

    // --- navigation state read by the handlers; the keyboard layer sets it
    void setSpaceHeld(bool held);
    bool isSpaceHeld() const { return spaceHeld; }
    void setRotateKeyHeld(bool held) { rotateKeyHeld = held; }
    bool isRotateKeyHeld() const { return rotateKeyHeld; }
    bool isQuickMaskActive() const { return quickMaskOn; }

    // --- tools and edit modes (canvas_widget_tools.cpp)
    // Ends the eyedropper mode and every modal edit (committing them), then, for another
    // tool, puts down floating pixels, closes an open polygon and switches.
    void setTool(ToolType newTool);
    ToolType activeTool() const { return tool; }
    // The canvas's part of the window's settling place, which every command that changes the
    // layer stack, the history or the painting shown and every reader of the painting reaches
    // first: each open edit and pending commit is finished on the painting and the layer it
    // began on (a stroke or straight line under the pen, a pending lasso paint shape, a type
    // edit, floating pixels, a gradient path, liquify, Free Transform and warp, the selection
    // transform). With keepTransforms, liquify and the two transforms stay open: undo and
    // redo step through them on their own.
    void finishOpenEdits(bool keepTransforms = false);
    // Before document-level commands: finishOpenEdits.
    void finishActiveEdits() { finishOpenEdits(false); }
    // Some edit holds pixels lifted out of their layer or a result not in it yet (a transform,
    // floating pixels, liquify, a lasso paint commit, a type edit, a path session, a stroke or
    // line under the pen): what the layers hold now is not what the painter sees.
    bool hasOpenEdits() const;
    // A pointer interaction is in progress: the main window refuses commands and postpones
    // auto-backups, the shortcut handler swallows tool keys.
    bool isInteractionActive() const;
    // The eraser toggle: strokes take paint away instead of laying it.
    void setEraserMode(bool on);
    void toggleEraserMode();
    bool isEraserMode() const { return eraserMode; }
    // Switches painting into the active layer's mask; nothing for a layer without one.
    void setMaskEditing(bool on);
    // The strokes recorded by the running liquify edit, and how many of them are in effect
    // (the one the history panel marks current); 0 while liquify is off.
    int liquifyHistoryCount() const;
    int liquifyActiveFlag() const;
    bool isEyedropperMode() const { return eyedropperMode; }
    // The layers Free Transform and liquify act on, as the window copies them from the layer
    // panel's selected rows right before either starts (indices; empty: the active layer).
    void setMultiLayerTargets(std::vector<int> indices) { multiLayerTargetList = std::move(indices); }
    const std::vector<int>& multiLayerTargets() const { return multiLayerTargetList; }
    bool isSpringLoadedTool() const { return springTool; }
    bool isSpringZoom() const { return springZoom; }
    SelectionToolState& selectionTools() { return selectionTool; }
    FloatingSelection& floatingSelection() { return floating; }
    // Composites floating pixels into target and empties them; nothing when none float.
    bool stampFloatingPixels(TiledCanvas& target);

    // The modal edits and tool drags of the canvas tools that outlive one pointer event. Their
    // sessions land with the tools; until then the flags say which one runs, and tests switch
    // them on to watch the dispatch and the key handling give them priority.
    struct ModalEdits {
        bool liquify = false;
        bool liquifyStroke = false;
        bool freeTransform = false;
        bool warp = false;
        bool selectionTransform = false;
        bool gradientPath = false;
        bool pathNodeDrag = false;
        bool typeEdit = false;
        bool typeBoxDrag = false;
        bool textSelectionDrag = false;
        bool cropFrame = false;
        bool cropDrag = false;
        bool lassoPaint = false;
        bool lassoPaintPending = false;
        bool gradientDrag = false;
    };
    const ModalEdits& modalEdits() const { return modal; }
    // The tool options' gradient shape is the path shape: a gradient press edits path nodes.
    void setGradientPathShapeSelected(bool on) { gradientPathShapeSelected = on; }
    void setModalEditsForTests(const ModalEdits& edits) { modal = edits; }

    // --- the move tool, right click and nudge (canvas_widget_move.cpp)
    void moveToolPress(const TabletInput& sample);
    void moveToolDrag(const TabletInput& sample);
    void finishMove();
    bool isMoveDragging() const { return moveDragging; }
    void handleRightClick(float x, float y, QPoint globalPos);
    // The move tool's arrow keys: the edit target moves by one screen pixel (ten with Shift).
    void nudgeLayer(int key, bool shift);
    // Where the heads-up colour picker opens: (widget x, widget y, current colour), with the
    // grey-only and classic-disc flags set first. Does nothing until the picker is installed.
    using HudPickerHook =
        std::function<void(float x, float y, Colour current, bool greyOnly, bool classicDisc)>;
    void setHudColourPickerHook(HudPickerHook hook) { hudPickerHook = std::move(hook); }
    void openHudColourPicker(float x, float y, Colour current);

    // --- keys, focus and cursor mode (canvas_widget_keys.cpp, canvas_widget_focus.cpp)
    bool numberKeyPressed(QKeyEvent* event);
    void setOpacityByKey(bool shift, int percent);
    void lassoAltToggle(bool pressed);
    void beginZoomDrag(QPointF pressPoint);
    void restoreSpringLoadedTool();
    void leaveEyedropperMode();
    void restoreTemporaryTool();
    bool zoomKeyInMode() const { return zoomKeyInEdit; }
    void zoomToolClick(bool zoomOut);
    void zoomToolDrag(QPointF point);
    void rotateDragTo(QPointF point);
    void takeFocusOnHover(bool force);
    void cycleCursorMode();
    // How long the release of a key held for a gesture (Space, rotate, zoom, eyedropper)
    // waits for the press that would make it a repeat; 0 handles releases at once.
    static void setHeldKeyReleaseGraceForTests(int ms);
    // Sample All Layers of the tool options and colour panels: the brush pickup and the clone
    // source read every visible layer instead of the one painted.
    void setSampleAllLayers(bool on) { sampleAllLayers = on; }
    bool sampleAllLayersOn() const { return sampleAllLayers; }

    // --- the gradient tool and its path sessions (canvas_widget_gradient.cpp)
    // The tool options panel the gradient tool reads; null (the defaults) until there is one.
    void setGradientToolOptions(const GradientToolOptions* options) { gradientOptions = options; }
    const GradientDragState& gradientDrag() const { return gradientTool.drag(); }
    GradientTool& gradientToolLogic() { return gradientTool; }
    const GradientPathSession& gradientPathSession() const { return gradientSession; }
    // Paints the drag or the session's path into the edit target.
    void commitGradientPath();
    // Starts editing the path of the gradient fill layer at index (the fill editor's action).
    void beginGradientPathEdit(int layerIndex);
    bool recordGradientPathEdit();
    void renderGradientPreview(bool rebuildField);
    void refreshGradientPreviewNow() { renderGradientPreview(false); }
    // The tool options' gradient settings changed.
    void refreshGradientPreview();

    // --- straight lines (canvas_widget_line.cpp)
    void updateStraightLine(const TabletInput& sample);
    void commitStraightLine(const TabletInput& release);
    bool isStraightLineMode() const { return lineEngaged; }
    QPointF straightLineStart() const { return QPointF(lineAnchor[0], lineAnchor[1]); }
    QPointF straightLineEnd() const { return QPointF(lineEnd[0], lineEnd[1]); }
    // --- selecting, sampling, cropping and filling (canvas_widget_select.cpp,
    // canvas_widget_crop.cpp, canvas_widget_fill.cpp)
    // A byte above 128 under the canvas point (truncated) of a painting with a selection.
    bool isInsideSelection(float x, float y) const;
    void beginSelectionMove(const TabletInput& sample);
    void polygonalLassoDoubleClick(const TabletInput& sample);
    // The tool options panel's magic wand values; Tolerance 32, Range 32 and Contiguous
    // without a panel.
    void setMagicWandOptions(std::optional<MagicWandOptions> options) { magicWandOptions = options; }
    // The eyedropper's square side: "canvas/eyedropperSampleSize" snapped to an allowed size.
    int snappedSampleSize() const;
    // The swatch colour of the eyedropper HUD at a widget point; mid grey where nothing reads.
    Colour eyedropperSwatchSample(float x, float y) const;
    // Freezes the clone stamp's source block around the stored source point.
    void sampleCloneSource();
    // "brush/cloneSampleBackground" changed: the frozen block is read again when it came
    // from the source point's own painting.
    void resampleCloneSourceForBackground();
    // Fills the edit target (within the selection when there is one) with one undo step.
    // Refuses silently without a target canvas, on a locked layer and when time is up.
    void fillWithColour(const Colour& colour, bool preserveTransparency);
    // The crop tool's frame and its operations.
    const CropFrame& cropFrameState() const { return cropFrame; }
    void resetCropFrame();
    void clearCropFrame();
    void resetCropFrameToCanvas();
    void cropDoubleClick();
    void nudgeCropFrame(int key, bool shift);
    void cropEscape();
    void requestCrop();
    void setCropFrame(double x, double y, double width, double height);
    // Frame undo and redo, offered before the painting's history; true when taken.
    bool cropUndo();
    bool cropRedo();
    void updateCropCursor(QPointF canvasPoint);

    // The frame-rate cap: -1 to render now, else the milliseconds to wait before the
    // next frame may render (cap in frames per second, 0 = none).
    static int frameCapDelay(int fpsCap, int64_t elapsedMs);

    // --- quick mask, mask preview and mask commands (canvas_widget_quick_mask.cpp)
    // Each needs a painting attached to the current view and does nothing without one.
    void toggleQuickMask();
    // Adopts the painting's quick-mask flag after the current document changed.
    void syncQuickMaskState();
    void toggleMaskPreview();
    void previewLayerMask(int layerIndex);
    bool isMaskPreviewOn() const { return maskPreviewOn; }
    int maskPreviewLayerIndex() const { return maskPreviewLayer; }
    // The undo count when quick mask was entered (-1 outside it): undo stops there.
    int quickMaskUndoBase() const { return quickMaskEntryUndoCount; }
    void addMaskFromSelection();
    void applyLayerMask();
    void fillMask(bool white);
    void invertMask();
    // The edit target inverted: the quick mask, the mask being edited, or the layer's pixels.
    void invertMaskOrLayer();
    void moveMaskToLayer(int from, int to);
    bool loadSelectionIntoQuickMask(int storedIndex, SelectionMode mode);
    void applyMaskPreviewColours();
    void restoreQuickMaskColours();

    // --- overlay painting (canvas_widget_overlays.cpp)
    // The in-progress shapes of the selection tools and lasso paint, into an open painter on
    // the widget (or an image of its size).
    void paintLassoPaintPreview(QPainter* painter);
    // Where the filter dialog's before/after preview goes for a mode (1 corner inset, 2 left
    // half, 3 whole widget); null for any other mode.
    QRect comparePreviewRect(int mode) const;
    void clearFilterOverlay();
    bool lassoPaintQuickMaskFloat(MaskFloatImage* out) const;
    void swapInLassoPaintPreview();
    SelectionToolState& selectionToolState() { return selectionTool; }
    LassoPaintState& lassoPaintState() { return lassoPaint; }
    // The marching-ants renderer (null before GL starts), for tests.
    const SelectionRenderer* selectionOverlayRenderer() const { return selectionOverlay.get(); }
    // --- Free Transform and the selection transform (canvas_widget_transform.cpp)
    // The main window hands over the layer panel's picked rows before it opens a transform.
    void setMultiTargetLayers(std::vector<int32_t> layers) {
        transformSession.multiTargetLayers = std::move(layers);
    }
    void beginFreeTransform();
    std::vector<int32_t> collectTransformTargets() const;
    Rect liquifyTargetBounds(const std::vector<int32_t>& targets) const;
    void flipTransform(bool horizontal);
    void rotateTransform(int quarters);
    void transformAgain();
    bool pasteIntoQuickMask(const QImage& image, int x, int y);
    void setQuickMaskFloatBlend(int mode);
    void setWarpMode(bool on);
    void setWarpStrength(double strengthPct);
    void resetWarp();
    std::vector<WarpHandle> warpHandlesInCanvas() const { return transformSession.warpHandlesInCanvas(); }
    void beginSelectionTransform();
    void setSelectionTransformPosition(double x, double y);
    void setSelectionTransformScale(double wPercent, double hPercent);
    // One transform at a time, for the tool options bar's Commit and Cancel: each does
    // nothing unless its own transform is open.
    void commitFreeTransform();
    void cancelFreeTransform();
    void commitSelectionTransform();
    void cancelSelectionTransform();
    void commitTransforms() {
        commitFreeTransform();
        commitSelectionTransform();
    }
    void cancelTransforms() {
        cancelFreeTransform();
        cancelSelectionTransform();
    }
    // True, with the record filled, when a float over the quick mask is shown as mask.
    bool transformShowsAsMask(QuickMaskFloat& out) const;
    const TransformSession& transformState() const { return transformSession; }

    // --- canvas cursors, the alt-drag adjustment and the heads-up colour picker
    // (canvas_widget_cursor.cpp)
    // The GPU ring's opacity of the cursor mode: 0.7 in mode 2, 0.2 in mode 3, else 0.
    float cursorRingOpacity() const;
    // Chooses the system cursor for the tool, the modes and the held keys; called whenever one
    // of them changes.
    void updateCursor();
    // The outline's radius in widget pixels for a brush size: the last stroke's pressure-mapped
    // size scaled to the current size, within the minimum and the full size.
    float cursorRadius(float size) const;
    // The stamp of the current stamp or textured tip when the cursor mode shows tip shapes,
    // with the outline's angle (degrees, negated on a mirrored view); null otherwise.
    std::shared_ptr<const StampTexture> cursorTipShape(float* angle) const;
    // The current tip for the settings and recording dialogs: a stamp's outline and image, or
    // only whether the tip is square.
    struct TipPreview {
        QPainterPath outline;
        QImage tip;
        bool square = false;
    };
    TipPreview currentTipPreview() const;
    // Applies the running alt-drag to the brush and refreshes the HUD texts.
    void altDragAdjust();
    const AltDragState& altDragState() const { return altDrag; }
    // Horizontal alt-drag changes the brush size (the main window's size-drag switch).
    void setAltDragSizeEnabled(bool on) { altDrag.sizeDrag = on; }
    // The heads-up colour picker the window installs; right clicks open it.
    void setHudColourPicker(std::shared_ptr<HudPicker> picker);
    HudPicker* hudColourPicker() const { return hudPicker.get(); }
    bool isHudColourPickerOpen() const;
    void setHudFineAdjust(bool on);
    // The pointer moved (widget pixels) while the picker is open: its selection follows.
    void hudPickerMove(float x, float y);
    // The right button or the barrel went up: an open picker picks its colour and closes.
    bool hudPickerRelease();
    // The painter part of the cursor pass at the last pointer position, into any painter of
    // the widget's size (the frame's GPU rings are drawn before it by the paint cycle).
    void paintCursorOverlay(QPainter& painter);
    // The colour the eyedropper HUD sampled last (quantised when quantising is on).
    Colour lastEyedropperSwatch() const { return lastSwatchColour; }
    // Lasso paint's shapes draw their offsets, rotation and strands from this seed from now on,
    // so that a run can be repeated.
    void seedLassoPaint(uint32_t seed) { lassoPaintRandom.seed(seed); }

    // Public members other subsystems read or write directly.
    QImage filterPreviewImage;
    int filterPreviewMode = 0;
    LoadingPreview loadingPreview;
    std::vector<std::shared_ptr<CanvasDocument>> preloadedDocuments;

    // View panes (canvas_widget_panes.cpp): up to four panes side by side (orientation 1) or
    // stacked (any other value). openPane puts the document in a new pane after the active
    // one and returns its index, or -1 (no document, four panes already).
    int openPane(std::shared_ptr<CanvasDocument> document, int orientation);
    void removePane(int index);
    // Back to the one active pane.
    void unsplitView();
    // Removes every pane showing the document, except the only pane left.
    void closePanesOfDocument(const CanvasDocument* document);
    void activatePane(int index, bool emitSignal);
    // True when a pane shows the document; an inactive one showing it becomes active.
    bool isShowingDocument(const CanvasDocument* document);
    int paneSplitOrientation() const { return splitOrientation; }
    // Before the active pane's document changes: edits that belong to it are finished.
    void finishPaneEdits();
    // How finishPaneEdits settles them: the window's one settling place, which knows the
    // window's own sessions besides this widget's; finishOpenEdits without one.
    void setPaneSettle(std::function<void()> settle) { paneSettle = std::move(settle); }
    // The per-document tool state started afresh for the document now shown.
    void resetToolStateForDocument();
    // --- liquify (canvas_widget_liquify.cpp)
    // Starts a session on the targets Free Transform would take; nothing without a painting,
    // during a session, on a locked layer, when the challenge time is out, without pixels to
    // work on, or when the GPU engine cannot be set up.
    void beginLiquify();
    // A session is open (between strokes too): commands, saves and backups wait or end it.
    bool isLiquifyActive() const { return liquify.active; }
    // Undo and redo inside the session, and the history panel's jump to a stroke count.
    void undoLiquifyStroke();
    void redoLiquifyStroke();
    void jumpLiquifyHistory(int position);
    const LiquifySession& liquifySession() const { return liquify; }
    const std::vector<LiquifySession>& liquifyExtraTargets() const { return liquifyExtras; }
    // The engine, made on first use and kept; tests reach its shader texts through it.
    LiquifyGpu& liquifyEngine();
    // The Alt + right drag with its totals: horizontal screen distance / sqrt(zoom), vertical.
    void liquifyAltDrag(double horizontal, double vertical);
    // The 16 ms repeat: a resting pen keeps twirling, pinching or restoring.
    void liquifyRepeatTick();
    // Mode, size and strength of the liquify brush (kept between sessions).
    void setLiquifyMode(uint8_t mode);
    void setLiquifyBrushSize(float size);
    void setLiquifyStrength(float strength);
    // Lasso paint (canvas_widget_lasso_paint.cpp): the outline's hover and closing, the live
    // preview and the asynchronous commit.
    // The lasso paint settings: read fresh from the tool options source at every preview and
    // commit; without a source the record pushed here, else the defaults.
    void setLassoPaintSettings(std::optional<LassoPaintSettings> settings) {
        lassoPaintOptions = std::move(settings);
    }
    LassoPaintSettings currentLassoPaintSettings() const {
        return toolOptionsSource ? toolOptionsSource->lassoPaintSettings()
                                 : lassoPaintOptions.value_or(LassoPaintSettings{});
    }
    // The textures the record asks for, from the source's choice: the fill texture for a texture
    // fill or a fan with a textured source, the mask for clear modes 3 and 4 with a mask id.
    void lassoPaintTextures(const LassoPaintSettings& settings, std::shared_ptr<const TextureAsset>& fill,
                            std::shared_ptr<const TextureAsset>& alpha) const;
    // The preview's outline follows the source's Outline choice; always drawn without a source.
    bool lassoPaintOutlineShown() const {
        return !toolOptionsSource || toolOptionsSource->lassoPaintOutlineShown();
    }
    const LassoPaintTool& lassoPaintInput() const { return lassoPaintTool; }
    void updateLassoPaintRubberBand(const TabletInput& sample);
    bool isNearLassoPaintStart(const TabletInput& sample) const;
    // The Clear command while a click-mode shape is open takes its last point instead; true
    // when it did.
    bool trimLassoPaintShape();
    // Waits for a running commit and applies it now; nothing when none is pending.
    void finishLassoPaintCommit();
    void commitLassoPaint(const std::vector<Point2D>& points, Point2D firstPoint);
    void pollLassoPaintCommit();
    void applyLassoPaintResult();
    bool isLassoPaintCommitPending() const { return lassoCommitPending; }
    bool buildLassoPaintPreview();
    void collectLassoPaintPreview();
    void settleLassoPaintPreview();
    bool isLassoPaintPreviewPending() const { return lassoPreviewPending; }
    bool isLassoPaintPreviewValid() const { return lassoPreviewValid; }
    const QImage& lassoPaintPreviewImage() const { return lassoPaint.previewImage; }
    const std::array<QPointF, 4>& lassoPaintPreviewCorners() const { return lassoPreviewCorners; }
    const LassoPaintSampleCache& lassoPaintSampleCache() const { return lassoSampleCache; }
    // The clock of the rebuild throttle (milliseconds); an empty function restores the
    // widget's own timer.
    void setLassoPaintClockForTests(std::function<int64_t()> clock) { lassoClock = std::move(clock); }
    // Threads of the commit's tile workers; 0 for the hardware thread count.
    void setLassoPaintCommitThreadsForTests(int threads) { lassoCommitThreads = threads; }

signals:
    void paneDocumentActivated(vesk::CanvasDocument* doc);
    void strokeCompleted();
    void maskChanged();
    void liquifyModeChanged(bool active);
    void liquifyHistoryChanged();
    void transformModeChanged(bool active);
    void warpModeChanged(bool active);
    void warpStateChanged(double strengthPct);
    void quickMaskFloatBlendAvailable(bool available, int mode);
    void transformRepeatChanged(bool available);
    void selectionTransformModeChanged(bool active);
    void selectionTransformGeometryChanged(double x, double y, double wPercent, double hPercent);
    void cropGeometryChanged(double x, double y, double w, double h);
    void cropRequested(int x, int y, int w, int h);
    void selectionContextMenuRequested(QPoint globalPos);
    void transformContextMenuRequested(QPoint globalPos);
    void brushPopupRequested(QPoint globalPos);
    void layerPickMenuRequested(QPoint globalPos, int canvasX, int canvasY);
    void quickMaskChanged(bool active);
    void maskPreviewChanged(bool active);
    void quickMaskColoursChanged(bool greyscaleOnly);
    void statusMessage(const QString& text, const QString& foldKey = QString());
    void gradientPathFillLayerRequested();
    void gradientPathSessionChanged(bool active);
    void viewChanged();
    void cursorPositionChanged(float x, float y, float pressure);
    void penProximityChanged(bool inProximity);
    void penBarrelStateChanged(bool down);
    void frameRendered();
    void hudColourPicked(vesk::Colour colour, float hue, float sat);
    void colourSampled(vesk::Colour colour);
    void colourPreview(vesk::Colour colour);
    void colourSampledFinal(vesk::Colour colour);
    void mirrorChanged(bool mirrored);
    void eraserModeChanged(bool enabled);
    void brushSettingsChanged();
    void layerOpacityKeyed(float opacity);
    // A number key with the lasso paint tool in hand: the tool options set their opacity.
    void lassoPaintOpacityKeyed(int percent);
    void quickBrushSlotRequested(int slot, bool recents);
    void duplicateLayerForMoveRequested();
    void selectLayerForMoveRequested(int layerIndex);
    void cloneStampToggled();
    void selectEraserBrushRequested();
    void selectSmudgeBrushRequested();
    void selectLastBrushRequested();
    void toolPresetStepRequested(int direction);
    void fgBgChanged(vesk::Colour fg, vesk::Colour bg);
    void toolChanged(vesk::ToolType tool);
    void eyedropperModeChanged(bool active);
    void selectionChanged();
    // Select All, Deselect and Select Inverse pressed on the canvas while the menu's entries
    // are locked: the window runs them as its commands, with their refusals. The canvas
    // library sits below the commands, so it asks instead of editing the selection itself.
    void selectAllRequested();
    void deselectRequested();
    void selectInverseRequested();
    void textStyleChanged(const QString& family, double size, bool bold, bool italic, int align);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // A double click's second press is dispatched as a press first; then the polygonal lasso
    // closes or the crop frame crops (canvas_widget_select.cpp).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    static MessageBoxHook& messageBoxHook();
    ViewCanvas viewCanvas() const;
    ViewCanvas viewCanvasOf(const CanvasDocument* document) const;
    QRect activePaneRect() const;
    QPoint positionInWindow() const;
    FrameSettings readFrameSettings(bool seamless) const;
    bool viewLocked(bool blocked) const;
    void reportGlUnavailable();

    // Steps of the paint cycle that belong to subsystems built elsewhere. Each is a
    // no-op until its subsystem lands; the order of the calls in paintGL is fixed.
    void flushGpuDabs();
    void copyLiveStroke();
    void renderTransformPreview();
    void paintFloatingPixels();
    void paintLiquifyPreview();
    void paintMaskOverlays();
    void paintStraightLineGuide();
    void paintTextCaret();
    void paintTextEditor();
    void paintCursorPass();
    // A frame during a stroke: the part of the widget it draws (logical pixels), or none for a
    // whole frame; and where the cursor pass draws now.
    std::optional<QRect> strokeFrameRegion(const StrokeFrameRegion::View& view, const QRect& cursor);
    bool partialFramesAllowed() const;
    QRect viewRectOf(const Rect& canvasRect) const;
    QRect cursorFootprint() const;
    // After a stroke sample: asks for a frame of the part the stroke and the cursor changed, so
    // that the window repaints and composes only that much of what lies over the canvas.
    void requestStrokeFrame();
    // The scissor of the frame's GL overlays: the partial frame's region, else the pane's.
    void setFrameScissor();
    void paintStabiliserStrings();
    void paintHudColourPicker();
    void paintSelectionShapes();
    void paintGradientDecorations();
    void paintCropAndTransformFrames();
    int paintFilterPreview(); // 0 drawn, 1 nothing to draw
    void paintCropFrame();
    void paintTransformFrame();
    void paintPaneDividers();
    void settleLassoPaint();
    void releaseOverlayGl();
    void initSelectionOverlay();

    // Pointer handling helpers.
    QPoint globalPointOf(const TabletInput& sample) const;
    void engageRotateDrag(QPointF point);
    void endEyedropperDrag();
    void commitSelectionDragsOnProximityLoss();
    void penPrologue();
    void syncSpaceKey();
    void endStroke(); // flush, drain, commit and end; shared by release and proximity loss
    // The last dabs painted and every GPU-painted tile read back before the commit reads the
    // pixels, all inside the widget's context when it has one; then the stroke committed.
    void settleAndCommitStroke();
    void rebuildViewAfterNavigation();
    void storeLastPointer(const TabletInput& sample);
    TabletInput curvedCanvasSample(const TabletInput& widgetSample) const;
    void updateLiveRadius(float pressure);
    void dragPaneDivider(int divider, QPointF point);
    int paneDividerAt(QPointF point) const;
    int paneAt(QPointF point) const;

    // Seams of the canvas tools (subsystem 7). Each is reached from the dispatch and the
    // keys by its own name; until its tool lands it takes nothing and changes nothing but
    // the flag of the mode it ends.
    void liquifyPress(const TabletInput& sample);
    void liquifyMove(const TabletInput& sample);
    void liquifyRelease(const TabletInput& sample);
    void endLiquify();
    void resetLiquify();
    void toggleLiquifyMesh();
    void freeTransformPress(const TabletInput& sample);
    void freeTransformMove(const TabletInput& sample);
    void freeTransformRelease(const TabletInput& sample);
    void warpPress(const TabletInput& sample);
    void warpMove(const TabletInput& sample);
    void warpRelease(const TabletInput& sample);
    void nudgeFreeTransform(int dx, int dy);
    void selectionTransformPress(const TabletInput& sample);
    void selectionTransformMove(const TabletInput& sample);
    void selectionTransformRelease(const TabletInput& sample);
    void nudgeSelectionTransform(int dx, int dy);
    void updateSelectionTransform();
    void updateTransformHoverHandle();
    void pathPress(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void pathMove(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void pathRelease(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void editPathNode(const TabletInput& sample);
    int hitPathNode(QPointF viewPoint) const;
    int selectedPathNode() const;
    void deletePathNode(int index);
    void applyPathToFillLayer();
    void endGradientSession();
    void gradientDragBegin(const TabletInput& sample);
    void gradientDragMove(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void gradientDragEnd(const TabletInput& sample, Qt::KeyboardModifiers modifiers);
    void dragSelection(const TabletInput& sample);
    void endSelectionMove();
    void typeToolPress(const TabletInput& sample);
    void typeToolDrag(const TabletInput& sample);
    void typeToolKey(QKeyEvent* event);
    void commitTypeLayer();
    void cropPress(const TabletInput& sample);
    void cropDragMove(const TabletInput& sample);
    void cropRelease(const TabletInput& sample);
    void marqueePress(const TabletInput& sample, Qt::KeyboardModifiers mods);
    void marqueeMove(const TabletInput& sample);
    void marqueeRelease(const TabletInput& sample);
    void lassoPress(const TabletInput& sample, Qt::KeyboardModifiers mods);
    void lassoMove(const TabletInput& sample);
    void lassoRelease(const TabletInput& sample);
    void polygonalLassoPress(const TabletInput& sample, Qt::KeyboardModifiers mods);
    void polygonalLassoMove(const TabletInput& sample);
    void commitPolygonalLasso();
    void magicWandClick(const TabletInput& sample, Qt::KeyboardModifiers mods);
    void lassoPaintPress(const TabletInput& sample);
    void lassoPaintMove(const TabletInput& sample);
    void lassoPaintRelease(const TabletInput& sample);
    void finishLassoPaintShape(bool dropLastPoint);
    void cancelLassoPaint();
    void sampleColourAt(float x, float y, bool preview);
    // toggleQuickMask, toggleMaskPreview and invertMaskOrLayer are public, with the mask commands.

    // Helpers of the keys, the move tool and the tool switch.
    void keyActionTable(QKeyEvent* event);
    void handleKeyRelease(QKeyEvent* event);
    static int& heldKeyReleaseGraceMs();
    void invalidateCanvasCaches(const void* canvas);
    // Stamps the floating pixels into the edit target with one "Move Selection" or
    // "Duplicate Selection" step over the before-images; true when a step was pushed.
    bool putDownFloatingPixels(Document& doc);
    void snapshotMoveTiles(TiledCanvas& target, const Rect& rect);
    void applyBrushSize(float size);
    void resetColoursKey(bool swap);
    void showSpringTool(ToolType t);
    void endRotateDrag();

    bool paintLoadingPreview();
    void warmIdleProxies();
    // Draws a stroke of one pixel through the live stroke's road once, off screen, so that its
    // programs are built and the rasteriser's code for them generated before the first stroke.
    void warmStrokeRoad();

    // 2. Mask display (quick mask and mask preview).
    bool quickMaskOn = false;
    bool maskPreviewOn = false;
    int maskPreviewLayer = -1;
    int quickMaskEntryUndoCount = -1;
    Colour savedCurrentColour{0.0f, 0.0f, 0.0f, 1.0f};
    Colour savedForeground{0.0f, 0.0f, 0.0f, 1.0f};
    Colour savedBackground{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t savedCloneStamp = 0;
    bool showSelectionOverlay = true;
    std::vector<int> multiLayerTargetList;
    // 3.
    std::shared_ptr<CanvasDocument> currentDocument;
    // 5. (the preloaded list is public above)
    unsigned warmIndex = 0;
    // 6. Panes.
    std::vector<ViewPane> panes;
    int activePane = 0;
    int splitOrientation = 1;
    int draggedDivider = -1;
    int hoveredDivider = -1;
    PaneRenderer* currentRenderer = nullptr; // owned by its pane
    // 7. The engine of every stroke on this widget; its GPU queue waits for the next frame.
    BrushEngine brushEngine;
    // 9. Selection overlay readiness and the marching-ants clock.
    bool glReady = false;
    bool strokeRoadWarmed = false; // the context has drawn the live stroke's road once
    QElapsedTimer antsClock;
    // 10.
    QMatrix4x4 viewMatrix;
    // 11. View state.
    ViewTransform view;       // zoom, pan, angle and mirror of the active pane
    bool standInView = false; // see viewSettled
    float standInZoom = 1.0f; // the stand-in view's zoom, which settles it once it changes
    QPoint storedWindowPosition;
    bool storedWindowPositionValid = false;
    bool glInitialised = false;
    // 12. Pointer state.
    bool penDown = false;
    bool stroking = false;
    // What the screen shows, for the partial frames of a stroke; the region of the frame
    // being drawn (logical pixels; none while the frame is whole).
    StrokeFrameRegion strokeRegion;
    std::optional<QRect> partialFrame;
    bool penEngaged = false;
    bool penInProximity = false;
    bool inkPenDown = false;
    TabletInput lastSample;
    float strokeSmoothing = 0.3f;
    bool lineArmed = false;
    bool lineEngaged = false;
    float lineAnchor[2] = {0.0f, 0.0f};
    float lineEnd[2] = {0.0f, 0.0f};
    float lineSnapped[2] = {0.0f, 0.0f};
    TabletInput lineStartSample;
    TabletInput lineEndSample;
    bool altHeld = false;
    bool ctrlHeld = false;
    bool spaceHeld = false;
    bool spacePan = false;
    double lastPanPoint[2] = {0.0, 0.0};
    bool ctrlSpaceZoom = false;
    double zoomDragStart[2] = {0.0, 0.0};
    float zoomDragStartZoom = 1.0f;
    bool middlePan = false;
    bool rotateKeyHeld = false;
    bool rotationDrag = false;
    bool brushAdjustDrag = false;
    bool brushAdjustByBarrel = false;
    bool eyedropperDrag = false;
    // Held keys and the spring-loaded gestures of the keyboard.
    bool shiftHeld = false;
    bool rotateDragged = false;
    double rotatePrev[2] = {0.0, 0.0};
    float rotateAccum = 0.0f;
    bool zoomKeyInEdit = false;
    bool springZoom = false;
    bool springZoomUsed = false;
    bool springZoomRestore = false;
    ToolType springZoomSavedTool = ToolType::Brush;
    bool zoomDragActive = false; // the zoom tool's drag: pending from press to release
    bool zoomDragMoved = false;
    double zoomToolStart[2] = {0.0, 0.0};
    float zoomToolStartZoom = 1.0f;
    bool eyedropperKeyHeld = false;
    bool eyedropperSampled = false;
    bool springTool = false;
    ToolType springSavedTool = ToolType::Brush;
    int pendingDigit = -1;
    bool pendingDigitShift = false;
    QElapsedTimer digitTimer;
    std::unique_ptr<QKeyEvent> pendingRelease; // a held key's release within its grace
    QTimer* releaseGraceTimer = nullptr;
    // The move tool.
    bool moveDragging = false;
    float moveLastPoint[2] = {0.0f, 0.0f};
    double moveAccumX = 0.0;
    double moveAccumY = 0.0;
    double layerMoveX = 0.0;
    double layerMoveY = 0.0;
    bool wholeLayerMove = false;
    bool duplicating = false;
    std::vector<TileRecord> moveBeforeTiles;
    std::vector<TileKey> moveSavedKeys;
    FloatingSelection floating;
    SelectionToolState selectionTool;
    ModalEdits modal;
    HudPickerHook hudPickerHook;
    bool gradientPathShapeSelected = false;
    bool hudGreyOnly = false;
    bool hudClassicDisc = false;
    std::optional<StabiliserOptions> stabiliserOptions;
    const ToolOptionsSource* toolOptionsSource = nullptr;
    QTimer* buildUpTimer = nullptr;
    float buildUpPosition[2] = {0.0f, 0.0f};
    float lastStrokeEndX = 0.0f;
    float lastStrokeEndY = 0.0f;
    bool lastStrokeEndValid = false;
    TabletManager tablet;
    // 13.
    Stabiliser brushStabiliser;
    Stabiliser lassoStabiliser;
    Stabiliser lassoPaintStabiliser;
    // 14.
    QElapsedTimer frameClock;
    // 15.
    float lastPointerX = -1000.0f;
    float lastPointerY = -1000.0f;
    float lastPressure = 0.0f;
    bool pointerOverCanvas = false;
    float liveRadius = -1.0f;
    float liveRadiusSize = -1.0f;
    // 16.
    int cursorMode = 0;
    int lassoCursorMode = 0;
    bool eyedropperMode = false;
    bool eraserMode = false;
    bool sampleAllLayers = false;
    // 19. View slots of the number keys.
    std::array<ViewBookmark, kViewSlotCount> viewSlots{};
    uint16_t viewSlotFlags = 0;
    // 21.
    ToolType tool = ToolType::Brush;
    // 24. Lasso paint draws four seeds from this at the start of each shape.
    std::mt19937 lassoPaintRandom{std::random_device{}()};

    // Overlays, quick mask and mask commands.
    std::vector<uint8_t> quickMaskSavedSelection;
    bool quickMaskColoursSaved = false;
    LassoPaintState lassoPaint;
    std::unique_ptr<SelectionRenderer> selectionOverlay; // made with the GL context
    const Selection* antsSelection = nullptr;            // the selection the ants texture holds
    Document* sourceDocument() const;
    void dropQuickMaskCaches();
    void invalidateLayerCaches(const void* layer);
    void invertLayerPixels();
    void invertCanvasRegion(TiledCanvas& canvas, int32_t targetId, const char* label);
    void invertQuickMask();
    void commitQuickMaskCoverage(Document& doc, const std::vector<uint8_t>& coverage,
                                 std::vector<TileRecord> before, const Rect& region, const char* label);
    static void restrictCoverageToSelection(const Document& doc, std::vector<uint8_t>& coverage,
                                            const std::vector<uint8_t>& old);
    bool quickMaskSessionOnly(const Document& doc) const;
    // Free Transform and the selection transform.
    TransformSession transformSession{toolHost};
    void syncTransformModes();
    void uploadTransformPreview(int& slot, const FreeTransformState& state);
    void uploadWarpPreviewMesh(int slot, const FreeTransformState& state);
    void paintTransformHandles();
    void drawTransformBox(QPainter& painter, const TransformBox& box, bool hoversPivot) const;
    void paintWarpOverlay(QPainter& painter) const;
    QPolygonF warpIsoCurve(bool alongU, double t) const;
    // Gradient tool: the drag and commit, the path session over them, the panel they read;
    // straight lines: moved past 3 screen pixels, and the pointer's last canvas point.
    GradientTool gradientTool{toolHost};
    std::function<void()> paneSettle;
    GradientPathSession gradientSession{toolHost, gradientTool};
    const GradientToolOptions* gradientOptions = nullptr;
    void syncGradientModal();
    void paintGradientHud(QPainter& painter);
    void paintGradientPreview(QPainter& painter);
    bool lineMoved = false;
    QPointF linePointer;
    // The type tool (canvas_widget_type.cpp): the edit in progress and the style of new type
    // layers, which the tool options' text controls set.
public:
    void cancelTypeEdit();
    void setTextFont(const QString& family);
    void setTextSize(float pixels);
    void setTextBold(bool on);
    void setTextItalic(bool on);
    void setTextAlign(int align);
    const TypeTool& typeToolState() const { return typeTool; }

private:
    // The modal flags the dispatch and the keys read follow the tool's state.
    void syncTypeToolFlags();
    // Drops what the renderer caches of one layer, leaving the other layers' caches alone.
    void invalidateLayerCaches(int32_t layerIndex, const void* canvas);
    TypeTool typeTool{toolHost};
    // Selection tools, eyedropper, clone source, crop and fill.
    std::optional<MagicWandOptions> magicWandOptions;
    CropFrame cropFrame;
    std::weak_ptr<Document> cloneSourceDocument;  // the painting the clone point belongs to
    std::weak_ptr<Document> cloneSampledDocument; // the painting the frozen block was read from
    bool cloneFromComposite = false;
    SelectionTools selectionDriver{toolHost, selectionTool};

    // View panes: a renderer made by the installed factory; work done with the context
    // current when GL is initialised.
    static std::unique_ptr<PaneRenderer> makePaneRenderer();
    void withContext(const std::function<void()>& work);
    // Liquify: the session record (the first target), the further targets, the engine, the
    // zoom the preview was last rendered at, the repeat timer and the Alt + right drag.
    LiquifySession liquify;
    std::vector<LiquifySession> liquifyExtras;
    std::unique_ptr<LiquifyGpu> liquifyGpu;
    float liquifyPreviewZoom = 0.0f;
    QTimer* liquifyTimer = nullptr;
    struct LiquifyDrag {
        bool active = false;
        double horizontal = 0.0;
        double vertical = 0.0;
        float startSize = 0.0f;
        float startStrength = 0.0f;
        double sumHorizontal = 0.0;
        double sumVertical = 0.0;
        bool verticalDominant = false;
    } liquifyDrag;
    void liquifyDab(QPointF canvasPoint, QPointF step);
    void refreshLiquifyPreview();
    void renderLiquifyInto();
    void replayLiquifyTo(int position);
    void applyLiquifyStroke(const std::vector<LiquifyDab>& stroke);
    void restoreLiquifyTargets();
    void teardownLiquify();
    void releaseLiquifyGl();
    float liquifyViewZoom() const;
    void liquifyKey(bool sizeUp, bool shift);
    void liquifyAltDragMove(double screenDx, double screenDy);
    void liquifyHud();
    void paintLiquifyDragHud(QPainter& painter);
    std::vector<TiledCanvas*> liquifyCanvases() const;
    // Canvas cursors, the alt-drag adjustment and the heads-up colour picker
    // (canvas_widget_cursor.cpp).
    AltDragState altDrag;
    QPointF altDragPrevious;
    QPoint altDragGlobalStart;
    std::shared_ptr<HudPicker> hudPicker;
    Colour lastSwatchColour{0.5f, 0.5f, 0.5f, 1.0f};
    struct ClonePreviewCache {
        QImage image;
        uint64_t generation = ~uint64_t(0);
        bool fit = false;
        bool alpha = false;
        QRect area;
    } clonePreview;
    bool cursorPassShown() const;
    void cursorRadii(float* live, float* full) const;
    bool eyedropperHudOn() const;
    bool eyedropperHidesBrushCursor() const;
    void beginAltDrag(float x, float y);
    void altDragMotion(double dx, double dy);
    void resetAdjustHud();
    void paintBrushCursor(QPainter& painter, float x, float y, float liveR, float fullR, bool eraser);
    void paintPointerCursor(QPainter& painter, float x, float y, float size, bool dot, float opacity,
                            bool skipDark);
    bool paintFootprint(QPainter& painter, float x, float y, float r, bool square, const QColor& colour,
                        float opacity, bool hatched);
    void paintBrushRing(QPainter& painter, float x, float y, float r, float outerR, float opacity,
                        bool hatched);
    bool paintStampPreview(QPainter& painter, const std::shared_ptr<const StampTexture>& shape, float x,
                           float y, float r, const QColor& colour, bool mirror, float angle, float opacity);
    bool paintHatchedStamp(QPainter& painter, const std::shared_ptr<const StampTexture>& shape, float x,
                           float y, float r, bool mirror, float angle, float opacity);
    bool paintCloneSourcePreview(QPainter& painter, const std::shared_ptr<const StampTexture>& shape, float x,
                                 float y, float r, bool mirror, float angle, float opacity);
    void paintDragHud(QPainter& painter, float x, float y);
    void paintEyedropperSwatch(QPainter& painter, float x, float y, const Colour& sampledColour);
    // Lasso paint: the tool's input, the preview job and its task, the shown preview, the
    // sample cache and the commit job with its task and poll timer.
    void lassoPaintShapeOpened();
    void lassoPaintOutlineChanged(bool dropImage);
    void lassoPaintProximityLost();
    void resetLassoPaint();
    void showLassoPaintPreview();
    void syncLassoPaintModal();
    Qt::KeyboardModifiers lassoPaintModifiers() const;
    int64_t lassoPaintClockMs() const;
    void sampleLassoPaintUnderPixels(const Document& doc, const QImage& mask, bool pickupAll, bool overWhite);
    LassoPaintTool lassoPaintTool{toolHost, lassoPaintRandom};
    std::optional<LassoPaintSettings> lassoPaintOptions;
    LassoPaintPreviewJob lassoPreviewJob;
    std::future<void> lassoPreviewFuture;
    bool lassoPreviewPending = false;
    bool lassoPreviewValid = false;
    bool lassoPreviewStale = false;
    std::array<QPointF, 4> lassoPreviewCorners{};
    QTransform lassoPreviewTransform;
    int lassoPreviewPointCount = 0;
    QElapsedTimer lassoRebuildTimer;
    int64_t lassoLastBuildMs = -30;
    std::function<int64_t()> lassoClock;
    LassoPaintSampleCache lassoSampleCache;
    LassoPaintCommitJob lassoCommitJob;
    std::future<void> lassoCommitFuture;
    bool lassoCommitPending = false;
    QTimer* lassoCommitPoll = nullptr;
    int lassoCommitThreads = 0;

    // The host the canvas tools of src/tools are driven through.
    friend class CanvasToolHost;
    CanvasToolHost toolHost{*this};
};

} // namespace vesk
