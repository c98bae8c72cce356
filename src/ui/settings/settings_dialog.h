#pragma once

#include "platform/gpu_adapters.h"
#include "ui/mainwindow/shortcut_preset.h"
#include "ui/settings/settings_snapshot.h"

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QKeySequence>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

class AppSettings;
class ColourSwatchButton;
class CursorModeGrid;
class FfmpegInstaller;
class PressureCurvePreview;
class ShortcutRegistry;
class SingleKeyEdit;

// The modal "Preferences" dialog. Every control stores its change at once through the
// settings object, so the program follows while the dialog is open and OK only closes it.
// Cancel, Esc and the close box write back the snapshot taken when the dialog opened;
// "Restore All Preferences..." stores the defaults and leaves the snapshot alone, so a later
// Cancel still returns to the opening values. The pages are built in files of their own
// (settings_<page>_page.cpp). GUI thread only.
class SettingsDialog : public QDialog {
    Q_OBJECT

public:
    // `registry` is the shortcut table the snapshot and the Shortcuts page work on (tests pass
    // their own); null means the process-wide one.
    explicit SettingsDialog(QWidget* parent = nullptr, ShortcutRegistry* registry = nullptr);
    ~SettingsDialog() override;

    // Set by "Restart now"; the caller restarts the program once exec has returned.
    bool restartRequested() const { return restartRequested_; }
    // The Timelapse page's tab, -1 while there is none.
    int timelapseTabIndex() const { return timelapseTabIndex_; }
    QTabWidget* tabWidget() const { return tabs_; }
    ShortcutRegistry& shortcutRegistry() const { return *registry_; }
    const SettingsSnapshot& snapshot() const { return snapshot_; }

    // Hosts a page as a tab in a scroll area; returns the tab's index.
    int addScrollPage(QWidget* page, const QString& title);

    // "Restart now": keeps every change and closes with Accepted.
    void restartNow();
    // Cancel, Esc and the close box: the snapshot goes back, then the dialog closes.
    void reject() override;

    void snapshotSettings();
    void revertToSnapshot();
    // The "Restore All Preferences..." button: asks first (Cancel the default), then restores.
    void confirmRestoreAll();
    // Stores every default and shows it in the controls; the dialog stays open.
    void restoreAllDefaults();

    // The modal helpers the pages open, replaceable so tests answer them without a nested
    // event loop. Each defaults to the standard Qt dialog parented to this one.
    // A folder chooser (existing folders only, no start folder): the folder, empty when cancelled.
    using FolderPrompt = std::function<QString(const QString& caption)>;
    // A colour query without alpha: the colour, invalid when cancelled.
    using ColourPrompt = std::function<QColor(const QColor& initial, const QString& title)>;
    // A message box: the button pressed (the escape button when closed).
    using MessagePrompt = std::function<QMessageBox::StandardButton(
        QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)>;
    void setFolderPrompt(FolderPrompt prompt);
    void setColourPrompt(ColourPrompt prompt);
    void setMessagePrompt(MessagePrompt prompt);
    QString askFolder(const QString& caption);
    QColor askColour(const QColor& initial, const QString& title);
    QMessageBox::StandardButton askMessage(QMessageBox::Icon icon, const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton);

    // The General page's controls (settings_general_page.cpp).
    struct GeneralPage {
        QCheckBox* autoBackupCheck = nullptr;
        QSpinBox* backupIntervalSpin = nullptr;
        QSpinBox* maxBackupCopiesSpin = nullptr;
        QLineEdit* backupDirectoryEdit = nullptr;
        QCheckBox* autoSaveCheck = nullptr;
        QCheckBox* unsavedRecoveryCheck = nullptr;
        QCheckBox* saveReminderCheck = nullptr;
        QSpinBox* recentFilesSpin = nullptr;
        QSpinBox* exportQualitySpin = nullptr;
        QLineEdit* newPaintingsFolderEdit = nullptr;
        QCheckBox* exclusivePagesCheck = nullptr;
    };
    const GeneralPage& generalPage() const { return general_; }

