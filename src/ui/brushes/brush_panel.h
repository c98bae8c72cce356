#pragma once

#include "brush/brush_enums.h"
#include "brush/brush_preset.h"
#include "brush/brush_settings.h"
#include "brush/stamp_library.h"
#include "core/colour.h"
#include "library/brush_preset_library.h"
#include "ui/brushes/brush_page_values.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QThreadPool;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace vesk {

class BrushPresetWidget;
class BrushStrokePreview;
class LibraryFlowArea;
class LibraryGroupSection;
class LibraryPickerButton;
class LibraryPickerPopup;
class StampTexture;
class TextureAsset;
class TextureLibrary;
struct TexturePreset;
struct ThumbRecord;
class AssetGroupList;

// The one holder of the brush library interface's state: the preset and tip-shape libraries,
// a control for every brush parameter and the current preset. The panel itself is never
// shown; it builds two widgets that the main window docks: the preset browser ("Brushes")
// and the settings editor ("Brush Settings"). Every edit of a control leaves as one
// settingsChanged, and the main window pulls the live settings on it. Main thread only.
//
// Made with Build::OnFirstShow (as the main window makes it), the editor's later pages wait
// until their tab is first opened or their controls are first handed out: meanwhile the panel
// keeps the values their controls would hold, the brush records read and write those, and the
// making shows them in the new controls and reports nothing.
class BrushPanel : public QWidget {
    Q_OBJECT

public:
    // One row of the Limits group: the switch and the two ends of the range.
    struct LimitRow {
        QCheckBox* check = nullptr;
        QDoubleSpinBox* min = nullptr;
        QDoubleSpinBox* max = nullptr;
    };
    // A jitter row's value and its per-stroke switch.
    struct JitterRow {
        QDoubleSpinBox* spin = nullptr;
        QCheckBox* perStroke = nullptr;
    };
    // The controls of the "Tip" page, top to bottom.
    struct TipControls {
        QComboBox* type = nullptr;
        QComboBox* tip = nullptr;
        QLabel* stampLabel = nullptr;
        LibraryPickerButton* stampButton = nullptr;
        QPushButton* manageStamps = nullptr;
        QDoubleSpinBox* size = nullptr;
        QDoubleSpinBox* sizeMin = nullptr;
        QDoubleSpinBox* opacity = nullptr;
        QDoubleSpinBox* opacityMin = nullptr;
        QDoubleSpinBox* flow = nullptr;
        QDoubleSpinBox* flowMin = nullptr;
        QDoubleSpinBox* hardness = nullptr;
        QDoubleSpinBox* falloff = nullptr;
        QCheckBox* dither = nullptr;
        QDoubleSpinBox* roundness = nullptr;
        QCheckBox* flipX = nullptr;
        QCheckBox* flipY = nullptr;
        QCheckBox* buildUp = nullptr;
        QCheckBox* noise = nullptr;
        QCheckBox* wetEdges = nullptr;
        QDoubleSpinBox* wetFill = nullptr;
        QDoubleSpinBox* wetEdgeSize = nullptr;
        QComboBox* blend = nullptr;
        QLabel* oneCoatHint = nullptr;
        QWidget* coatStrengthRow = nullptr;
        QDoubleSpinBox* coatStrength = nullptr;
        QGroupBox* limits = nullptr;
        QDoubleSpinBox* spacing = nullptr;
        QDoubleSpinBox* smoothing = nullptr;
        QDoubleSpinBox* texStrength = nullptr;
    };
    // The controls of the "Colour" page.
    struct ColourControls {
        JitterRow hue, saturation, value, fgBg;
        QDoubleSpinBox* fgBgPressure = nullptr;
        QDoubleSpinBox* purity = nullptr;
        QCheckBox* reverse = nullptr;
        JitterRow opacity, flow, size, angle;
        QDoubleSpinBox* roundnessJitter = nullptr;
        QDoubleSpinBox* roundnessMin = nullptr;
        QDoubleSpinBox* scatterRotation = nullptr;
    };
    // The controls of the "Dynamics" page.
    struct DynamicsControls {
        QComboBox* rotationMode = nullptr;
        QDoubleSpinBox* offset = nullptr;
        QPushButton* minus45 = nullptr;
        QPushButton* zero = nullptr;
        QPushButton* plus45 = nullptr;
        QDoubleSpinBox* scatter = nullptr;
        QCheckBox* bothAxes = nullptr;
        QCheckBox* scatterPressure = nullptr;
        QSpinBox* count = nullptr;
        QSlider* countSlider = nullptr;
        QDoubleSpinBox* countJitter = nullptr;
        QCheckBox* countPressure = nullptr;
        QCheckBox* affectsSize = nullptr;
        QCheckBox* affectsOpacity = nullptr;
        QCheckBox* affectsFlow = nullptr;
    };
    // The controls of the "Blend" page.
    struct BlendControls {
        QDoubleSpinBox* blending = nullptr;
        QDoubleSpinBox* persistence = nullptr;
        QComboBox* method = nullptr;
        QComboBox* mixSpace = nullptr;
        QDoubleSpinBox* pickup = nullptr;
        QDoubleSpinBox* lead = nullptr;
        QDoubleSpinBox* colour = nullptr;
        QDoubleSpinBox* load = nullptr;
        QDoubleSpinBox* drain = nullptr;
        QCheckBox* cloneStamp = nullptr;
    };
    // The controls of the "Texture" page: the pattern that bites into coverage, then the
    // colourise role below the separator.
    struct TextureControls {
        QCheckBox* on = nullptr;
        LibraryPickerButton* picker = nullptr;
        QComboBox* mode = nullptr;
        QDoubleSpinBox* scale = nullptr;
        QDoubleSpinBox* brightness = nullptr;
        QDoubleSpinBox* contrast = nullptr;
        QDoubleSpinBox* depth = nullptr;
        QDoubleSpinBox* minDepth = nullptr;
        QDoubleSpinBox* depthJitter = nullptr;
        QCheckBox* pressureDepth = nullptr;
        QCheckBox* pressureInvert = nullptr;
        QDoubleSpinBox* rotation = nullptr;
        QComboBox* start = nullptr;
        QComboBox* pin = nullptr;
        QCheckBox* eachTip = nullptr;
        QCheckBox* invert = nullptr;
        QCheckBox* modulateAlpha = nullptr;
        QFrame* separator = nullptr;
        QCheckBox* colourise = nullptr;
        QComboBox* colourBlend = nullptr;
        LibraryPickerButton* colourPicker = nullptr;
        QDoubleSpinBox* colourScale = nullptr;
        QDoubleSpinBox* colourBrightness = nullptr;
        QDoubleSpinBox* colourContrast = nullptr;
        QDoubleSpinBox* colourHue = nullptr;
        QDoubleSpinBox* colourSaturation = nullptr;
        QDoubleSpinBox* colourAmount = nullptr;
        QCheckBox* pressureColour = nullptr;
        QComboBox* colourStart = nullptr;
        QComboBox* colourPin = nullptr;
        QCheckBox* colourEachTip = nullptr;
        QCheckBox* colourInvert = nullptr;
    };
    // The controls of the "Dual Brush" page.
    struct DualControls {
        QCheckBox* on = nullptr;
        QComboBox* tipType = nullptr;
        QPushButton* load = nullptr;
        LibraryPickerButton* picker = nullptr;
        QComboBox* mode = nullptr;
        QDoubleSpinBox* size = nullptr;
        QCheckBox* scaleWithBrush = nullptr;
        QDoubleSpinBox* hardness = nullptr;
        QDoubleSpinBox* spacing = nullptr;
        QDoubleSpinBox* scatter = nullptr;
        QSpinBox* count = nullptr;
        QSlider* countSlider = nullptr;
        QCheckBox* bothAxes = nullptr;
        QCheckBox* cells = nullptr;
        QCheckBox* randomAngle = nullptr;
    };
    // Receives the key a library picker reports; empty for "None".
    using PickCallback = std::function<void(const QString&)>;

