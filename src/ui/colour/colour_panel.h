#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

#include "core/colour.h"
#include "core/quantise_settings.h"
#include "ui/widgets/slider_gutter.h"

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QSlider;
class QSpacerItem;
class QSpinBox;
class QVBoxLayout;

namespace vesk {

class ColourWheel;
class DockTitleBar;
class FgBgWidget;
class GradientSlider;
class LimitedPaletteWidget;
class QuantiseDialog;
class RecentColoursWidget;
class SliderGroupBlock;
class TransparentGrip;
class WheelArea;

// The docked panel in which the painter chooses the colour to paint with. Hue, saturation and
// value are the one true copy of the colour; the wheel, the HSV, RGB and Lab slider groups,
// their spin boxes and the RGB colour are all derived from them, so a grey keeps the hue it
// had and black keeps hue and saturation. Every user edit ends in one colourChanged (alpha 1,
// reduced when the quantise record is enabled). Below the pickers sit the on-canvas picker's
// size, the brush's hue blend and the eyedropper's two options. The panel keeps its own layout
// choices under "colourPanel/" and writes them at once. Main thread only.
//
// The construction and the colour entry points are in colour_panel.cpp, the slider groups and
// the value-only mode in colour_panel_groups.cpp, the menu, stored layout, block reordering and
// the transparent floating look in colour_panel_layout.cpp.
class ColourPanel : public QWidget {
    Q_OBJECT

public:
    // The ten slider rows; K exists only while the value-only mode needs its grey block.
    enum Row : int { H = 0, S, V, R, G, B, L, LabA, LabB, K, RowCount };

    explicit ColourPanel(QWidget* parent = nullptr);
    ~ColourPanel() override;

    // Both do nothing while the panel is pushing its state into its controls. setColour keeps
    // the hue of a grey and the hue and saturation of black; setHsv stores what it is given.
    void setColour(const Colour& colour, bool emitChange);
    void setHsv(float hue, float saturation, float value, bool emitChange);
    // Pushes hue, saturation and value into every control; the callers hold `syncing`.
    void syncFromHsv();
    // Only one lightness slider stays usable while on (quick mask, greyscale quantising).
    void setGreyscaleOnly(bool on);
    // Selects the item nearest to n without writing the setting.
    void setSampleSize(int n);
    // The pair's two squares take the colours and repaint.
    void setForegroundBackground(const Colour& foreground, const Colour& background);
    // Applies the quantise record as the owner or the quantise dialog left it.
    void onQuantiseChanged();
    void openQuantiseDialog();
    void refreshSliderStrips();
    void ensureTempGreyBlock();

    float hue() const { return hue_; }
    float saturation() const { return saturation_; }
    float value() const { return value_; }
    const Colour& colour() const { return colour_; }
    bool isSyncing() const { return syncing_; }
    bool greyscaleOnly() const { return greyscaleOnly_; }
    // The canvas's last quick-mask greyscale announcement, kept by the owner.
    bool maskGreyscale() const { return maskGreyscale_; }
    void setMaskGreyscale(bool on) { maskGreyscale_ = on; }
    bool quantiseGreyscale() const { return quantiseGreyscale_; }
    // The owner writes the record, then calls onQuantiseChanged.
    QuantiseSettings& quantiseSettings() { return quantise_; }