    // The Input page's controls (settings_input_page.cpp).
    struct InputPage {
        QComboBox* penApiCombo = nullptr;
        QLabel* tabletApiLabel = nullptr;
        QCheckBox* blockWindowsInkCheck = nullptr;
        QString blockWindowsInkTip; // the option's own tooltip, put back when it is available again
        QLabel* penRestartLabel = nullptr;
        QPushButton* penRestartButton = nullptr;
        QComboBox* pressurePresetCombo = nullptr;
        QDoubleSpinBox* pressureGammaSpin = nullptr;
        PressureCurvePreview* pressurePreview = nullptr;
        QComboBox* penSideButtonCombo = nullptr;
        QComboBox* lineSnapCombo = nullptr;
        QComboBox* dragAxisCombo = nullptr;
        QSlider* altDragSizeSlider = nullptr;
        QLabel* altDragSizeLabel = nullptr;
        QSlider* altDragRateSlider = nullptr;
        QLabel* altDragRateLabel = nullptr;
        QSlider* angleStepSlider = nullptr;
        QLabel* angleStepLabel = nullptr;
        QCheckBox* blendSamplesCheck = nullptr;
        QSlider* zoomSpeedSlider = nullptr;
        QLabel* zoomSpeedLabel = nullptr;
        QSlider* scrollSpeedSlider = nullptr;
        QLabel* scrollSpeedLabel = nullptr;
    };
    const InputPage& inputPage() const { return input_; }
    // "In use: " and the pen interface delivering input now ("unknown" before the first report).
    void refreshTabletApiLabel();
    // The system pen option is unavailable while only system pen input is listened to; the
    // restart note and "Restart now" show while the stored option differs from the one start-up
    // acted on.
    void refreshWindowsInkOption();
    void updateAngleStepLabel(int degrees);

    // The Canvas page's controls (settings_canvas_page.cpp).
    struct CanvasPage {
        ColourSwatchButton* defaultBackgroundButton = nullptr;
        QComboBox* defaultShapeCombo = nullptr;
        QCheckBox* newLayersHueBlendingCheck = nullptr;
        QComboBox* roundFillCombo = nullptr;
        ColourSwatchButton* roundFillColourButton = nullptr;
        QComboBox* canvasFilterCombo = nullptr;
        QCheckBox* pixelModeCheck = nullptr;
    };
    const CanvasPage& canvasPage() const { return canvas_; }
    // The Appearance page's controls (settings_appearance_page.cpp).
    struct AppearancePage {
        QCheckBox* osFullscreenCheck = nullptr;
        QCheckBox* paintTimerCheck = nullptr;
        QComboBox* paintTimerFormatCombo = nullptr;
        QComboBox* themeCombo = nullptr;
        QComboBox* iconStyleCombo = nullptr;
        QSlider* cornerRadiusSlider = nullptr;
        QLabel* cornerRadiusLabel = nullptr;
        QSlider* scaleSlider = nullptr;
        QLabel* scaleValueLabel = nullptr;
        QLabel* scaleHintLabel = nullptr;
        QPushButton* scaleRestartButton = nullptr;
        QComboBox* workspaceStyleCombo = nullptr;
        QLabel* workspaceColourLabel = nullptr;
        ColourSwatchButton* workspaceColourButton = nullptr;
        QPushButton* tilingFolderButton = nullptr;
        QCheckBox* canvasBorderCheck = nullptr;
        ColourSwatchButton* canvasBorderColourButton = nullptr;
        QCheckBox* canvasShadowCheck = nullptr;
        ColourSwatchButton* crosshairColourButton = nullptr;
        QSlider* crosshairOpacitySlider = nullptr;
        QLabel* crosshairOpacityLabel = nullptr;
        QComboBox* crosshairScopeCombo = nullptr;
        QComboBox* greyscaleProofCombo = nullptr;
        CursorModeGrid* brushCursorGrid = nullptr;
        CursorModeGrid* lassoCursorGrid = nullptr;
        QCheckBox* eyedropperSwatchesCheck = nullptr;
        QCheckBox* classicDiscPickerCheck = nullptr;
        QComboBox* eyedropperSideCombo = nullptr;
        QCheckBox* eyedropperHideCursorCheck = nullptr;
        QSpinBox* eyedropperDistanceSpin = nullptr;
        QSpinBox* eyedropperSizeSpin = nullptr;
        QPushButton* eyedropperResetButton = nullptr;
    };
    const AppearancePage& appearancePage() const { return appearance_; }
    // The main window hands both grids the canvas's current brush tip before exec.
    CursorModeGrid* brushCursorGrid() const { return appearance_.brushCursorGrid; }
    CursorModeGrid* lassoCursorGrid() const { return appearance_.lassoCursorGrid; }
    // The scale hint and restart button from the scale slider; the grids from the settings.
    void refreshScaleHint();
    void syncCursorGrids();
    // The Performance page's controls (settings_performance_page.cpp). The graphics-card combo
    // and its adapters line exist only on a machine with both kinds of adapter.
    struct PerformancePage {
        QComboBox* tileSizeCombo = nullptr;
        QCheckBox* vsyncCheck = nullptr;
        QComboBox* fpsCapCombo = nullptr;
        QCheckBox* undoCompressionCheck = nullptr;
        QCheckBox* historyScratchCheck = nullptr;
        QSpinBox* historyScratchMaxSpin = nullptr;
        QLineEdit* scratchFolderEdit = nullptr;
        QCheckBox* tilePagingCheck = nullptr;
        QSpinBox* tileRamSpin = nullptr;
        QSlider* tileRamSlider = nullptr;
        QLabel* tileRamAdviceLabel = nullptr;
        QCheckBox* tileScratchCheck = nullptr;
        QSpinBox* tileScratchMaxSpin = nullptr;
        QSpinBox* gpuCacheSpin = nullptr;
        QSlider* gpuCacheSlider = nullptr;
        QLabel* gpuCacheAdviceLabel = nullptr;
        QSpinBox* undoBudgetSpin = nullptr;
        QSlider* undoBudgetSlider = nullptr;
        QLabel* undoAdviceLabel = nullptr;
        QLabel* rendererLabel = nullptr;
        QComboBox* gpuPreferenceCombo = nullptr;
        QLabel* gpuAdaptersLabel = nullptr;
        QList<GpuAdapterInfo> dedicatedAdapters; // as the graphics-card choice describes them
        QList<GpuAdapterInfo> builtInAdapters;
        QString adapterName; // the start-up adapter name, copied when the page is built
        QCheckBox* pagePreloadCheck = nullptr;
        QCheckBox* arrowPageKeysCheck = nullptr;
        QSpinBox* preloadBudgetSpin = nullptr;
        QSlider* preloadBudgetSlider = nullptr;
        QCheckBox* dabBatchingCheck = nullptr;
    };
    const PerformancePage& performancePage() const { return performance_; }
    // The Timelapse page's controls (settings_timelapse_page.cpp).
    struct TimelapsePage {
        QCheckBox* recordNewByDefaultCheck = nullptr;
        QSpinBox* recordingIntervalSpin = nullptr;
        QSpinBox* recordingQualitySpin = nullptr;
        QCheckBox* skipUnchangedCheck = nullptr;
        QCheckBox* captureFullCanvasCheck = nullptr;
        QCheckBox* captureWindowCheck = nullptr;
        QCheckBox* captureCanvasViewCheck = nullptr;
        QSpinBox* fullCanvasMinEdgeSpin = nullptr;
        QSpinBox* maxCanvasEdgeSpin = nullptr;
        QComboBox* aspectModeCombo = nullptr;
        ColourSwatchButton* matteColourButton = nullptr;
        QSpinBox* outputFpsSpin = nullptr;
        QCheckBox* introPreviewCheck = nullptr;
        QLineEdit* recordingsFolderEdit = nullptr;
        QPushButton* openRecordingsButton = nullptr;
        QLineEdit* ffmpegPathEdit = nullptr;
        QPushButton* ffmpegDownloadButton = nullptr;
        QPushButton* ffmpegBrowseButton = nullptr;
        QProgressBar* ffmpegProgressBar = nullptr;
        QLabel* ffmpegStatusLabel = nullptr;
    };
    const TimelapsePage& timelapsePage() const { return timelapse_; }
    // The download running now; null while none does.
    FfmpegInstaller* ffmpegInstaller() const { return ffmpegInstaller_; }
    // Called on each new installer before it starts (tests point it at their own server).
    using InstallerSetup = std::function<void(FfmpegInstaller&)>;
    void setInstallerSetup(InstallerSetup setup);
    // An open-file query without filter: the file, empty when cancelled.
    using FilePrompt = std::function<QString(const QString& caption)>;
    void setFilePrompt(FilePrompt prompt);
    void refreshFfmpegStatus();
    void locateFfmpeg();
    void confirmFfmpegDownload();

