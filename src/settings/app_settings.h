#pragma once

#include <QColor>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

#include "settings/quantise_settings.h"
#include "settings/settings_key_table.h"
#include "settings/settings_limits.h"
#include "core/core_types.h"

namespace vesk {

namespace settingtype {
using Bool = bool;
using Int = int;
using Float = float;
using String = QString;
using StringList = QStringList;
using Colour = QColor;
using Shape = CanvasShape;
} // namespace settingtype

enum class SetterKind { Notifying, Quiet, Plain, Always, NotifyingRaw };

// The program's one settings object. Every getter reads the store on each call and
// applies the key's default and limits; nothing is cached, so a value written through
// any QSettings on the same two names is seen at once. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT

public:
    // Opens the store under "Quorrin Studios" / "Vesk Paint" and applies the first-run rule.
    // Tests build their own on a temporary store; the program uses instance().
    AppSettings();
    ~AppSettings() override;

    static AppSettings& instance();

    // Public so that subsystems keeping keys without accessors share the one store.
    QSettings settings;

    // The name a key has in the store. Qt's INI files (the native store here) give the group
    // "general" back as "General" when a later run reads the file, so every "general/" key
    // would read as unset after a restart; those keys are stored under "General/", which is
    // the same key in the case-blind Windows registry. Every other key is stored as it is.
    static QString storeKey(const char* key);

#define VESK_DECLARE_ACCESSORS(Type, getter, setter, key, def, limits, kind, sig)                            \
    settingtype::Type getter() const;                                                                        \
    void setter(const settingtype::Type& value);
    VESK_SETTINGS_KEYS(VESK_DECLARE_ACCESSORS)
#undef VESK_DECLARE_ACCESSORS

    // Memory-dependent defaults and bounds in MiB, from StartupFacts.
    static int defaultGpuTileCacheMB();
    static int maxGpuTileCacheMB();
    static int defaultTileRamBudgetMB();
    static int maxTileRamBudgetMB();
    static int defaultUndoMemoryBudgetMB();
    static int maxUndoMemoryBudgetMB();
    static int defaultPagePreloadBudgetMB();

    QuantiseSettings quantiseSettings() const;
    void setQuantiseSettings(const QuantiseSettings& q); // emits nothing

    // The colour that fills a round canvas's corners where the output has no transparency.
    void roundCanvasFill(float bgR, float bgG, float bgB, float* r, float* g, float* b) const;

    void cycleNumberKeyMode();
    void cycleRightClickMode();

signals:
    void autoBackupEnabledChanged(bool enabled);
    void quickMaskTransformAsMaskChanged(bool asMask);
    void classicDiscHudPickerChanged(bool classic);
    void backupIntervalChanged(int minutes);
    void autoSaveEnabledChanged(bool enabled);
    void paintTimerVisibleChanged(bool visible);
    void paintTimerFormatChanged(int format);
    void cloneSampleBackgroundChanged(bool enabled);
    void unsavedRecoveryEnabledChanged(bool enabled);
    void saveReminderEnabledChanged(bool enabled);
    void undoMemoryBudgetChanged(int mb);
    void historySettingsChanged();
    void tilePagingSettingsChanged();
    void brushBatchingChanged();
    void recentFilesCountChanged(int count);
    void galleryWatchedFoldersChanged(QStringList folders);
    void pressureCurveChanged(float gamma);
    void tileSizeChanged(int size);
    void fpsCapChanged(int fps);
    void vsyncChanged(bool enabled);
    void roundCanvasFillChanged();
    void recordingEnabledDefaultChanged(bool enabled);
    void sketchbookArrowPageKeysChanged(bool enabled);
    void sketchbookExclusivePagesChanged(bool exclusive);
    void recordingIntervalChanged(int seconds);
    void crosshairAppearanceChanged();
    void cursorModeMaskChanged();
    void cursorModeChanged(int mode);
    void lassoCursorModeChanged(int mode);
    void eyedropperSampleSizeChanged(int side);
    void overlayCornerRadiusChanged(int radius);
    void defaultDragAxisAttributeChanged(int attr);
    void penSideButtonChanged(int mode);
    void penInputModeChanged(int mode);
    void blendSamplesBackgroundChanged(bool enabled);
    void newLayersHueBlendingChanged(bool enabled);
    void quickBrushBarVisibleChanged(bool visible);
    void quickBrushBarChanged();
    void numberKeyModeChanged(int mode);
    void numberKeyScopeChanged(int scope);
    void rightClickModeChanged(int mode);
    void uiThemeChanged(int theme);
    void iconStyleChanged(int style);
    void canvasShadowChanged(bool enabled);
    void canvasBorderChanged();
    void workspaceBackgroundChanged();
    void greyscaleProofModeChanged(int mode);
    void canvasFilterModeChanged(int mode);
    void brushPixelModeChanged(bool on);
    void navigatorBorderChanged();

private:
    template <class T, class L> T read(const char* key, const T& def, const L& limits) const;
    template <class T, class L, class Sig>
    void write(const char* key, const T& value, const T& def, const L& limits, SetterKind kind, Sig sig);
};

// One row of the key table, for code that walks every key (the tests, diagnostics).
struct SettingsKeyInfo {
    const char* key;
    const char* getterName;
    const char* setterName;
    const char* typeName; // "Bool", "Int", ...
    SetterKind kind;
    const char* signalName; // nullptr when the setter emits nothing
    std::function<QVariant()> defaultValue;
    std::function<QString()> limits; // lim::describe of the key's limits
    std::function<QVariant(const AppSettings&)> get;
    std::function<void(AppSettings&, const QVariant&)> set;
};

const std::vector<SettingsKeyInfo>& settingsKeyTable();

} // namespace vesk