    ColourWheel* wheel() const { return wheel_; }
    WheelArea* wheelArea() const { return wheelArea_; }
    FgBgWidget* fgBg() const { return fgBg_; }
    RecentColoursWidget* recentColours() const { return recent_; }
    LimitedPaletteWidget* limitedPalette() const { return limitedPalette_; }
    // The pickers that the palette strip replaces.
    QWidget* body() const { return body_; }
    QWidget* topRow() const { return topRow_; }
    QWidget* moreControls() const { return moreControls_; }
    QMenu* optionsMenu() const { return optionsMenu_; }
    QCheckBox* sampleAllLayersBox() const { return sampleAllLayers_; }
    QComboBox* sampleSizeCombo() const { return sampleSizeCombo_; }
    QSlider* hudSizeSlider() const { return hudSizeSlider_; }
    QSlider* hueBlendSlider() const { return hueBlendSlider_; }
    QSpinBox* hueBlendSpin() const { return hueBlendSpin_; }
    GradientSlider* slider(Row row) const { return sliders_[size_t(row)]; }
    QSpinBox* spin(Row row) const { return spins_[size_t(row)]; }
    GradientSlider* lockedSlider() const { return lockedSlider_; }
    SliderGroupBlock* hsvBlock() const { return hsvBlock_; }
    SliderGroupBlock* rgbBlock() const { return rgbBlock_; }
    SliderGroupBlock* labBlock() const { return labBlock_; }
    SliderGroupBlock* greyBlock() const { return greyBlock_; }
    const std::vector<SliderGroupBlock*>& blockOrder() const { return blockOrder_; }
    QWidget* dropIndicator() const { return dropIndicator_; }
    TransparentGrip* resizeGrip() const { return resizeGrip_; }
    bool transparentApplied() const { return transparentApplied_; }
    // Null until the "Q" button first opened it.
    QuantiseDialog* quantiseDialog() const { return quantiseDialog_; }

    // The options menu's entries, in its order.
    QAction* hsvAction() const { return hsvAction_; }
    QAction* rgbAction() const { return rgbAction_; }
    QAction* labAction() const { return labAction_; }
    QAction* lockSliderOrderAction() const { return lockSliderOrderAction_; }
    QAction* showWheelAction() const { return showWheelAction_; }
    QAction* showFgBgAction() const { return showFgBgAction_; }
    QAction* showRecentSwatchesAction() const { return showRecentSwatchesAction_; }
    QAction* showMoreControlsAction() const { return showMoreControlsAction_; }
    QAction* transparentBackgroundAction() const { return transparentBackgroundAction_; }
    QAction* popupMatchesWheelAction() const { return popupMatchesWheelAction_; }

    // The reordering gestures of a block's gutter, as the blocks report them.
    void beginBlockDrag(SliderGroupBlock* block);
    void moveBlockDrag(QPoint globalPos);
    void endBlockDrag(QPoint globalPos);
    // Puts the block before `before`, or after the last visible block when that is null.
    void moveBlock(SliderGroupBlock* block, SliderGroupBlock* before);

    // The sample sizes of the combo: 1, 3, 5, 11, 31, 51, 101; on a tie the smaller one.
    static int nearestSampleSize(int n);

signals:
    void colourChanged(vesk::Colour colour);
    void hudPickerSizeChanged(float size);
    void sampleAllLayersChanged(bool enabled);
    void hueBlendChanged(float amount);
    void quantiseSettingsChanged(vesk::QuantiseSettings settings);
    void addQuantiseAsLayerFilter(vesk::QuantiseSettings settings);
    void popupWheelModeChanged(int mode, bool sync);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    using ColourFunction = std::function<Colour(float)>;
    struct RowPair {
        GradientSlider* slider = nullptr;
        QSpinBox* spin = nullptr;
    };

    // colour_panel.cpp
    void buildMoreControls();
    void emitColour();
    void setHueBlend(int value);
    void rebuildSampleAllLayersTooltip();

    // colour_panel_groups.cpp
    QWidget* buildHsvGroup(QList<GutterLabel>& rows);
    QWidget* buildRgbGroup(QList<GutterLabel>& rows);
    QWidget* buildLabGroup(QList<GutterLabel>& rows);
    QWidget* makeGroupWidget();
    RowPair addGutterRow(QVBoxLayout* target, const QString& label, int minimum, int maximum,
                         ColourFunction colourFunction, std::function<void()> edit, QList<GutterLabel>& rows);
    // Every ramp colour but the grey row's shows its quantised band while the show flag is set.
    Colour previewed(Colour c) const;
    void editFromHsvRows();
    void editFromRgbRows();
    void editFromLabRows();
    void applyGreyscaleLock(bool on);
    void removeGreyBlock();

