#pragma once

#include "canvas/canvas_widget.h"
#include "canvas/tool_options_source.h"
#include "canvas/tool_type.h"
#include "document/layers/fill_data.h"
#include "tools/gradient_settings.h"
#include "tools/lasso_paint_settings.h"
#include "ui/panels/lasso_paint_controls.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QAbstractButton;
class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QResizeEvent;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace vesk {

class BarFlowLayout;
class TextureAsset;
class TextureLibrary;

// The thin bar of options for the tool in hand: one page per tool or tool mode in a stack,
// one page shown at a time. It changes no document itself; every user action on a page leaves
// as one of its signals, and the window pushes the canvas's state back in through the setters.
// Its height follows the page: a page that wraps onto more rows makes the bar taller, never
// lower than one row of 32 pixels. The canvas reads the stabiliser, the magic wand and the
// gradient settings from it at the moment it needs them. Main thread only.
//
// The stabiliser and lasso paint pages are built with the bar; every other page's widgets are
// built the first time the page is shown or one of its widgets is asked for. Until then the bar
// keeps the page's values itself, so that every setter and every getter works the same either
// way, and building a page sends no signal.
class ToolOptionsPanel : public QFrame, public ToolOptionsSource, public GradientToolOptions {
    Q_OBJECT

public:
    // Page indices in the stack; the order of construction fixes them.
    enum Page {
        EmptyPage = 0,
        FillPage = 1,
        TextPage = 2,
        StabiliserPage = 3,
        ZoomPage = 4,
        FreeTransformPage = 5,
        MovePage = 6,
        SelectionTransformPage = 7,
        CropPage = 8,
        LassoPaintPage = 9,
        GradientPage = 10,
        EyedropperPage = 11,
        PageCount = 12,
    };

    static constexpr int kMinimumHeight = 32;

    explicit ToolOptionsPanel(QWidget* parent = nullptr);
    ~ToolOptionsPanel() override;

    // The page choice. The tool always turns the page; the three modes only when they change.
    // A Free Transform that starts refreshes the repeat buttons; one that ends takes warp off
    // the page without asking the canvas to end it (the canvas ended it already).
    void setTool(ToolType tool);
    void setEyedropperMode(bool on);
    void setTransformMode(bool on);
    void setSelectionTransformMode(bool on);
    // Shows the page of the current state (eyedropper over Free Transform over selection
    // transform over the tool), then fits the height.
    void showToolPage();
    // The bar's fixed height follows the current page's height for the width left to it.
    void fitToContents();

    ToolType tool() const { return tool_; }
    bool eyedropperMode() const { return eyedropper_; }
    bool transformMode() const { return transform_; }
    bool selectionTransformMode() const { return selectionTransform_; }
    int currentPage() const;
    // Every page built, as the stack's users expect to find them.
    QStackedWidget* pageStack() const;
    bool isPageBuilt(int page) const { return page >= 0 && page < PageCount && built_[size_t(page)]; }
    // Builds the page's widgets if they are not built yet; sends nothing.
    void ensurePage(int page) const;
    int barHeight() const { return barHeight_; }
    bool isLoading() const { return loading_; }

    // The stroke stabiliser values: read from the settings when the bar was built, then as the
    // user sets them in any stabiliser group.
    const StabiliserOptions& stabiliserValues() const { return stabiliser_; }
    StabiliserOptions stabiliserOptions() const override { return stabiliser_; }
    // The wand page's Tolerance, Range and Contiguous as they stand.
    MagicWandOptions magicWandOptions() const override;
    const std::vector<GradientStop>& customGradientStops() const { return customStops_; }
    // The lasso paint band spacing remembered for the smear sources Noise, Slice and Wrap.
    const std::array<int, 3>& bandSpacingPerSource() const { return bandPerSource_; }
    const QList<QFrame*>& groupWells() const { return groupWells_; }