    // The four limit rows in their order.
    enum LimitKind { SizeLimit, OpacityLimit, FlowLimit, HardnessLimit, LimitKindCount };

    // Whether the constructor makes every page of the settings editor, or only the Tip page
    // and each later page when it is first shown or first handed out.
    enum class Build { Now, OnFirstShow };
    // The settings editor's pages in the order of their tabs.
    enum Page { TipPage, ColourPage, DynamicsPage, TexturePage, DualPage, BlendPage, SessionPage, PageCount };

    explicit BrushPanel(QWidget* parent = nullptr, Build build = Build::Now);
    ~BrushPanel() override;

    bool isPageBuilt(int page) const;
    // Makes the page's controls, shows the values kept for them, runs the rules that enable
    // its rows and reports nothing; once only. Nothing for the Tip page, which is always made.
    void ensurePageBuilt(int page);

    // The two widgets the main window docks; the panel lends them and stays hidden.
    QWidget* presetBrowser() const { return presetBrowser_; }
    QWidget* settingsEditor() const { return settingsEditor_; }

    BrushPresetLibrary& library() { return library_; }
    const BrushPresetLibrary& library() const { return library_; }
    StampLibrary& stampLibrary() { return stampLibrary_; }
    int currentIndex() const { return currentIndex_; }
    const QString& currentUuid() const { return currentUuid_; }
    bool unsavedEdits() const { return unsavedEdits_; }

