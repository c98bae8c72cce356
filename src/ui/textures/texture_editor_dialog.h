#pragma once

#include "brush/texture_compose.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace vesk {

class CanvasWidget;
class Filter;
class TextureLibrary;
class TextureTileView;
enum class AdjustmentType : uint8_t;

// The modal editor in which a texture (or a capture of the canvas) is prepared before it goes
// into the texture library. It keeps a base image apart from live controls (offset, scale, seam
// band, matte and tone) that only the preview shows; a bake step composes the live values into
// the base image, applies its own operation and puts the controls back to neutral, so what the
// user saw becomes the new base. Bakes are undone through the editor's own stacks (whole images
// under a byte budget), apart from any document's history. Saving composes the live values a
// last time; the caller reads resultImage(), isGreyscale(), textureName() and saveAsDuplicate()
// after exec() returned Accepted and writes the library itself. Every control carries its
// member name as object name. Main thread only.
class TextureEditorDialog : public QDialog {
    Q_OBJECT

public:
    // fromSelection picks the mode: a capture of the canvas ("New Texture from Selection") or a
    // library texture ("Edit Texture", which can also save a duplicate). hasColour false starts
    // in greyscale. canvas and library are not owned; canvas may be null.
    TextureEditorDialog(const QImage& image, const QString& name, bool hasColour, bool fromSelection,
                        QWidget* parent = nullptr, CanvasWidget* canvas = nullptr,
                        TextureLibrary* library = nullptr);
    ~TextureEditorDialog() override;

    // The finished texture: RGBA8888, at most 4096 a side, never empty after an accepted run.
    const QImage& resultImage() const { return resultImage_; }
    // Store without the colour plane.
    bool isGreyscale() const;
    // The name, trimmed; "Texture" when nothing is left.
    QString textureName() const;
    // True only when "Save Duplicate" closed the dialog.
    bool saveAsDuplicate() const { return saveAsDuplicate_; }

    const QImage& baseImage() const { return baseImage_; }
    const QImage& previewSource() const { return previewSource_; }
    TextureTileView* tileView() const { return tileView_; }
    int undoDepth() const { return int(undoStack_.size()); }
    int redoDepth() const { return int(redoStack_.size()); }

    // The image passed through the live values as the controls hold them now.
    QImage composePreview(const QImage& image) const;
    // Hands the preview (or the override an adjustment run shows) to the tile view.
    void refreshPreview();

    // Bake steps: each records an undo entry first.
    void applyResize(QSize size);
    void rotate90Clockwise();
    void rotate90CounterClockwise();
    void flipHorizontal();
    void flipVertical();
    void rotateExpanded(double degrees);
    void rotateInPlace(double degrees);
    // The tile view's crop rectangle; nothing at all below 2 x 2.
    void applyCrop();
    // Nothing at all when nothing is visible or nothing would be cut.
    void trimTransparentEdges();

    void undo();
    void redo();

    // An adjustment of the composed texture in its own modal dialog, which the preview shows
    // while it is open; OK bakes the result as one undo step.
    void runAdjustment(AdjustmentType type);
    // A filter over a one-layer document holding the composed texture, in the ordinary filter
    // dialog (which needs the canvas); OK bakes the result as one undo step.
    void runFilter(std::unique_ptr<Filter> filter);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Frame (texture_editor_dialog.cpp).
    void buildZoomRow(QBoxLayout* column);
    void buildTileCheckbox(QBoxLayout* row);
    void buildGuideControls(QBoxLayout* row);
    void buildButtonBox(QVBoxLayout* outer, bool fromSelection);
    void installUndoShortcut();
    void installRedoShortcut();
    void onTileToggled(bool on);
    void onZoomSliderChanged(int value);
    void onViewZoomChanged(int percent);
    void onGuideButtonClicked(int id);
    void applyGuideSettings();
    void syncTileControls();
    void syncControls();
    void updateSizeLabel();
    TextureLiveValues liveValues() const;
    TextureEditState captureState() const;
    void pushUndo();
    void trimUndo();
    void restoreState(const TextureEditState& entry);
    void updateUndoButtons();
    void revertToOriginal();
    void finishAndAccept();
    // The one bake sequence: undo entry, full-size composition, the step's transform (none
    // merges the live values only), a new base when the outcome is not null.
    void bake(const std::function<QImage(const QImage&)>& transform);