    // Fills one advice label: the share of total (when known) and the sentence for the value.
    static void ramAdviceText(QLabel* label, int valueMB, qint64 totalMB, int warningMB, const QString& unit,
                              const QString& normal, const QString& warning);

    // The Shortcuts page (settings_shortcuts_page.cpp) and its presets
    // (settings_shortcut_presets.cpp).
    struct ShortcutsPage {
        QLineEdit* searchEdit = nullptr;
        SingleKeyEdit* keyLookupEdit = nullptr;
        QTreeWidget* tree = nullptr;
        QLabel* statusLabel = nullptr;
        QComboBox* presetCombo = nullptr;
        QPushButton* loadButton = nullptr;
        QPushButton* saveButton = nullptr;
        QPushButton* deleteButton = nullptr;
        QPushButton* resetAllButton = nullptr;
        // One entry per rebindable row, by action id.
        QHash<QString, SingleKeyEdit*> editors;
        QHash<QString, QTreeWidgetItem*> items;
        QHash<QString, QToolButton*> resetButtons;
    };
    const ShortcutsPage& shortcutsPage() const { return shortcuts_; }
    // Every editor and its column-1 text show the registry's current bindings again.
    void refreshShortcutEditors();
    void filterShortcuts(const QString& text);
    // Commits the key that the row's editor holds, asking first when it clashes.
    void confirmShortcutReassign(const QString& id, SingleKeyEdit* editor);
    void resetShortcutToDefault(const QString& id);
    void confirmResetAllShortcuts();
    // The shortcut presets: the built-in one first, then the files in file-name order.
    const std::vector<ShortcutPreset>& shortcutPresets() const { return shortcutPresetList_; }
    static QString shortcutPresetDirectory();
    std::vector<ShortcutPreset> loadShortcutPresetList() const;
    void refreshShortcutPresetCombo();
    const ShortcutPreset* selectedShortcutPreset() const;
    void loadShortcutPreset();
    void saveShortcutPreset();
    void deleteShortcutPreset();
    // A one-line text query: the text, nothing when cancelled.
    using TextPrompt = std::function<std::optional<QString>(const QString& title, const QString& label,
                                                            const QString& initial)>;
    void setTextPrompt(TextPrompt prompt);
    std::optional<QString> askText(const QString& title, const QString& label, const QString& initial);

private:
    void buildGeneralTab();
    // The General page's buttons: the two folder choosers and "Open log folder".
    void chooseBackupDirectory();
    void chooseNewPaintingsFolder();
    void openLogFolder();
    void buildAppearanceTab();
    // The Appearance page's helpers: the workspace style's row, the eyedropper row's
    // enabling, the tiling image folder and the three colour swatches.
    void applyWorkspaceStyleVisibility();
    void applyEyedropperEnabling();
    void openTilingImageFolder();
    void chooseSwatchColour(ColourSwatchButton* button, const QString& title,
                            const std::function<void(const QColor&)>& store);
    void brushTickClicked(int index);
    void brushTileActivated(int index);
    void lassoTickClicked(int index);
    void lassoTileActivated(int index);
    // Restore All's control step for each page: show the restore values, storing the keys the
    // table marks as stored by their control.
    void restoreGeneralControls();
    void restoreAppearanceControls();

