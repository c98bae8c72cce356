/*
 * Describes how each listed preference is put back, and answers look-ups of a restore value by key
 * text. The rows keep callables instead of plain values: a fixed default comes back as a captured
 * constant, while the interface scale and the memory budgets are worked out at the moment of the
 * call. The table is built on first use and then shared read-only, so walking it and looking up
 * one key see the same rows in the same order. Look-ups end in an ordinary QVariant, which is
 * invalid when there is nothing to give back.
 */
#include "ui/settings/preference_keys.h"

#include "settings/app_settings.h"
#include "settings/startup_facts.h"

#include <QColor>

#include <cstring>

namespace vesk {

// Integer division cuts the suggestion down to a multiple of 5: 137 / 5 is 27, and 27 * 5 gives
// 135. The Appearance page's slider counts in steps of 5 %, so it could not show 137 itself.
// Rounding is downwards, so the result is not larger than a positive suggestion.
int restoredInterfaceScalePercent() {
    const int suggested = startupFacts().suggestedScalePercent;
    // Zero or a negative number counts as having no suggestion and gives 100.
    return suggested <= 0 ? 100 : suggested / 5 * 5;
}

// Returns a reference to a function-local static, so the rows are created on the first call and
// stay at the same address until the program ends. Callers may keep pointers into the table, since
// nothing changes it after it is built.
const std::vector<PreferenceKey>& preferenceKeyTable() {
    using P = PreferencePage;
    using R = RestoreBy;
    // Turns a constant into a callable that returns it. The argument becomes a QVariant here, so
    // the literal decides the stored type: value(true) holds a bool, value(10) an int and
    // value(1.0f) a float. value(QString()) is still a valid QVariant holding an empty string,
    // which is different from having no restore value.
    const auto value = [](QVariant v) { return [v] { return v; }; };
    // The same for colours. The QVariant holds a QColor, not a string or a number, so readers take
    // it out with value<QColor>().
    const auto colour = [](int r, int g, int b) {
        const QVariant v = QVariant::fromValue(QColor(r, g, b));
        return [v] { return v; };
    };
    // An empty std::function tests as false, and calling it would throw std::bad_function_call, so
    // code that uses restoreValue has to test it first, as preferenceRestoreValue does.
    const std::function<QVariant()> none;
    // Each callable owns a copy of its QVariant, so the rows stay valid after the local helpers
    // above are gone. The cursor masks hold one bit per tile of the Appearance page: 127 is bits 0
    // to 6, which ticks the seven brush tiles, and 7 is bits 0 to 2, which ticks the three lasso
    // tiles. Adding a tile there means widening the mask here.
    static const std::vector<PreferenceKey> table = {
        {"general/autoBackupEnabled", P::General, true, R::Setter, value(true)},
        {"general/backupIntervalMinutes", P::General, true, R::Setter, value(10)},
        {"general/maxBackupCopies", P::General, true, R::Setter, value(5)},
        {"general/backupDirectoryOverride", P::General, true, R::Direct, value(QString())},
        {"general/defaultDocumentDirectory", P::General, true, R::Control, value(QString())},
        {"general/autoSaveEnabled", P::General, true, R::Setter, value(true)},
        {"general/unsavedRecoveryEnabled", P::General, true, R::Setter, value(true)},
        {"general/saveReminderEnabled", P::General, true, R::Setter, value(true)},
        {"general/recentFilesCount", P::General, true, R::Setter, value(10)},
        {"general/defaultExportQuality", P::General, true, R::Setter, value(90)},
        {"gallery/exclusivePages", P::General, true, R::Control, value(true)},

        {"interface/paintTimerVisible", P::Appearance, true, R::Setter, value(true)},
        {"interface/paintTimerFormat", P::Appearance, true, R::Setter, value(0)},
        {"interface/osFullscreen", P::Appearance, false, R::Control, value(false)},
        {"interface/uiTheme", P::Appearance, true, R::Setter, value(0)},
        {"interface/iconStyle", P::Appearance, true, R::Setter, value(0)},
        {"interface/overlayCornerRadius", P::Appearance, true, R::Setter, value(11)},
        {"interface/scalePercent", P::Appearance, true, R::Control,
         [] { return QVariant(restoredInterfaceScalePercent()); }},
        {"canvas/workspaceBackground", P::Appearance, true, R::Setter, value(2)},
        {"canvas/workspaceBackgroundColour", P::Appearance, true, R::Setter, colour(0x2e, 0x2e, 0x30)},
        {"canvas/canvasShadowEnabled", P::Appearance, true, R::Setter, value(true)},
        {"canvas/canvasBorderEnabled", P::Appearance, true, R::Setter, value(false)},
        {"canvas/canvasBorderColour", P::Appearance, true, R::Setter, colour(0x2c, 0x2c, 0x2c)},
        {"canvas/cursorModeMask", P::Appearance, true, R::Setter, value(127)},
        {"canvas/cursorMode", P::Appearance, true, R::Setter, value(0)},
        {"canvas/lassoCursorModeMask", P::Appearance, true, R::Setter, value(7)},
        {"canvas/lassoCursorMode", P::Appearance, true, R::Setter, value(0)},
        {"canvas/crosshairColour", P::Appearance, true, R::Setter, colour(0xcc, 0xcc, 0xcc)},
        {"canvas/crosshairOpacity", P::Appearance, true, R::Setter, value(50)},
        {"canvas/crosshairScope", P::Appearance, true, R::Setter, value(0)},
        {"canvas/greyscaleProofMode", P::Appearance, true, R::Setter, value(0)},

        {"input/penApi", P::Input, true, R::Setter, value(0)},
        {"input/blockWindowsInk", P::Input, true, R::Setter, value(false)},
        {"input/pressureCurveGamma", P::Input, true, R::Setter, value(1.0f)},
        {"input/penSideButton", P::Input, false, R::Control, value(1)},
        {"input/lineSnapDirections", P::Input, false, R::Control, value(8)},
        {"input/altDragSizeSpeedPct", P::Input, false, R::Setter, value(100)},
        {"input/altDragRateSpeedPct", P::Input, false, R::Setter, value(100)},
        {"input/brushAngleStepDegrees", P::Input, true, R::Setter, value(15)},
        {"input/zoomWheelSpeedPct", P::Input, false, R::Setter, value(100)},
        {"input/scrollWheelSpeedPct", P::Input, false, R::Setter, value(100)},

        {"canvas/defaultBackgroundColour", P::Canvas, true, R::Direct, colour(0xff, 0xff, 0xff)},
        {"canvas/defaultCanvasShape", P::Canvas, true, R::Setter, value(0)},
        {"canvas/newLayersHueBlending", P::Canvas, false, R::Setter, value(false)},
        {"roundCanvas/fillMode", P::Canvas, true, R::Control, value(0)},
        {"roundCanvas/customColour", P::Canvas, true, R::Setter, colour(0, 0, 0)},
        {"canvas/filterMode", P::Canvas, true, R::NotRestored, none},
        {"canvas/brushPixelMode", P::Canvas, true, R::NotRestored, none},

        {"performance/tileSize", P::Performance, true, R::Setter, value(512)},
        {"performance/fpsCap", P::Performance, true, R::Setter, value(0)},
        {"performance/vsyncEnabled", P::Performance, true, R::Setter, value(true)},
        {"performance/undoCompression", P::Performance, true, R::Setter, value(true)},
        {"performance/historyScratchEnabled", P::Performance, true, R::Setter, value(false)},
        {"performance/historyScratchDirectory", P::Performance, true, R::Setter, value(QString())},
        {"performance/historyScratchMaxGB", P::Performance, true, R::Setter, value(8)},
        {"performance/tilePagingEnabled", P::Performance, true, R::Setter, value(false)},
        {"performance/tileRamBudgetMB", P::Performance, true, R::Setter,
         [] { return QVariant(AppSettings::defaultTileRamBudgetMB()); }},
        {"performance/tileScratchEnabled", P::Performance, true, R::Setter, value(true)},
        {"performance/tileScratchMaxGB", P::Performance, true, R::Setter, value(32)},
        // The fixed 2048 and not the video-memory default; the setter clamps it to the card.
        {"performance/gpuTileCacheMB", P::Performance, true, R::Setter, value(2048)},
        {"performance/brushDabBatching", P::Performance, true, R::Setter, value(true)},
        {"general/undoMemoryBudgetMB", P::Performance, true, R::Setter,
         [] { return QVariant(AppSettings::defaultUndoMemoryBudgetMB()); }},
        {"gallery/pagePreload", P::Performance, true, R::Setter, value(true)},
        {"gallery/pagePreloadBudgetMB", P::Performance, true, R::Setter,
         [] { return QVariant(AppSettings::defaultPagePreloadBudgetMB()); }},
        {"gallery/arrowPageKeys", P::Performance, true, R::Control, value(false)},

        {"recording/recordNewByDefault", P::Timelapse, true, R::Setter, value(false)},
        {"recording/intervalSeconds", P::Timelapse, true, R::Setter, value(10)},
        {"recording/jpegQuality", P::Timelapse, true, R::Setter, value(90)},
        {"recording/fullCanvasMinEdge", P::Timelapse, true, R::Setter, value(2000)},
        {"recording/maxCanvasEdge", P::Timelapse, true, R::Setter, value(4096)},
        {"recording/captureFullCanvas", P::Timelapse, true, R::Setter, value(true)},
        {"recording/captureWindow", P::Timelapse, true, R::Setter, value(true)},
        {"recording/captureCanvasView", P::Timelapse, true, R::Setter, value(true)},
        {"recording/skipUnchanged", P::Timelapse, true, R::Setter, value(true)},
        {"recording/outputFps", P::Timelapse, true, R::Setter, value(20)},
        {"recording/introPreview", P::Timelapse, true, R::Setter, value(true)},
        {"recording/aspectMode", P::Timelapse, true, R::Control, value(0)},
        {"recording/matteColour", P::Timelapse, true, R::Setter, colour(0, 0, 0)},
        {"recording/ffmpegPath", P::Timelapse, true, R::NotRestored, none},
        {"recording/framesDirectory", P::Timelapse, true, R::NotRestored, none},
    };
    return table;
}

// Compares the text of the key and not its address, so a literal from another source file finds
// its row. An invalid result converts quietly: toInt() gives 0 and toBool() gives false, so a
// misspelt key looks like a real zero to a caller that does not test isValid().
QVariant preferenceRestoreValue(const char* key) {
    // The first row with the key decides, even when it has no restore value, so a second row for
    // the same key would not be reached.
    for (const PreferenceKey& p : preferenceKeyTable())
        if (std::strcmp(p.key, key) == 0)
            return p.restoreValue ? p.restoreValue() : QVariant();
    // The key has no row in the table.
    return QVariant();
}

} // namespace vesk