    // Adjustments and filters (texture_editor_filters.cpp).
    void buildAdjustmentsMenu(QBoxLayout* layout);

    // Sections (texture_editor_sections.cpp).
    void buildNameRow(QVBoxLayout* column);
    void buildAdjustSection(QVBoxLayout* column);
    void buildMatteRow(QBoxLayout* group);
    void buildOffsetSection(QVBoxLayout* column);
    void buildScaleSection(QVBoxLayout* column);
    void buildTransformSection(QVBoxLayout* column);
    void buildSeamlessSection(QVBoxLayout* column);
    void buildCropSection(QVBoxLayout* column);
    void buildResizeSection(QVBoxLayout* column);
    QSlider* addSliderRow(QBoxLayout* layout, const QString& label, int minimum, int maximum, int value,
                          QLabel** valueLabel);
    void onGreyscaleToggled(bool on);
    void onMatteButtonClicked(int id);
    void syncMatteControls();
    void pickMatteFromScreen();
    void onScaleSliderChanged(int value);
    void onScaleSpinChanged(int value);
    void onCropChanged(const QRect& rect);
    void resetCrop();
    void onResizeWidthChanged(int width);
    void onResizeHeightChanged(int height);
    void resizeToSpins();
    void resizeToPowerOfTwo();

    QImage baseImage_;
    QImage originalImage_;
    QImage previewSource_;
    QImage resultImage_;
    std::vector<TextureEditState> undoStack_;
    std::vector<TextureEditState> redoStack_;
    TextureTileView* tileView_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QCheckBox* tileCheck_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QLabel* tileEdgesLabel_ = nullptr;
    QButtonGroup* guideGroup_ = nullptr;
    QToolButton* guideCustomButton_ = nullptr;
    QList<QWidget*> guideWidgets_;
    QColor guideColour_;
    int guideMode_ = 1;
    QRect screenArea_;
    QSlider* brightnessSlider_ = nullptr;
    QSlider* contrastSlider_ = nullptr;
    QLabel* brightnessValueLabel_ = nullptr;
    QLabel* contrastValueLabel_ = nullptr;
    QCheckBox* invertColoursCheck_ = nullptr;
    QCheckBox* invertValuesCheck_ = nullptr;
    QCheckBox* greyscaleCheck_ = nullptr;
    QButtonGroup* matteGroup_ = nullptr;
    QToolButton* matteCustomButton_ = nullptr;
    QToolButton* matteNoneButton_ = nullptr;
    QPushButton* flattenButton_ = nullptr;
    QColor matteColour_ = QColor(255, 255, 255);
    int matteMode_ = 0;
    QSlider* offsetXSlider_ = nullptr;
    QSlider* offsetYSlider_ = nullptr;
    QLabel* offsetXValueLabel_ = nullptr;
    QLabel* offsetYValueLabel_ = nullptr;
    QSlider* scaleSlider_ = nullptr;
    QSpinBox* scaleSpin_ = nullptr;
    bool scaleSyncing_ = false;
    QSlider* bandSlider_ = nullptr;
    QCheckBox* transparencyOnlyCheck_ = nullptr;
    QLabel* bandValueLabel_ = nullptr;
    QLabel* cropHintLabel_ = nullptr;
    QLabel* cropInfoLabel_ = nullptr;
    QPushButton* cropButton_ = nullptr;
    QPushButton* clearCropButton_ = nullptr;
    QSpinBox* resizeWidthSpin_ = nullptr;
    QSpinBox* resizeHeightSpin_ = nullptr;
    QCheckBox* constrainCheck_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* redoButton_ = nullptr;
    bool resizeSyncing_ = false;
    bool zoomSyncing_ = false;
    bool saveAsDuplicate_ = false;
    // Shown instead of the composed preview while an adjustment or filter dialog previews.
    QImage previewOverride_;
    QToolButton* filtersButton_ = nullptr;
    CanvasWidget* canvas_ = nullptr;
    TextureLibrary* library_ = nullptr;
};

// The scale slider is a log view of the percentage: 0 is 25 %, 50 is 100 %, 100 is 400 %.
int scalePercentToSlider(int percent);
int scaleSliderToPercent(int position);

} // namespace vesk