    // The row builders the pages share; each adds to the layout it is given.
    // A sunken well of grouped controls ("lpGroup"), remembered by the bar.
    QFrame* addGroupWell(QLayout* layout);
    // The same well; returns its row, into which the group's controls go.
    QHBoxLayout* addGroupRow(QLayout* layout);
    QFrame* addSeparator(QLayout* layout);
    // A caption and a whole-pixel spin box that reports a typed value only when editing ends.
    QDoubleSpinBox* addPixelSpin(QLayout* layout, const QString& label, double minimum, double maximum,
                                 const QString& toolTip);
    // The bar's spin box: focus by click only, a typed value taken when editing ends, and the
    // focus handed back then, so that single-key shortcuts reach the canvas again.
    static void prepareSpinBox(QAbstractSpinBox* spin);

    // One stabiliser group, left to right: "Stabiliser:", the mode, the value's label, its
    // slider and spin box, "Catch up". The widgets belong to the page they sit on.
    struct StabiliserControls {
        QComboBox* mode = nullptr;
        QLabel* valueLabel = nullptr;
        QSlider* slider = nullptr;
        QSpinBox* spin = nullptr;
        QCheckBox* catchUp = nullptr;
    };
    // Appends a stabiliser group to layout, its slider width wide. Every group shows the same
    // four values; an edit in one shows in all.
    void buildStabiliserRow(QLayout* layout, int sliderWidth);
    const QList<StabiliserControls>& stabiliserGroups() const { return stabiliserGroups_; }
    // Brings every stabiliser group in line with the values, then fits the height.
    void updateStabiliserLabels();

    // The window pushes the canvas's state in; none of these sends a signal back.
    void setTextStyle(const QString& family, double size, bool bold, bool italic, int align);
    void setCropGeometry(double x, double y, double w, double h);
    // Selects the sample size nearest to side; the settings are left as they are.
    void setSampleSize(int side);
    void setSampleAllLayers(bool on);

    // --- the gradient page (tool_options_gradient.cpp)
    // The page's settings as one record; the record's defaults where a control is missing.
    GradientSettings gradientSettings() const override;
    // Reads every "gradient/" key into the controls; sends nothing and writes nothing back.
    void loadGradientSettings();
    // Writes every "gradient/" key from the controls; nothing while loading.
    void saveGradientSettings();
    // Redraws the ramp picture on the ramp button from the custom stops.
    void updateGradientPreview();
    // Opens the ramp dialog on the custom stops (the gradient switches to Custom first); the
    // stops follow the dialog live, OK keeps them, Cancel puts the old ones back.
    void editGradientRamp();
    // Shows the path style's ten widgets exactly while the style is the path.
    void updatePathControls();
    // The ramp picture as last drawn (70 x 16).
    const QImage& gradientRampPicture() const {
        ensurePage(GradientPage);
        return rampPicture_;
    }

    struct GradientControls {
        QComboBox* preset = nullptr;
        QPushButton* ramp = nullptr;
        QComboBox* style = nullptr;
        QLabel* wrapLabel = nullptr;
        QComboBox* wrap = nullptr;
        QLabel* bandLabel = nullptr;
        QSlider* band = nullptr;
        QLabel* bandValue = nullptr;
        QLabel* smoothLabel = nullptr;
        QSlider* smooth = nullptr;
        QLabel* smoothValue = nullptr;
        QCheckBox* fillLayer = nullptr;
        QCheckBox* blur = nullptr;
        QSlider* opacity = nullptr;
        QLabel* opacityValue = nullptr;
        QCheckBox* reverse = nullptr;
        QCheckBox* dither = nullptr;
        QCheckBox* transparency = nullptr;
    };
    const GradientControls& gradientControls() const {
        ensurePage(GradientPage);
        return gradient_;
    }