    // colour_panel_layout.cpp
    void buildOptionsMenu();
    void loadVisibility();
    void saveVisibility();
    void applyLockState(bool locked);
    void applyWheelVisibility();
    void loadGroupOrder();
    void saveGroupOrder();
    void relayoutBlocks();
    void applyTransparentBackground(bool force);

    ColourWheel* wheel_ = nullptr;
    WheelArea* wheelArea_ = nullptr;
    FgBgWidget* fgBg_ = nullptr;
    RecentColoursWidget* recent_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QAction* hsvAction_ = nullptr;
    QAction* rgbAction_ = nullptr;
    QAction* labAction_ = nullptr;
    QAction* popupMatchesWheelAction_ = nullptr;
    QAction* lockSliderOrderAction_ = nullptr;
    QAction* showWheelAction_ = nullptr;
    QAction* showFgBgAction_ = nullptr;
    QWidget* topRow_ = nullptr;
    QHBoxLayout* topRowLayout_ = nullptr;
    QVBoxLayout* mainLayout_ = nullptr;
    QSpacerItem* bottomSpacer_ = nullptr;
    QAction* showMoreControlsAction_ = nullptr;
    QAction* showRecentSwatchesAction_ = nullptr;
    QAction* transparentBackgroundAction_ = nullptr;
    QWidget* moreControls_ = nullptr;
    bool transparentBackground_ = false;
    bool titleBarHooked_ = false;
    bool transparentApplied_ = false;
    // Set while the stored choices are being applied: applying them writes nothing back.
    bool loadingVisibility_ = false;
    bool shown_ = false;
    TransparentGrip* resizeGrip_ = nullptr;
    // The dock may delete a title bar it was given; the pointer notices and one is made again.
    QPointer<DockTitleBar> floatingTitleBar_;
    QWidget* hsvGroup_ = nullptr;
    QWidget* rgbGroup_ = nullptr;
    QWidget* labGroup_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    SliderGroupBlock* hsvBlock_ = nullptr;
    SliderGroupBlock* rgbBlock_ = nullptr;
    SliderGroupBlock* labBlock_ = nullptr;
    bool greyscaleOnly_ = false;
    bool maskGreyscale_ = false;
    bool quantiseGreyscale_ = false;
    GradientSlider* lockedSlider_ = nullptr;
    SliderGroupBlock* greyBlock_ = nullptr;
    std::vector<SliderGroupBlock*> blockOrder_;
    QWidget* dropIndicator_ = nullptr;
    SliderGroupBlock* draggedBlock_ = nullptr;
    SliderGroupBlock* dropBefore_ = nullptr;
    bool dropValid_ = false;
    std::array<GradientSlider*, RowCount> sliders_{};
    std::array<QSpinBox*, RowCount> spins_{};
    QSlider* hudSizeSlider_ = nullptr;
    QSpinBox* hudSizeSpin_ = nullptr;
    QSlider* hueBlendSlider_ = nullptr;
    QSpinBox* hueBlendSpin_ = nullptr;
    QCheckBox* sampleAllLayers_ = nullptr;
    QComboBox* sampleSizeCombo_ = nullptr;
    bool sampleSizeGuard_ = false;
    LimitedPaletteWidget* limitedPalette_ = nullptr;
    QWidget* body_ = nullptr;
    float hue_ = 0.0f;
    float saturation_ = 0.0f;
    float value_ = 0.0f;
    Colour colour_{0.0f, 0.0f, 0.0f, 1.0f};
    bool syncing_ = false;
    QuantiseSettings quantise_;
    QuantiseDialog* quantiseDialog_ = nullptr;
};

} // namespace vesk