    void buildInputTab();
    void penApiChanged(int index);
    void pressurePresetChosen(int index);
    void pressureGammaEdited(double gamma);
    void restoreInputControls();

    void buildCanvasTab();
    // The Canvas page's two colour buttons and its three combo boxes.
    void chooseDefaultBackgroundColour();
    void chooseRoundFillColour();
    void defaultShapeChanged(int index);
    void roundFillChanged(int index);
    void canvasFilterChanged(int index);
    void restoreCanvasControls();

    void buildPerformanceTab();
    void refreshMemoryAdvice();
    void refreshPagingControls();
    void applyGpuPreference(int choice);
    void chooseScratchFolder();
    void restorePerformanceControls();

    void buildTimelapseTab();
    void chooseMatteColour();
    void chooseRecordingsFolder();
    void openRecordingsFolder();
    void onFfmpegInstallFinished(bool ok, const QString& error);
    void restoreTimelapseControls();
    void buildShortcutsTab();
    void populateShortcutTable();
    void addShortcutEditorRow(QTreeWidgetItem* item, const QString& id);

    ShortcutRegistry* registry_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    SettingsSnapshot snapshot_;
    bool restartRequested_ = false;
    int timelapseTabIndex_ = -1;

    FolderPrompt folderPrompt_;
    ColourPrompt colourPrompt_;
    MessagePrompt messagePrompt_;

    GeneralPage general_;
    InputPage input_;
    CanvasPage canvas_;
    AppearancePage appearance_;
    PerformancePage performance_;
    TimelapsePage timelapse_;
    FfmpegInstaller* ffmpegInstaller_ = nullptr;
    InstallerSetup installerSetup_;
    FilePrompt filePrompt_;
    // "Number keys captured from:" of the Shortcuts page; null until that page is built.
    QComboBox* numberKeyScopeCombo_ = nullptr;
    ShortcutsPage shortcuts_;
    bool populatingShortcuts_ = false;
    bool committingShortcut_ = false;
    QKeySequence shortcutKeyFilter_;
    std::vector<ShortcutPreset> shortcutPresetList_;
    TextPrompt textPrompt_;
};

// One row of the Input page's speeds: a slider of 25 to 400 (stretched) and its "%1%" label of
// 44 pixels, in a row without margins.
QWidget* makeSpeedSliderRow(QSlider*& slider, QLabel*& label, int value, const QString& toolTip);
// The pressure preset that the stored gamma matches within 0.01: 0 soft (0.5), 1 linear (1.0),
// 2 hard (2.0), else 3 (custom).
int pressureCurvePresetIndex(const AppSettings& settings);

} // namespace vesk