    // --- the lasso paint page (tool_options_lasso.cpp)
    // A fresh record from the page's controls, hidden ones included; the texture ids are the
    // combos' current items, never the pending ids. The defaults before the page exists.
    LassoPaintSettings lassoPaintSettings() const override;
    bool lassoPaintOutlineShown() const override;
    // Reads every "lassoPaint/" key into the controls; writes nothing back.
    void loadLassoPaintSettings();
    // Writes all the "lassoPaint/" keys; nothing while loading.
    void saveLassoPaintSettings();
    // Shows the controls that "Advanced", the fill and the fan source call for, drops the groups
    // left empty, then fits the height.
    void updateLassoPaintControls();
    // Applies a whole record with the controls' signals held back, then updates, saves and
    // announces it once. With keepBandForSource the band shows the spacing remembered for the
    // record's fan source; with resetMissingTextures an empty texture id selects "(none)".
    void setLassoPaintSettings(const LassoPaintSettings& settings, bool keepBandForSource,
                               bool resetMissingTextures);
    // The fan source combo's data, 0..2; 0 before the page exists.
    int fanSourceIndex() const;
    // Sets one control of a lasso paint slider lane (0 opacity, 1 fade, 2 soften, 3 stroke width,
    // 4 bevel, 5 bevel size, 6 light angle, 7 pickup, 8 strength, 9 scale, 10 pressure amount,
    // 11 pressure minimum) as a user's edit would, signals on. Other lanes do nothing.
    void setLassoControlValue(int index, float value);
    // The page's control for a row of the control table, with its caption and value label
    // (either may be null).
    QWidget* lassoControl(LassoControl id) const { return lassoWidgets_[size_t(id)]; }
    QLabel* lassoCaption(LassoControl id) const { return lassoCaptions_[size_t(id)]; }
    QLabel* lassoValueLabel(LassoControl id) const { return lassoValueLabels_[size_t(id)]; }
    const QList<QFrame*>& lassoGroups() const { return lassoGroups_; }
    const QString& pendingTextureId() const { return pendingTextureId_; }
    const QString& pendingMaskTextureId() const { return pendingMaskTextureId_; }
    // The library the lasso page's texture combos list (not owned); refills both at once.
    void setTextureLibrary(TextureLibrary* library);
    TextureLibrary* textureLibrary() const { return textureLibrary_; }
    // Refills a texture combo with "(none)" and the library's textures, keeping its current id,
    // or when it has none the pending id; a library in hand uses the pending id up. Reports
    // nothing.
    void fillTextureCombo(QComboBox* combo, QString& pendingId);
    // Both lasso texture combos with their pending ids, as a change of the library asks.
    void refillTextureCombos();
    // The texture of the combo's current item, its pixels loaded on demand; null without a
    // library, for "(none)" or for an id the library does not hold.
    std::shared_ptr<const TextureAsset> comboTexture(const QComboBox* combo) const;
    std::shared_ptr<const TextureAsset> lassoPaintTexture(bool mask) const override;

    // --- the transform pages (tool_options_transform.cpp)
    // What the window last reported of Transform Again, then the repeat buttons refreshed.
    void setTransformRepeatState(bool available, const QString& name, bool selectionExists, bool hidden);
    // Applies the repeat state to the "Again" and "Again + Copy" buttons of both pages, their
    // tooltips with the keys bound now.
    void refreshTransformButtons();
    void setWarpMode(bool on);
    // The canvas's warp strength, in percent; sends no warpStrengthEdited back.
    void setWarpStrength(double strengthPct);
    void setQuickMaskActive(bool on);
    void setQuickMaskFloatBlend(bool available, int mode);
    // The selection transform box as the canvas holds it; sends nothing back.
    void setSelectionTransformGeometry(double x, double y, double wPercent, double hPercent);
    bool warpOn() const { return warpOn_; }

    struct TransformControls {
        QPushButton* rotateCcw = nullptr;
        QPushButton* rotateHalf = nullptr;
        QPushButton* rotateCw = nullptr;
        QPushButton* flipH = nullptr;
        QPushButton* flipV = nullptr;
        QFrame* repeatSeparator = nullptr;
        QPushButton* again = nullptr;
        QPushButton* againCopy = nullptr;
    };
    // The Free Transform page's own controls.
    struct FreeTransformControls {
        QFrame* blendSeparator = nullptr;
        QLabel* blendLabel = nullptr;
        QComboBox* blend = nullptr;
        QFrame* maskSeparator = nullptr;
        QPushButton* maskView = nullptr;
        QPushButton* warp = nullptr;
        QFrame* warpSeparator = nullptr;
        QLabel* strengthLabel = nullptr;
        QSlider* strength = nullptr;
        QSpinBox* strengthSpin = nullptr;
        QPushButton* resetWarp = nullptr;
        QPushButton* commit = nullptr;
        QPushButton* cancel = nullptr;
    };
    struct SelectionTransformControls {
        std::array<QDoubleSpinBox*, 4> fields{}; // X, Y, W, H
        QPushButton* rotateCcw = nullptr;
        QPushButton* rotateHalf = nullptr;
        QPushButton* rotateCw = nullptr;
        QPushButton* flipH = nullptr;
        QPushButton* flipV = nullptr;
        QPushButton* commit = nullptr;
        QPushButton* cancel = nullptr;
    };
    const TransformControls& boxTransformControls() const {
        ensurePage(FreeTransformPage);
        return boxTransform_;
    }
    const TransformControls& moveControls() const {
        ensurePage(MovePage);
        return moveTransform_;
    }
    const FreeTransformControls& freeTransformControls() const {
        ensurePage(FreeTransformPage);
        return freeTransform_;
    }
    const SelectionTransformControls& selectionTransformControls() const {
        ensurePage(SelectionTransformPage);
        return selectionTransformControls_;
    }