    // Raised while a preset is written into the controls or the main window changes the
    // restrictions: nothing done meanwhile counts as the painter's edit.
    bool applyingPreset() const { return applyingPreset_; }
    void setApplyingPreset(bool on) { applyingPreset_ = on; }

    // Challenge-mode restrictions, set by the main window.
    bool forceHardRound() const { return forceHardRound_; }
    bool forceFullFlow() const { return forceFullFlow_; }
    bool lockSize() const { return lockSize_; }
    void setForceHardRound(bool on) { forceHardRound_ = on; }
    void setForceFullFlow(bool on) { forceFullFlow_ = on; }
    void setLockSize(bool on) { lockSize_ = on; }
    // The three restrictions at once, as a painting in challenge mode sets them: a hard round
    // tip and no preset choice, flow fixed at 1, the size rows locked. Nothing it writes counts
    // as an edit; forcing the tip emits settingsChanged once.
    void setRestrictions(bool hardRound, bool fullFlow, bool sizeLocked);

    // The browser's widgets.
    QComboBox* viewModeCombo() const { return viewModeCombo_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    QTimer* searchTimer() const { return searchTimer_; }
    const QString& searchFilter() const { return searchFilter_; }
    QScrollArea* presetScroll() const { return presetScroll_; }
    QWidget* presetContent() const { return presetContent_; }
    LibraryFlowArea* flowArea() const { return flowArea_; }
    QPushButton* importButton() const { return importButton_; }
    QPushButton* updateButton() const { return updateButton_; }
    QPushButton* saveAsButton() const { return saveAsButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QToolButton* newGroupButton() const { return newGroupButton_; }
    bool libraryFocus() const { return libraryFocus_; }

    // The settings editor's pages.
    QTabBar* tabBar() const { return tabBar_; }
    QStackedWidget* pageStack() const { return pageStack_; }
    const TipControls& tipControls() const { return tip_; }
    // The later pages' controls; each accessor makes its page first.
    const ColourControls& colourControls() const;
    const DynamicsControls& dynamicsControls() const;
    const BlendControls& blendControls() const;
    const TextureControls& textureControls() const;
    const DualControls& dualControls() const;
    // The one session setting: Alt+Right-drag sideways changes the brush size. The control
    // makes the Session page; the answer alone does not.
    QCheckBox* sizeDragControl() const;
    bool sizeDragEnabled() const;
    const LimitRow& limitRow(LimitKind kind) const { return limitRows_[kind]; }
    QComboBox* altDragCombo() const { return altDragCombo_; }
    QCheckBox* altDragLimit() const { return altDragLimit_; }
    // Every page's pairs: makes all pages.
    const std::vector<std::pair<QSpinBox*, QSlider*>>& intSliderPairs() const;

    // A scrolling page of the settings editor with a tab of the title; returns the layout
    // that takes the page's rows.
    QVBoxLayout* addTabPage(const QString& title);

    // The row builders. Each row belongs to the panel: a move of its slider or an edit of its
    // spin box emits settingsChanged once. The spin box is the row's handle: its companion
    // widgets are found again through the properties "_buddy_slider", "_buddy_label",
    // "_buddy_reset", "_range_min", "_range_max" and "_slider_gamma" set on it.
    QDoubleSpinBox* addValueRow(QBoxLayout* page, const QString& label, double min, double max, double def,
                                int decimals, double step, QWidget* trailing = nullptr,
                                QWidget** rowWidget = nullptr);
    QDoubleSpinBox* addCurvedValueRow(QBoxLayout* page, const QString& label, double min, double max,
                                      double def, int decimals, double step, const QString& suffix,
                                      const QString& toolTip, double gamma);
    JitterRow addJitterRow(QBoxLayout* page, const QString& label, double min, double max, double def,
                           int decimals, double step, const QString& suffix, const QString& toolTip);
    LimitRow addLimitRow(QBoxLayout* layout, const QString& label, double min, double max, int decimals,
                         double defMin, double defMax);
    // A slider mirroring an integer spin box, remembered so a preset load can re-sync it.
    QSlider* makeIntSlider(QSpinBox* spin);

    // Row helpers that need only the spin box.
    static void setRowEnabled(QDoubleSpinBox* spin, bool enabled);
    static void setSpinAndSliderEnabled(QDoubleSpinBox* spin, bool enabled);
    static void setSpinRange(QDoubleSpinBox* spin, double a, double b);
    static void syncBuddySlider(QDoubleSpinBox* spin);
    // The slider position 0..1000 of value on a row min..max whose travel is bent by gamma.
    static int sliderPositionFor(double min, double max, double gamma, double value);
    static void applyGroupBoxStyle(QGroupBox* box);
    static void setButtonSvgIcon(QAbstractButton* button, const QString& resourcePath, int size);
    // The blend mode a blend combo shows; 0 for no selection and for anything past One Coat.
    static int currentBlendModeOf(const QComboBox* combo);

    // The controls and the brush records. Applying writes every control with its signals
    // blocked and then emits settingsChanged once; the brush size is never applied, so the
    // brush keeps the size in hand. The readers build fresh records.
    void applyPresetToControls(const BrushPreset& preset);
    BrushSettings settingsFromControls() const;
    BrushPreset presetFromControls() const;
    BrushTextureSettings textureFromControls() const;
    DualBrushSettings dualBrushFromControls() const;
    // The "Method:" item's data; 0 without the combo or its data.
    int currentSmudgeMethod() const;
    // The Blend rows the chosen method uses, and the first row's name for it.
    void updateMixerControls();
    // The rows that follow the live brush when the canvas changes it (size keys, Alt-drag):
    // written silently, nothing emitted.
    void syncQuickControls(const BrushSettings& settings);
    // The live stroke preview at the top of the settings editor, and what the main window
    // gives it: the canvas sample behind its canvas backdrops (moved into the preview) and the
    // stroke and paper colours (which restart its timer).
    BrushStrokePreview* strokePreview() const { return strokePreview_; }
    void setPreviewBackdropSource(std::function<QImage()> source);
    void setPreviewColours(const Colour& foreground, const Colour& background);
    // The sample stroke painted with `settings` into a w x h ARGB32 image of straight alpha,
    // transparent below 8 x 8 and for imported tips the engine cannot paint. Reads no panel
    // state; any thread may call it.
    static QImage renderStrokePreview(const BrushSettings& settings, int w, int h, const Colour& foreground,
                                      const Colour& background);

    // Narrows the Size, Opacity, Flow and Hardness rows to their checked limits.
    void applyLimitRanges();
    // The tip-shape picker is live only for the tips that stamp a shape, and none of the
    // tip-shape buttons while a hard round tip is forced.
    void updateTipShapeControls();

    // The Texture and Dual Brush pages' enable rules and the second tip's size hint.
    void updateTextureControlsEnabled();
    void updateDualControlsEnabled();
    void updateDualScaleTooltip();

    // The brush's tip shapes and textures as the pickers see them. A tip-shape reference is
    // resolved by its file name in the tip-shape library, a texture reference by its stem
    // (file name without extension) among the texture library's ids.
    void syncStampButton(LibraryPickerButton* button, const std::string& path);
    void syncTextureButton(LibraryPickerButton* button, const std::string& path);
    void syncTextureButtons();
    static QImage stampSwatch(const StampPreset& entry);
    static QImage textureSwatch(const TexturePreset& entry);
    const TexturePreset* textureForPath(const std::string& path) const;
    // An empty name clears the outputs and succeeds; otherwise the library's file is read (in
    // colour when textured) and the outputs change only on success.
    bool loadStampByFileName(const QString& fileName, bool textured,
                             std::shared_ptr<StampTexture>& outTexture, std::string& outPath);
    void openStampPicker(LibraryPickerButton* button, const QString& title, const std::string& currentPath,
                         PickCallback callback);
    void openTexturePicker(LibraryPickerButton* button, const QString& title, const std::string& currentRef,
                           PickCallback callback);
    // The one popup for all four buttons: only the latest opening receives the pick.
    void showLibraryPicker(LibraryPickerButton* button, const QString& title, std::vector<ThumbRecord> items,
                           const AssetGroupList& groups, const QString& currentKey, PickCallback callback);
    LibraryPickerPopup* libraryPicker() const { return picker_; }
    // Not owned: the texture panel's library, which outlives the panel. Null until set.
    void setTextureLibrary(TextureLibrary* library);
    TextureLibrary* textureLibrary() const { return textureLibrary_; }
    // The brush takes this texture for its pattern role, restarts the pattern's anchor and turns
    // the texture on; one settingsChanged.
    void setBrushTexture(std::shared_ptr<TextureAsset> asset, const std::string& path);
    // The file name of the brush's tip shape, empty without one.
    QString currentStampPath() const;
    const std::string& stampPath() const { return stampPath_; }
    const std::shared_ptr<StampTexture>& stamp() const { return stamp_; }
    const std::string& dualStampPath() const { return dualStampPath_; }
    const std::shared_ptr<StampTexture>& dualStamp() const { return dualStamp_; }
    const std::string& textureId() const { return textureId_; }
    const std::shared_ptr<TextureAsset>& texture() const { return texture_; }
    const std::string& colourTextureId() const { return colourTextureId_; }
    const std::shared_ptr<TextureAsset>& colourTexture() const { return colourTexture_; }

    // The preset grid. The browser shows every preset of the library as a tile, ungrouped
    // ones first, then one section per group, in the view mode of the combo (0 Thumbnails,
    // 1 Stroke, 2 Stroke/Stamp, 3 List) and narrowed by searchFilter.
    int viewMode() const;
    void rebuildPresetGrid();
    // The cell grid of the view mode on a flow area of the grid (or of the brush popup's).
    void applyGridMetrics(LibraryFlowArea* area) const;
    // One tile for preset index, set up and connected as a rebuild does, in no container.
    BrushPresetWidget* createPresetWidget(int index);
    // The tile of a preset added without a rebuild (after a save or an import), placed at the
    // end of its group's area; null for an index out of range or a group with no section.
    BrushPresetWidget* addPresetTile(int index);
    // A section for the group at index, placed where a rebuild puts it; null for an index
    // outside the groups.
    LibraryGroupSection* insertGroupSection(int index);
    void updateGroupCounts();
    const std::vector<BrushPresetWidget*>& tiles() const { return tiles_; }
    const std::vector<LibraryGroupSection*>& groupSections() const { return groupSections_; }
    const std::set<std::string>& selectedUuids() const { return selectedUuids_; }
    std::vector<std::string> selectedUuidsInDisplayOrder() const;
    void extendSelectionTo(int index);
    void toggleMultiSelect(int index);
    void applySelectionHighlights();
    // False, changing nothing, when no preset has the uuid.
    bool selectPresetByUuid(const std::string& uuid);
    // The stored size of the current preset; -1 without one.
    float currentPresetSize() const;
    // Steps the current preset through the visible tiles (collapsed groups skipped, wrapping)
    // and returns the new preset's name; empty when there is nothing to step to.
    QString stepPreset(int step);

    // The operations that change the library from the interface (brush_panel_operations.cpp).
    // A batch of deleted presets, as one Undo brings them back.
    struct DeletedPresetBatch {
        QString label;
        std::vector<BrushLibraryEntry> entries;
    };
    static constexpr size_t kMaxDeletedBatches = 8;
    // The foreground and background colours strokes are painted with; Save and Update store
    // them with the preset. Unset, presets are stored without colours.
    std::function<std::pair<Colour, Colour>()> colourSource;
    void deleteCurrentPreset(bool confirm);
    void deleteSelectedPresets(bool confirm);
    // Drops one preset from the library, its tile and the selection; later tiles' indices
    // shift down, nothing is rebuilt.
    void removePresetAt(int index);
    BrushLibraryEntry libraryEntryAt(int index) const;
    void rememberDeleted(std::vector<BrushLibraryEntry> entries, const QString& label);
    void restoreLastDeleted();
    const std::vector<DeletedPresetBatch>& deletedStack() const { return deletedStack_; }
    // The "Undo Deleted Brush" item at the end of menu; null, the menu untouched, with
    // nothing to restore. The menu's owner runs restoreLastDeleted when it is chosen.
    QAction* addRestoreDeletedAction(QMenu* menu) const;
    Q_INVOKABLE std::string uniqueDuplicateName(const std::string& base) const;
    void toggleFavourite(const std::string& uuid);
    void setPresetBrushType(const std::string& uuid, BrushType type);
    // The "Set Brush Mode" submenu of one preset; nothing without a panel or such a preset.
    static void addBrushModeMenu(QMenu* menu, BrushPanel* panel, const QString& uuid);
    bool selectFirstPresetOfType(BrushType type);
    // Whether Delete and F2 are meant for the library now rather than for the canvas.
    bool wantsLibraryShortcut() const;
    bool isPresetListWidget(const QWidget* widget) const;
    void setLibraryFocus(bool on) { libraryFocus_ = on; }
    // The red Update and Save As of a brush that differs from its stored preset.
    void setUnsavedEdits(bool on);

    // Groups, tile drags and the preset menus (brush_panel_groups.cpp, brush_panel_menus.cpp).
    // Asks for a name and makes the group; its id, empty when nothing was made.
    std::string promptNewGroup();
    // An opaque colour of hue 0..359 and saturation and value 110..229.
    static QColor randomHighlightColour();
    // The pixels one auto-scroll tick moves for a cursor at p in a viewport of that size:
    // negative up, 0 outside the bands near the top and bottom edges.
    static int dragScrollStep(QPoint p, QSize viewport);
    void dragScrollTick();
    QTimer* dragScrollTimer() const { return dragScrollTimer_; }
    LibraryFlowArea* dropArea() const;
    LibraryGroupSection* dropSection() const;
    // Every preset of the group takes the colour (0: none); their stored strokes go with the old
    // colour.
    void setGroupHighlight(const std::string& groupId, uint32_t argb);

    // Stroke thumbnails of the Stroke views, rendered lazily for the tiles that are painted.
    void queueStrokePreview(int index);
    void previewTick();
    const std::vector<int>& pendingStrokePreviews() const { return pendingStrokePreviews_; }
    void renderPresetPreview(BrushPresetWidget* tile, int index);
    void refreshPresetTile(int index);
    void refreshGroupTiles(const std::string& groupId);
    const std::array<float, 2>& textureCarry() const { return textureCarry_; }
    float dualTipOwnSize() const { return dualTipOwnSize_; }

    // Brushes in and out (brush_panel_import.cpp). After an import: the tip-shape library
    // rescanned and recounted, its thumbnails due again at the next picker, both tip-shape
    // pickers resynchronised, and both texture pickers too unless textures is false.
    void reloadStampsAndSyncButtons(bool textures = true);
    // Files an import's textures and tip shapes into the asset groups named groupName (the
    // first of that name, or a new one); an empty name files nothing.
    void filePackAssetsIntoGroups(const QString& groupName, const std::vector<std::string>& textureIds,
                                  const std::vector<std::string>& stampFiles);
    // Reads a brush pack, shows what it holds and installs it as a new group on Import.
    void importVpackFile(const QString& path);
    // Installs the starter pack that ships in the program's folder once per pack version;
    // nothing while the panel has no texture library, so the pack's textures are never lost.
    void installStarterPack();
    // The same from a given program folder ("/assets/starter_brushes.vpack" below it); true when
    // an install ran.
    bool installStarterPackFrom(const QString& programFolder);

signals:
    void settingsChanged();
    void sessionSettingsChanged();
    void currentStampChanged();
    void manageStampsRequested();
    void brushTypeChanged(vesk::BrushType type);
    void presetSelected(QString uuid);
    void presetActivated(QString uuid);
    void favouritesChanged();
    void libraryChanged();
    void texturesImported();

public slots:
    // The ".abr" import (brush_panel_abr_import.cpp): the set read and shown in the modal
    // inspector, the checked brushes made presets, optionally in a new group, and the first
    // of them selected.
    void importAbrFile(const QString& path);
    void onManageStamps();
    void onStampPicked(const QString& fileName);
    void onDualStampPicked(const QString& fileName);
    void onTexturePicked(const QString& uuid);
    void onColourTexturePicked(const QString& uuid);
    void refreshStamps();
    void onPresetClicked(int index, Qt::KeyboardModifiers mods);
    void onPresetClicked(int index);
    void onSavePreset();
    void onUpdatePreset();
    void onDeletePreset();
    void onRenamePreset(int index);
    void onDuplicatePreset(int index);
    void onNewGroup();
    void onToggleGroup(const QString& id);
    void onGroupHeaderContextMenu(const QString& id, const QPoint& globalPos);
    void moveSelectedToGroup(const std::string& gid);
    void onBrushDropped(const QString& uuid, const QString& targetGroupId, const QString& beforeUuid);
    void onPresetContextMenu(int index, const QPoint& globalPos);
    void multiPresetContextMenu(const QPoint& globalPos);
    void onPresetDragStarted();
    void onPresetDragMovedTo(QPoint globalPos);
    void onPresetDragDroppedAt(const QString& uuid, QPoint globalPos);
    void onPresetDragFinished();
    void refreshStampList();
    void ensureStampThumbnails();
    // The Import button: a brush pack, an ".abr" set, or an image as a new stamp or textured brush.
    void onImportStamp();
    // The Dual Brush page's "Load...": an image as a new tip shape, made the second tip.
    void onLoadSecondTip();
    void onExportGroupPack(std::string groupId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void styleScrollArea(QScrollArea* area);
    void buildSettingsEditor();
    // A scrolling page, not yet in the stack; layout takes its rows.
    QScrollArea* makeTabPage(QVBoxLayout*& layout);
    void buildPageContents(int page, QVBoxLayout* layout);
    // The kept values of a page now made go into its controls, every signal held.
    void showKeptValues(int page);
    void ensurePageBuiltForAccess(int page) const { const_cast<BrushPanel*>(this)->ensurePageBuilt(page); }

    // The later pages' values: from the controls once a page is made, else the kept ones.
    // The writers set the controls as a preset load does (the caller holds their signals and
    // runs the enable rules), or keep the values as the controls would hold them.
    brushpage::ColourValues colourValues() const;
    brushpage::DynamicsValues dynamicsValues() const;
    brushpage::TextureValues textureValues() const;
    brushpage::DualValues dualValues() const;
    brushpage::BlendValues blendValues() const;
    void writeColourValues(const brushpage::ColourValues& values);
    void writeDynamicsValues(const brushpage::DynamicsValues& values);
    void writeTextureValues(const brushpage::TextureValues& values);
    void writeDualValues(const brushpage::DualValues& values);
    void writeBlendValues(const brushpage::BlendValues& values);
    void buildBrowser();
    void connectPresetOperations();
    void connectGroupOperations();
    void connectGroupSection(LibraryGroupSection* section);
    void connectPresetTile(BrushPresetWidget* tile);
    void findDropTarget(QPoint globalPos, LibraryFlowArea*& area, LibraryGroupSection*& section) const;
    void clearDropFeedback();
    void onPresetListContextMenu(const QPoint& pos);
    // "Move to Group" with "(none)", the groups and "New Group..."; with currentGroup the
    // entries are checkable and that group's is checked.
    void addMoveToGroupMenu(QMenu* menu, const std::string* currentGroup,
                            const std::function<void(const std::string&)>& move);
    void setPresetHighlightColour(const std::string& uuid, const QColor& colour);
    void clearPresetHighlight(const std::string& uuid);
    void buildTipPage(QVBoxLayout* page);
    void connectTipPage();
    void buildColourPage(QVBoxLayout* page);
    void buildDynamicsPage(QVBoxLayout* page);
    void buildTexturePage(QVBoxLayout* page);
    void buildDualPage(QVBoxLayout* page);
    // The library buttons of one page.
    void connectChoosers(int page);
    void writeTexturePage(const BrushTextureSettings& texture);
    void writeDualPage(const DualBrushSettings& dual);
    void buildBlendPage(QVBoxLayout* page);
    void buildSessionPage(QVBoxLayout* page);
    // Every spin box of a value, curved or jitter row, for the writer and the slider re-sync.
    std::vector<QDoubleSpinBox*> valueRowSpins() const;
    // The fields both brush records share, read from the controls.
    template <typename Record> void readSharedFields(Record& record) const;
    void loadLibraries();
    void onSettingsEdited();
    void onSearchTimeout();
    LibraryGroupSection* makeGroupSection(const LibraryGroup& group, bool filtering);
    BrushPresetWidget* tileForIndex(int index) const;
    void updateFalloffRow();
    void updateWetEdgeRows();
    void updateOneCoatRows();
    // Hands the live brush to the stroke preview (which only starts its timer).
    void feedStrokePreview();

    BrushPresetLibrary library_;
    StampLibrary stampLibrary_;
    std::vector<BrushPresetWidget*> tiles_;
    std::vector<LibraryGroupSection*> groupSections_;
    std::vector<int> pendingStrokePreviews_;
    QTimer* strokePreviewTimer_ = nullptr;
    int currentIndex_ = -1;
    QString currentUuid_;
    std::shared_ptr<StampTexture> stamp_;
    std::string stampPath_;
    // What an imported brush was made from: carried through the controls unchanged, so Update
    // on such a brush keeps it.
    uint32_t originKind_ = 0;
    std::string originClass_;
    std::string originParams_;
    std::shared_ptr<TextureAsset> texture_;
    std::string textureId_;
    std::shared_ptr<TextureAsset> colourTexture_;
    std::string colourTextureId_;
    // The pattern's anchor travels with the texture unedited; a newly picked texture starts it
    // afresh.
    std::array<float, 2> textureCarry_{};
    TextureLibrary* textureLibrary_ = nullptr;
    LibraryPickerPopup* picker_ = nullptr;
    bool stampThumbnailsChecked_ = false;
    QPushButton* updateButton_ = nullptr;
    QPushButton* saveAsButton_ = nullptr;
    bool unsavedEdits_ = false;
    bool applyingPreset_ = false;
    BrushStrokePreview* strokePreview_ = nullptr;
    // The stroke preview's workers; waited for before the panel's widgets go.
    std::unique_ptr<QThreadPool> previewPool_;
    QHBoxLayout* previewRow_ = nullptr;
    QWidget* presetBrowser_ = nullptr;
    QWidget* settingsEditor_ = nullptr;
    QComboBox* viewModeCombo_ = nullptr;
    QStackedWidget* pageStack_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QScrollArea* presetScroll_ = nullptr;
    QWidget* presetContent_ = nullptr;
    QVBoxLayout* presetContentLayout_ = nullptr;
    LibraryFlowArea* flowArea_ = nullptr;
    bool libraryFocus_ = false;
    QLineEdit* searchEdit_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QString searchFilter_;
    std::set<std::string> selectedUuids_;
    std::vector<DeletedPresetBatch> deletedStack_;
    QTimer* dragScrollTimer_ = nullptr;
    QPointer<LibraryFlowArea> dropArea_;
    QPointer<LibraryGroupSection> dropSection_;
    QPushButton* importButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QToolButton* newGroupButton_ = nullptr;

    TipControls tip_;
    ColourControls colour_;
    DynamicsControls dynamics_;
    BlendControls blend_;
    TextureControls textureControls_;
    DualControls dual_;
    QCheckBox* sizeDrag_ = nullptr;
    // Until its page is made, what each later page's controls would hold.
    std::array<bool, PageCount> pageBuilt_{};
    std::array<QWidget*, PageCount> pagePlaceholders_{};
    brushpage::ColourValues keptColour_;
    brushpage::DynamicsValues keptDynamics_;
    brushpage::TextureValues keptTexture_;
    brushpage::DualValues keptDual_;
    brushpage::BlendValues keptBlend_;
    bool keptSizeDrag_ = true;
    // The clone stamp switch names its key as bound when the panel is made.
    QString cloneStampText_;

    std::vector<std::pair<QSpinBox*, QSlider*>> intSliderPairs_;
    float dualTipOwnSize_ = 0.0f;
    std::shared_ptr<StampTexture> dualStamp_;
    std::string dualStampPath_;
    QComboBox* altDragCombo_ = nullptr;
    QCheckBox* altDragLimit_ = nullptr;
    std::array<LimitRow, LimitKindCount> limitRows_{};
    bool forceHardRound_ = false;
    bool forceFullFlow_ = false;
    bool lockSize_ = false;
};

} // namespace vesk