    // The pages' controls, for the window's wiring and for tests.
    struct WandControls {
        QLabel* toleranceLabel = nullptr;
        QSlider* toleranceSlider = nullptr;
        QSpinBox* tolerance = nullptr;
        QSlider* rangeSlider = nullptr;
        QSpinBox* range = nullptr;
        QCheckBox* contiguous = nullptr;
    };
    struct TextControls {
        QFontComboBox* font = nullptr;
        QDoubleSpinBox* size = nullptr;
        QToolButton* bold = nullptr;
        QToolButton* italic = nullptr;
        QComboBox* align = nullptr;
    };
    struct CropControls {
        std::array<QDoubleSpinBox*, 4> fields{}; // X, Y, W, H
        QPushButton* reset = nullptr;
        QPushButton* apply = nullptr;
    };
    struct EyedropperControls {
        QComboBox* sampleSize = nullptr;
        QCheckBox* sampleAllLayers = nullptr;
    };
    struct ZoomControls {
        QPushButton* fitToScreen = nullptr;
        QPushButton* actualPixels = nullptr;
    };
    const WandControls& wandControls() const {
        ensurePage(FillPage);
        return wand_;
    }
    const TextControls& textControls() const {
        ensurePage(TextPage);
        return text_;
    }
    const CropControls& cropControls() const {
        ensurePage(CropPage);
        return crop_;
    }
    const EyedropperControls& eyedropperControls() const {
        ensurePage(EyedropperPage);
        return eyedropperControls_;
    }
    const ZoomControls& zoomControls() const {
        ensurePage(ZoomPage);
        return zoom_;
    }

signals:
    void toleranceChanged(int value);
    void rangeChanged(int value);
    void contiguousChanged(bool checked);
    void lassoPaintOutlineChanged();
    void lassoPaintSettingsChanged();
    void gradientSettingsChanged();
    void textFontChanged(QString family);
    void textSizeChanged(double px);
    void textBoldChanged(bool bold);
    void textItalicChanged(bool italic);
    void textAlignChanged(int align);
    void sampleAllLayersChanged(bool enabled);
    void fitToScreenRequested();
    void actualPixelsRequested();
    void transformFlipRequested(bool horizontal);
    void transformRotateRequested(int quarters);
    void transformAgainRequested(bool copied);
    void transformCommitRequested();
    void transformCancelRequested();
    void warpModeToggled(bool on);
    void warpStrengthEdited(double strengthPct);
    void warpResetRequested();
    void transformPreviewModeChanged(bool asMask);
    void quickMaskFloatBlendEdited(int mode);
    void selectionTransformPositionEdited(double x, double y);
    void selectionTransformScaleEdited(double wPercent, double hPercent);
    void cropGeometryEdited(double x, double y, double w, double h);
    void cropApplyRequested();
    void cropResetRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page builders; each lays its controls out on the page's place in the stack, which
    // the constructor holds for it.
    void buildPage(int page);
    void buildFillPage();
    void buildTextPage();
    void buildStabiliserPage();
    void buildZoomPage();
    void buildTransformPage(BarFlowLayout* layout, bool box);
    void buildFreeTransformExtras(BarFlowLayout* layout);
    void showWarpControls(bool on);
    void applyTransformButtons();
    void buildSelectionTransformPage();
    void buildCropPage();
    void buildLassoPaintPage();
    void addLassoControl(QHBoxLayout* row, LassoControl id, int width = 0);
    // The change reaction of one lasso paint control.
    void lassoControlChanged(LassoControl id);
    void lassoShapeCheckToggled(LassoControl id, bool on);
    void lassoSaveAndEmit();
    QSlider* lassoSlider(LassoControl id) const;
    QSpinBox* lassoSpin(LassoControl id) const;
    QComboBox* lassoCombo(LassoControl id) const;
    QCheckBox* lassoCheck(LassoControl id) const;
    void buildGradientPage();
    // The gradient controls' values, as the combos' data, the sliders and the boxes hold them.
    struct GradientValues {
        int preset = 0;
        int style = 0;
        int wrap = 0;
        int band = 0;
        int smooth = 12;
        int opacity = 100;
        bool fillLayer = false;
        bool blur = true;
        bool reverse = false;
        bool dither = true;
        bool transparency = true;
    };
    GradientValues gradientValues() const;
    // The steps every gradient control runs on a change, after its own value label.
    void gradientControlChanged();
    void onBandChanged(int value);
    void buildEyedropperPage();
    // The page's place in the stack, laid out in a flow layout of the given spacing.
    BarFlowLayout* addFlowPage(int page, int horizontalSpacing);
    void emitCropGeometry();

    QHBoxLayout* box_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::array<bool, PageCount> built_{};

    ToolType tool_ = ToolType::Brush;
    bool eyedropper_ = false;
    bool transform_ = false;
    bool selectionTransform_ = false;

    bool loading_ = false;
    int barHeight_ = kMinimumHeight;
    bool fitting_ = false;

    StabiliserOptions stabiliser_;
    std::vector<GradientStop> customStops_;
    std::array<int, 3> bandPerSource_{6, 120, 200};
    QList<QFrame*> groupWells_;
    std::array<QWidget*, kLassoControlCount> lassoWidgets_{};
    std::array<QLabel*, kLassoControlCount> lassoCaptions_{};
    std::array<QLabel*, kLassoControlCount> lassoValueLabels_{};
    QList<QFrame*> lassoGroups_;
    QString pendingTextureId_;
    QString pendingMaskTextureId_;
    TextureLibrary* textureLibrary_ = nullptr;
    QList<StabiliserControls> stabiliserGroups_;
    bool stabiliserSyncing_ = false;
    WandControls wand_;
    TextControls text_;
    bool textSyncing_ = false;
    // The last values pushed in, for a page built after them.
    struct TextStyle {
        QString family;
        double size = 0.0;
        bool bold = false;
        bool italic = false;
        int align = 0;
    };
    std::optional<TextStyle> textStyle_;
    CropControls crop_;
    bool cropSyncing_ = false;
    std::optional<std::array<double, 4>> cropGeometry_;
    EyedropperControls eyedropperControls_;
    bool eyedropperSyncing_ = false;
    int sampleSize_ = 1;
    bool sampleAllLayers_ = false;
    ZoomControls zoom_;
    // Taken when the bar is made, with the keys bound then.
    QString fitToScreenTip_;
    QString actualPixelsTip_;
    GradientControls gradient_;
    GradientValues gradientValues_;
    QImage rampPicture_;

    TransformControls boxTransform_;
    TransformControls moveTransform_;
    FreeTransformControls freeTransform_;
    SelectionTransformControls selectionTransformControls_;
    // The repeat groups of the Free Transform and move pages, refreshed together.
    QList<QAbstractButton*> againButtons_;
    QList<QAbstractButton*> againCopyButtons_;
    QList<QFrame*> repeatSeparators_;
    bool lastTransformAvailable_ = false;
    QString lastTransformName_;
    bool selectionExists_ = false;
    bool repeatHidden_ = false;
    QString againTip_;
    QString againCopyTip_;
    bool warpOn_ = false;
    bool warpSyncing_ = false;
    int warpStrength_ = 100;
    bool quickMaskActive_ = false;
    bool floatBlendAvailable_ = false;
    std::optional<int> floatBlendMode_;
    bool selectionFieldsSyncing_ = false;
    std::optional<std::array<double, 4>> selectionGeometry_;
};

} // namespace vesk
