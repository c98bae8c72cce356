/*
 * Checks the stored preferences against a second, hand-written table of their keys, types,
 * defaults, limits and change signals. Most of the work is done by one data-driven test: it turns
 * the limits text of a row into probe values, sends them through the store and through the setter,
 * and reads them back with a second settings object. The other tests take what a table cannot
 * hold, such as defaults that depend on memory, the first run, cycling modes and the colour
 * reduction record. Settings objects read two things shared by the whole process, the scoped store
 * and the startup memory figures. Both are reset before each test, so no test depends on another.
 */
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "core/limited_palette.h"
#include "support/test_settings.h"

using namespace vesk;

namespace {

// The preference keys as the product defines them, written out independently of the
// code's table: a slip in either shows up as a failing row. Defaults are those of a
// machine whose memory figures are unknown (both 0).
struct KeySpec {
    // The name as the table has it. It goes through AppSettings::storeKey before the store is
    // asked, since the stored name may differ.
    const char* key;
    // Compared with the table's type name, and also used to choose the kind of probe values and
    // the way two values are compared.
    const char* type;
    QVariant def;
    // In a set the number after the slash replaces anything not listed: with "{4,8,16,24}/8" a 5
    // becomes 8. "bits3" is a mask of three bits that may not end up empty.
    const char* limits; // "-", "lo..hi", "{a,b,..}/fallback", "bitsN"
    char kind;          // N notifying, Q quiet, P plain, A always notifying, R notifying on the raw argument
    const char* signal; // nullptr: none
};

// Takes red from the high byte: 0xc65cff becomes 198, 92, 255.
QColor rgb(int v) {
    return QColor((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff);
}

const std::vector<KeySpec>& expectedKeys() {
    // Built once, on the first call, and kept until the program ends, so pointers to single rows
    // stay valid. The order of the rows does not matter, because they are looked up by key.
    static const std::vector<KeySpec> keys = {
        {"general/autoBackupEnabled", "Bool", true, "-", 'N', "autoBackupEnabledChanged"},
        {"general/autoSaveEnabled", "Bool", true, "-", 'N', "autoSaveEnabledChanged"},
        {"general/backupDirectoryOverride", "String", QString(), "-", 'P', nullptr},
        {"general/backupIntervalMinutes", "Int", 10, "1..120", 'N', "backupIntervalChanged"},
        {"general/defaultDocumentDirectory", "String", QString(), "-", 'P', nullptr},
        {"general/defaultExportQuality", "Int", 90, "1..100", 'P', nullptr},
        {"general/maxBackupCopies", "Int", 5, "1..50", 'P', nullptr},
        {"general/recentFilesCount", "Int", 10, "0..30", 'A', "recentFilesCountChanged"},
        {"general/saveReminderEnabled", "Bool", true, "-", 'N', "saveReminderEnabledChanged"},
        {"general/undoMemoryBudgetMB", "Int", 512, "64..8192", 'N', "undoMemoryBudgetChanged"},
        {"general/unsavedRecoveryEnabled", "Bool", true, "-", 'N', "unsavedRecoveryEnabledChanged"},
        {"general/updateManifestUrl", "String", QString(), "-", 'P', nullptr},
        {"interface/iconStyle", "Int", 0, "0..1", 'N', "iconStyleChanged"},
        {"interface/lastSettingsTab", "Int", 0, "-", 'Q', nullptr},
        {"interface/osFullscreen", "Bool", false, "-", 'Q', nullptr},
        {"interface/overlayCornerRadius", "Int", 11, "0..24", 'N', "overlayCornerRadiusChanged"},
        {"interface/paintTimerFormat", "Int", 0, "0..1", 'N', "paintTimerFormatChanged"},
        {"interface/paintTimerVisible", "Bool", true, "-", 'N', "paintTimerVisibleChanged"},
        {"interface/scalePercent", "Int", 100, "50..200", 'Q', nullptr},
        {"interface/uiTheme", "Int", 0, "{0,1,2,3,4,5,8,9,10,11,12,13,14}/0", 'N', "uiThemeChanged"},
        {"canvas/brushPixelMode", "Bool", false, "-", 'N', "brushPixelModeChanged"},
        {"canvas/canvasBorderColour", "Colour", rgb(0x2c2c2c), "-", 'N', "canvasBorderChanged"},
        {"canvas/canvasBorderEnabled", "Bool", false, "-", 'N', "canvasBorderChanged"},
        {"canvas/canvasShadowEnabled", "Bool", true, "-", 'N', "canvasShadowChanged"},
        {"canvas/crosshairColour", "Colour", rgb(0xcccccc), "-", 'N', "crosshairAppearanceChanged"},
        {"canvas/crosshairOpacity", "Int", 50, "0..100", 'N', "crosshairAppearanceChanged"},
        {"canvas/crosshairScope", "Int", 0, "0..2", 'N', "crosshairAppearanceChanged"},
        {"canvas/cursorMode", "Int", 0, "0..6", 'N', "cursorModeChanged"},
        {"canvas/cursorModeMask", "Int", 127, "bits7", 'N', "cursorModeMaskChanged"},
        {"canvas/defaultBackgroundColour", "Colour", rgb(0xffffff), "-", 'P', nullptr},
        {"canvas/defaultCanvasShape", "Shape", 0, "-", 'P', nullptr},
        {"canvas/eyedropperHideBrushCursor", "Bool", false, "-", 'P', nullptr},
        {"canvas/eyedropperSampleSize", "Int", 1, "-", 'N', "eyedropperSampleSizeChanged"},
        {"canvas/eyedropperShowSwatches", "Bool", true, "-", 'P', nullptr},
        {"canvas/eyedropperSwatchDistance", "Int", 60, "0..300", 'P', nullptr},
        {"canvas/eyedropperSwatchSide", "Int", 0, "0..2", 'P', nullptr},
        {"canvas/eyedropperSwatchSize", "Int", 30, "6..160", 'P', nullptr},
        {"canvas/filterMode", "Int", 1, "0..1", 'N', "canvasFilterModeChanged"},
        {"canvas/greyscaleProofMode", "Int", 0, "0..2", 'N', "greyscaleProofModeChanged"},
        {"canvas/lassoCursorMode", "Int", 0, "0..2", 'N', "lassoCursorModeChanged"},
        {"canvas/lassoCursorModeMask", "Int", 7, "bits3", 'N', "cursorModeMaskChanged"},
        {"canvas/newLayersHueBlending", "Bool", false, "-", 'N', "newLayersHueBlendingChanged"},
        {"canvas/workspaceBackground", "Int", 2, "0..3", 'N', "workspaceBackgroundChanged"},
        {"canvas/workspaceBackgroundColour", "Colour", rgb(0x2e2e30), "-", 'N', "workspaceBackgroundChanged"},
        {"roundCanvas/customColour", "Colour", rgb(0x000000), "-", 'N', "roundCanvasFillChanged"},
        {"roundCanvas/fillMode", "Int", 0, "0..3", 'R', "roundCanvasFillChanged"},
        {"navigator/cameraBorderColour", "Colour", rgb(0x353535), "-", 'N', "navigatorBorderChanged"},
        {"navigator/cameraBorderThickness", "Int", 1, "1..8", 'N', "navigatorBorderChanged"},
        {"navigator/cameraBorderVisible", "Bool", true, "-", 'N', "navigatorBorderChanged"},
        {"navigator/flipWhenMirrored", "Bool", true, "-", 'Q', nullptr},
        {"textureEditor/guideColour", "Colour", rgb(0xc65cff), "-", 'Q', nullptr},
        {"textureEditor/guideMode", "Int", 1, "0..2", 'Q', nullptr},
        {"input/altDragRateSpeedPct", "Int", 100, "25..400", 'P', nullptr},
        {"input/altDragSizeSpeedPct", "Int", 100, "25..400", 'P', nullptr},
        {"input/blendSamplesBackground", "Bool", false, "-", 'N', "blendSamplesBackgroundChanged"},
        {"input/blockWindowsInk", "Bool", false, "-", 'Q', nullptr},
        {"input/brushAngleStepDegrees", "Int", 15, "1..90", 'P', nullptr},
        {"input/brushStabiliserCatchUp", "Bool", true, "-", 'P', nullptr},
        {"input/brushStabiliserMode", "Int", 0, "0..2", 'P', nullptr},
        {"input/brushStabiliserStringLength", "Int", 40, "5..300", 'P', nullptr},
        {"input/brushStabiliserWindow", "Int", 8, "2..60", 'P', nullptr},
        {"input/defaultDragAxisAttribute", "Int", 1, "0..3", 'N', "defaultDragAxisAttributeChanged"},
        {"input/lineSnapDirections", "Int", 8, "{4,8,16,24}/8", 'Q', nullptr},
        {"input/numberKeyMode2", "Int", 0, "0..2", 'N', "numberKeyModeChanged"},
        {"input/numberKeyScope", "Int", 2, "0..3", 'N', "numberKeyScopeChanged"},
        {"input/penApi", "Int", 0, "{0,1,2}/0", 'N', "penInputModeChanged"},
        {"input/penSideButton", "Int", 1, "{0,1,2}/1", 'N', "penSideButtonChanged"},
        {"input/pressureCurveGamma", "Float", 1.0f, "0.1..4", 'N', "pressureCurveChanged"},
        {"input/rightClickMode", "Int", 0, "0..1", 'N', "rightClickModeChanged"},
        {"input/scrollWheelSpeedPct", "Int", 100, "25..400", 'P', nullptr},
        {"input/zoomWheelSpeedPct", "Int", 100, "25..400", 'P', nullptr},
        {"performance/brushDabBatching", "Bool", true, "-", 'N', "brushBatchingChanged"},
        {"performance/fpsCap", "Int", 0, "-", 'N', "fpsCapChanged"},
        {"performance/gpuTileCacheMB", "Int", 2048, "256..65536", 'N', "tilePagingSettingsChanged"},
        {"performance/historyScratchDirectory", "String", QString(), "-", 'N', "historySettingsChanged"},
        {"performance/historyScratchEnabled", "Bool", false, "-", 'N', "historySettingsChanged"},
        {"performance/historyScratchMaxGB", "Int", 8, "1..256", 'N', "historySettingsChanged"},
        {"performance/tilePagingEnabled", "Bool", false, "-", 'N', "tilePagingSettingsChanged"},
        {"performance/tileRamBudgetMB", "Int", 4096, "256..262144", 'N', "tilePagingSettingsChanged"},
        {"performance/tileScratchEnabled", "Bool", true, "-", 'N', "tilePagingSettingsChanged"},
        {"performance/tileScratchMaxGB", "Int", 32, "1..1024", 'N', "tilePagingSettingsChanged"},
        {"performance/tileSize", "Int", 512, "{128,256,512}/512", 'N', "tileSizeChanged"},
        {"performance/undoCompression", "Bool", true, "-", 'N', "historySettingsChanged"},
        {"performance/vsyncEnabled", "Bool", true, "-", 'N', "vsyncChanged"},
        {"brush/browserViewMode", "Int", 2, "0..3", 'P', nullptr},
        {"brush/cloneSampleBackground", "Bool", false, "-", 'N', "cloneSampleBackgroundChanged"},
        {"colour/classicDiscHudPicker", "Bool", false, "-", 'N', "classicDiscHudPickerChanged"},
        {"colour/reduceBrightness", "Float", 0.95f, "0.5..1", 'P', nullptr},
        {"gallery/arrowPageKeys", "Bool", false, "-", 'N', "sketchbookArrowPageKeysChanged"},
        {"gallery/exclusivePages", "Bool", true, "-", 'N', "sketchbookExclusivePagesChanged"},
        {"gallery/ignoredFiles", "StringList", QStringList(), "-", 'P', nullptr},
        {"gallery/mode", "Int", 1, "0..1", 'P', nullptr},
        {"gallery/obscuredFiles", "StringList", QStringList(), "-", 'P', nullptr},
        {"gallery/pagePreload", "Bool", true, "-", 'P', nullptr},
        {"gallery/pagePreloadBudgetMB", "Int", 1024, "0..262144", 'P', nullptr},
        {"gallery/watchedFolders", "StringList", QStringList(), "-", 'A', "galleryWatchedFoldersChanged"},
        {"quickBrushes/favouriteCount", "Int", 5, "1..100", 'N', "quickBrushBarChanged"},
        {"quickBrushes/favouritesAbove", "Bool", false, "-", 'N', "quickBrushBarChanged"},
        {"quickBrushes/recentCount", "Int", 8, "1..100", 'N', "quickBrushBarChanged"},
        {"quickBrushes/visible", "Bool", false, "-", 'N', "quickBrushBarVisibleChanged"},
        {"quickmask/transformAsMask", "Bool", true, "-", 'N', "quickMaskTransformAsMaskChanged"},
        {"recording/aspectMode", "Int", 0, "0..2", 'P', nullptr},
        {"recording/captureCanvasView", "Bool", true, "-", 'P', nullptr},
        {"recording/captureFullCanvas", "Bool", true, "-", 'P', nullptr},
        {"recording/captureWindow", "Bool", true, "-", 'P', nullptr},
        {"recording/ffmpegPath", "String", QString(), "-", 'P', nullptr},
        {"recording/framesDirectory", "String", QString(), "-", 'P', nullptr},
        {"recording/fullCanvasMinEdge", "Int", 2000, "256..8192", 'P', nullptr},
        {"recording/intervalSeconds", "Int", 10, "1..600", 'N', "recordingIntervalChanged"},
        {"recording/introPreview", "Bool", true, "-", 'P', nullptr},
        {"recording/jpegQuality", "Int", 90, "1..100", 'P', nullptr},
        {"recording/matteColour", "Colour", rgb(0x000000), "-", 'P', nullptr},
        {"recording/maxCanvasEdge", "Int", 4096, "512..16384", 'P', nullptr},
        {"recording/outputFps", "Int", 20, "1..120", 'P', nullptr},
        {"recording/recordNewByDefault", "Bool", false, "-", 'N', "recordingEnabledDefaultChanged"},
        {"recording/skipUnchanged", "Bool", true, "-", 'P', nullptr},
    };
    return keys;
}

const SettingsKeyInfo* findInfo(const char* key) {
    // Compares the text of the keys, since the two tables hold separate strings. An unknown key
    // gives a null pointer, which callers check before using it.
    for (const auto& info : settingsKeyTable())
        if (qstrcmp(info.key, key) == 0)
            return &info;
    return nullptr;
}

char kindLetter(SetterKind k) {
    switch (k) {
    case SetterKind::Notifying:
        return 'N';
    case SetterKind::Quiet:
        return 'Q';
    case SetterKind::Plain:
        return 'P';
    case SetterKind::Always:
        return 'A';
    case SetterKind::NotifyingRaw:
        return 'R';
    }
    // The question mark is not used as a kind in the expected table, so a setter kind without a
    // letter here fails the comparison.
    return '?';
}

// (argument or stored value, what the getter must then return)
using Probe = std::pair<QVariant, QVariant>;

// Probes derived from the limits text: both sides of a range, a value inside it, values
// outside an allowed set, and for keys without limits values that must pass unchanged.
QList<Probe> probesFor(const KeySpec& k) {
    // The type is looked at first. The limits text decides just for what is left over, the Int
    // keys.
    const QString type = QLatin1String(k.type);
    const QString limits = QLatin1String(k.limits);
    QList<Probe> out;
    if (type == QLatin1String("Bool")) {
        // The opposite of the default comes first, as it is the value that must count as a change.
        // The default itself must then not count as one.
        out << Probe(!k.def.toBool(), !k.def.toBool()) << Probe(k.def.toBool(), k.def.toBool());
    } else if (type == QLatin1String("String")) {
        // A space and a letter outside ASCII have to survive the way through the store.
        out << Probe(QStringLiteral("/tmp/some folder/é"), QStringLiteral("/tmp/some folder/é"));
    } else if (type == QLatin1String("StringList")) {
        // The list is unsorted and has a duplicate, so sorting it or dropping doubles would be
        // noticed. The list of one entry matters because an INI file stores it just like a plain
        // string.
        const QStringList l{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("a")};
        out << Probe(l, l) << Probe(QStringList{QStringLiteral("one")}, QStringList{QStringLiteral("one")});
    } else if (type == QLatin1String("Colour")) {
        out << Probe(QColor(1, 2, 3), QColor(1, 2, 3)) << Probe(QColor(250, 128, 7), QColor(250, 128, 7));
    } else if (type == QLatin1String("Shape")) {
        // 1 is kept, while 2 has to come back as 0.
        out << Probe(1, 1) << Probe(2, 0) << Probe(0, 0);
    } else if (type == QLatin1String("Float")) {
        const QStringList lh = limits.split(QStringLiteral(".."));
        const float lo = lh[0].toFloat(), hi = lh[1].toFloat();
        // Half the lower bound, twice the upper bound and the middle: for "0.1..4" that is 0.05
        // read as 0.1, 8 read as 4, and 2.05 unchanged. This works because the bounds are
        // positive.
        out << Probe(lo / 2, lo) << Probe(hi * 2, hi) << Probe((lo + hi) / 2, (lo + hi) / 2);
    } else if (limits == QLatin1String("-")) {
        // Keys without limits must return even a negative or a large number as it was given.
        out << Probe(-5, -5) << Probe(123456, 123456) << Probe(0, 0);
    } else if (limits.startsWith(QLatin1String("bits"))) {
        const int bits = limits.mid(4).toInt();
        const int all = (1 << bits) - 1;
        // For "bits3" all is 7. 0 and 8 have no valid bit and become 7, 9 loses its high bit and
        // becomes 1, and 2 stays.
        out << Probe(0, all) << Probe(1 << bits, all) << Probe((1 << bits) | 1, 1) << Probe(2, 2);
    } else if (limits.startsWith(QLatin1Char('{'))) {
        const int close = limits.indexOf(QLatin1Char('}'));
        // Skips the closing brace and the slash. In "{128,256,512}/512" the brace is at 12, so the
        // fallback starts at 14 and the list is the 11 characters after the opening brace.
        const int fallback = limits.mid(close + 2).toInt();
        QList<int> allowed;
        for (const QString& s : limits.mid(1, close - 1).split(QLatin1Char(',')))
            allowed << s.toInt();
        for (int v : allowed)
            out << Probe(v, v);
        // Candidates for values outside the set; those the set allows are passed over. 6 and 7
        // fall into the gap of the theme numbers, and 3 lies just above a set such as {0,1,2}.
        for (int v : {-1, 6, 7, 1000, 3})
            if (!allowed.contains(v))
                out << Probe(v, fallback);
    } else {
        const QStringList lh = limits.split(QStringLiteral(".."));
        const int lo = lh[0].toInt(), hi = lh[1].toInt();
        // For "1..120" this gives 0 read as 1, 121 as 120, a far too low number as 1, and both
        // bounds unchanged.
        out << Probe(lo - 1, lo) << Probe(hi + 1, hi) << Probe(-1000000, lo) << Probe(lo, lo)
            << Probe(hi, hi);
        // A range such as "0..1" has no value strictly between its bounds, so the inner probe is
        // left out there.
        if (hi - lo >= 2)
            out << Probe(lo + 1, lo + 1);
    }
    return out;
}

// Both sides are converted to the key's type first, because a value read from a file may come back
// as text. Floats may differ by less than 0.00001, and Int and Shape share the last line.
bool sameValue(const QVariant& a, const QVariant& b, const QString& type) {
    if (type == QLatin1String("Float"))
        return std::abs(a.toFloat() - b.toFloat()) < 1e-5f;
    if (type == QLatin1String("Colour"))
        return a.value<QColor>() == b.value<QColor>();
    if (type == QLatin1String("StringList"))
        return a.toStringList() == b.toStringList();
    if (type == QLatin1String("String"))
        return a.toString() == b.toString();
    if (type == QLatin1String("Bool"))
        return a.toBool() == b.toBool();
    return a.toInt() == b.toInt();
}

QString show(const QVariant& v) {
    // Used for failure messages only. The type check is needed because a plain string can also be
    // converted to a list and would otherwise take this branch.
    if (v.canConvert<QStringList>() && v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char('|'));
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>().name();
    return v.toString();
}

QMetaMethod signalNamed(const char* name) {
    // Starts at methodOffset, so signals inherited from QObject are not found. An unknown name
    // gives an invalid method, which the caller must test before spying on it.
    const QMetaObject& mo = AppSettings::staticMetaObject;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
        if (mo.method(i).methodType() == QMetaMethod::Signal && mo.method(i).name() == name)
            return mo.method(i);
    return {};
}

} // namespace

class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // Qt Test calls init before each test function and each data row, so all of them begin
        // with an empty store of their own.
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // Zero stands for unknown memory. The defaults and limits in the expected table hold for
        // that case alone, so a figure left by an earlier test would make rows fail.
        startupFacts().ramMB = 0;
        startupFacts().vramMB = 0;
    }
    // Runs after the test function has returned, when its local settings objects are gone, so none
    // of them outlives the store.
    void cleanup() { store_.reset(); }

    void tableMatchesEveryKey() {
        const auto& table = settingsKeyTable();
        // With equal sizes and each expected key found below, the product's table cannot hold an
        // extra key unless one is listed twice.
        QCOMPARE(table.size(), expectedKeys().size());
        for (const KeySpec& k : expectedKeys()) {
            const SettingsKeyInfo* info = findInfo(k.key);
            QVERIFY2(info, k.key);
            QCOMPARE(QByteArray(info->typeName), QByteArray(k.type));
            QVERIFY2(kindLetter(info->kind) == k.kind, k.key);
            // A key without a signal has a null pointer here. QByteArray turns it into an empty
            // array, so two missing names compare equal without a special case.
            QCOMPARE(QByteArray(info->signalName), QByteArray(k.signal));
            // The default is computed when asked for, so for the memory budgets this relies on
            // init having cleared the memory figures.
            QVERIFY2(sameValue(info->defaultValue(), k.def, QLatin1String(k.type)), k.key);
            QCOMPARE(info->limits(), QString::fromLatin1(k.limits));
        }
    }

    void signalsInDeclarationOrder() {
        // The meta-object lists signals in the order of their declaration, so adding, removing,
        // renaming or moving one makes this list differ.
        const QList<QByteArray> expected = {"autoBackupEnabledChanged",
                                            "quickMaskTransformAsMaskChanged",
                                            "classicDiscHudPickerChanged",
                                            "backupIntervalChanged",
                                            "autoSaveEnabledChanged",
                                            "paintTimerVisibleChanged",
                                            "paintTimerFormatChanged",
                                            "cloneSampleBackgroundChanged",
                                            "unsavedRecoveryEnabledChanged",
                                            "saveReminderEnabledChanged",
                                            "undoMemoryBudgetChanged",
                                            "historySettingsChanged",
                                            "tilePagingSettingsChanged",
                                            "brushBatchingChanged",
                                            "recentFilesCountChanged",
                                            "galleryWatchedFoldersChanged",
                                            "pressureCurveChanged",
                                            "tileSizeChanged",
                                            "fpsCapChanged",
                                            "vsyncChanged",
                                            "roundCanvasFillChanged",
                                            "recordingEnabledDefaultChanged",
                                            "sketchbookArrowPageKeysChanged",
                                            "sketchbookExclusivePagesChanged",
                                            "recordingIntervalChanged",
                                            "crosshairAppearanceChanged",
                                            "cursorModeMaskChanged",
                                            "cursorModeChanged",
                                            "lassoCursorModeChanged",
                                            "eyedropperSampleSizeChanged",
                                            "overlayCornerRadiusChanged",
                                            "defaultDragAxisAttributeChanged",
                                            "penSideButtonChanged",
                                            "penInputModeChanged",
                                            "blendSamplesBackgroundChanged",
                                            "newLayersHueBlendingChanged",
                                            "quickBrushBarVisibleChanged",
                                            "quickBrushBarChanged",
                                            "numberKeyModeChanged",
                                            "numberKeyScopeChanged",
                                            "rightClickModeChanged",
                                            "uiThemeChanged",
                                            "iconStyleChanged",
                                            "canvasShadowChanged",
                                            "canvasBorderChanged",
                                            "workspaceBackgroundChanged",
                                            "greyscaleProofModeChanged",
                                            "canvasFilterModeChanged",
                                            "brushPixelModeChanged",
                                            "navigatorBorderChanged"};
        const QMetaObject& mo = AppSettings::staticMetaObject;
        QList<QByteArray> actual;
        // Leaves out the methods of the base class and skips slots and other invokable methods of
        // the class itself.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal)
                actual << mo.method(i).name();
        QCOMPARE(actual, expected);
    }

    void everyKey_data() {
        QTest::addColumn<QByteArray>("key");
        // One row per key, named after it, so a failure names the key and the remaining keys are
        // still tested.
        for (const KeySpec& k : expectedKeys())
            QTest::newRow(k.key) << QByteArray(k.key);
    }

    // Default on an empty store, limits on stored values and on setter arguments, the
    // change signal's rule, and the value read back by a second object on the same store.
    void everyKey() {
        QFETCH(QByteArray, key);
        // Points into the static table, so it stays valid for the whole test.
        const KeySpec* spec = nullptr;
        for (const KeySpec& k : expectedKeys())
            if (key == k.key)
                spec = &k;
        QVERIFY(spec);
        const SettingsKeyInfo* info = findInfo(spec->key);
        QVERIFY(info);
        const QString type = QLatin1String(spec->type);
        // The key as the store holds it.
        const QString k = AppSettings::storeKey(spec->key);

        AppSettings s;
        // Constructing the object on an empty store writes the workspace background and no other
        // key of the table, so this one key is expected to exist before anything was set.
        const bool constructorWrites = k == QLatin1String("canvas/workspaceBackground");
        QCOMPARE(s.settings.contains(k), constructorWrites);
        // Nothing is stored for the other keys yet, so this is the default the getter supplies by
        // itself.
        QVERIFY2(sameValue(info->get(s), spec->def, type), qPrintable(show(info->get(s))));
        QCOMPARE(s.settings.contains(k), constructorWrites); // getters never write

        std::unique_ptr<QSignalSpy> spy;
        // Without a signal the spy stays null, and each later use of it is guarded.
        if (spec->signal) {
            const QMetaMethod m = signalNamed(spec->signal);
            QVERIFY(m.isValid());
            spy = std::make_unique<QSignalSpy>(&s, m);
        }

        for (const Probe& p : probesFor(*spec)) {
            const QString what = QStringLiteral("%1 <- %2").arg(k, show(p.first));
            // A hand-edited or older store holding the value.
            s.settings.setValue(k, p.first);
            // The store holds the raw probe, so the limits must be applied when reading: a stored
            // interval of 500 minutes has to read as 120.
            QVERIFY2(sameValue(info->get(s), p.second, type),
                     qPrintable(what + " read " + show(info->get(s))));

            // The setter applies the same limits; the signal follows the setter's kind.
            s.settings.remove(k);
            // The key has just been removed, so this is the default again. Each probe is measured
            // against the default and not against the probe before it.
            const QVariant before = info->get(s);
            if (spy)
                spy->clear();
            info->set(s, p.first);
            QVERIFY2(sameValue(info->get(s), p.second, type),
                     qPrintable(what + " set " + show(info->get(s))));
            // The change is judged by the limited value. With a default of 10 and limits of 1 to
            // 120, a 121 ends as 120 and counts as changed.
            const bool changed = !sameValue(before, p.second, type);
            // The same question asked of the raw argument. The two differ when limiting leads back
            // to the default: for the fill mode, -1 ends as the default 0, yet the argument itself
            // was different.
            const bool rawChanged = !sameValue(before, p.first, type);
            if (spy) {
                // So the setter of kind R emits for that -1, where one of kind N would stay
                // silent. Kind A emits whatever the values are.
                const int expectedCount = spec->kind == 'A'   ? 1
                                          : spec->kind == 'R' ? int(rawChanged)
                                                              : int(changed);
                QVERIFY2(spy->count() == expectedCount,
                         qPrintable(what + QStringLiteral(" emitted %1").arg(spy->count())));
                // Signals without arguments are passed over. One with an argument must carry the
                // limited value, not the number the caller passed.
                if (expectedCount == 1 && !spy->first().isEmpty())
                    QVERIFY2(sameValue(spy->first().first(), p.second, type),
                             qPrintable(what + " signal value"));
            }
            // Writing the same value again: only the always-notifying setters emit.
            if (spy)
                spy->clear();
            // Passes the limited value and not the probe. A setter of kind R compares its raw
            // argument, so repeating an out-of-range probe would make it emit again.
            info->set(s, p.second);
            if (spy)
                QCOMPARE(spy->count(), spec->kind == 'A' ? 1 : 0);

            // A new object on the same store sees the value.
            s.settings.sync();
            // Constructed while the first object still exists, so the value must come out of the
            // shared store and not out of a member of the first object.
            AppSettings again;
            QVERIFY2(sameValue(info->get(again), p.second, type), qPrintable(what + " after reopening"));
        }

        // Text where a number belongs reads as the zero value passed through the limits,
        // which is what the setter makes of a 0.
        if (type == QLatin1String("Int")) {
            // Uses the real setter to learn what 0 becomes for this key, for example 1 for a range
            // from 1 and 512 for the tile size. Both objects share one store, so the text written
            // next replaces this value.
            AppSettings zero;
            info->set(zero, 0);
            const QVariant expectZero = info->get(zero);
            s.settings.setValue(k, QStringLiteral("abc"));
            QVERIFY2(sameValue(info->get(s), expectZero, type), qPrintable(show(info->get(s))));
        }
    }

    void memoryDependentDefaults_data() {
        // All figures are in megabytes. The test reads the memory columns first and then checks
        // the expected ones by name.
        QTest::addColumn<qint64>("ram");
        QTest::addColumn<qint64>("vram");
        QTest::addColumn<int>("gpuDefault");
        QTest::addColumn<int>("gpuMax");
        QTest::addColumn<int>("tileDefault");
        QTest::addColumn<int>("tileMax");
        QTest::addColumn<int>("undoDefault");
        QTest::addColumn<int>("undoMax");
        QTest::addColumn<int>("preload");
        QTest::newRow("unknown") << qint64(0) << qint64(0) << 2048 << 65536 << 4096 << 262144 << 512 << 8192
                                 << 1024;
        // Negative figures must give the same results as unknown ones.
        QTest::newRow("negative") << qint64(-5) << qint64(-1) << 2048 << 65536 << 4096 << 262144 << 512
                                  << 8192 << 1024;
        // Small figures run into the lower bounds: 100 MB of video memory gives 256 both as
        // default and as maximum, and 2048 MB of memory still gives an undo default of 512.
        QTest::newRow("small") << qint64(2048) << qint64(100) << 256 << 256 << 1024 << 4096 << 512 << 8192
                               << 512;
        // Here the figures count: half of 8192 is the default for the GPU cache and nine tenths,
        // cut down from 7372.8 to 7372, is its maximum. A quarter of 16384 goes to tiles and an
        // eighth to undo and to preloading.
        QTest::newRow("16G/8G") << qint64(16384) << qint64(8192) << 4096 << 7372 << 4096 << 16384 << 2048
                                << 16384 << 2048;
        QTest::newRow("32G/24G") << qint64(32768) << qint64(24576) << 12288 << 22118 << 8192 << 32768 << 4096
                                 << 32768 << 4096;
        // Video memory is unknown while main memory is known: the GPU columns equal those of the
        // first row and the others follow the 64 GB, so the two figures act independently.
        QTest::newRow("64G") << qint64(65536) << qint64(0) << 2048 << 65536 << 16384 << 65536 << 8192 << 65536
                             << 8192;
        // The cast comes first, so the product of 4294967296 MB is computed in 64 bits; it would
        // not fit in an int. The row shows the upper caps, such as 32768 for the tile default.
        QTest::newRow("huge") << qint64(4) * 1024 * 1024 * 1024 << qint64(1) << 256 << 256 << 32768 << 262144
                              << 8192 << 1048576 << 8192;
    }

    void memoryDependentDefaults() {
        QFETCH(qint64, ram);
        QFETCH(qint64, vram);
        // Replaces the zeros set by init. It has to happen before the calls below, which work out
        // their results from these figures.
        startupFacts().ramMB = ram;
        startupFacts().vramMB = vram;
        QTEST(AppSettings::defaultGpuTileCacheMB(), "gpuDefault");
        QTEST(AppSettings::maxGpuTileCacheMB(), "gpuMax");
        QTEST(AppSettings::defaultTileRamBudgetMB(), "tileDefault");
        QTEST(AppSettings::maxTileRamBudgetMB(), "tileMax");
        QTEST(AppSettings::defaultUndoMemoryBudgetMB(), "undoDefault");
        QTEST(AppSettings::maxUndoMemoryBudgetMB(), "undoMax");
        QTEST(AppSettings::defaultPagePreloadBudgetMB(), "preload");

        // The getters take their defaults and bounds from the same figures.
        AppSettings s;
        // The store is still empty, so the getters must fall back to the same defaults as the
        // static functions.
        QTEST(s.gpuTileCacheMB(), "gpuDefault");
        QTEST(s.undoMemoryBudgetMB(), "undoDefault");
        QTEST(s.tileRamBudgetMB(), "tileDefault");
        QTEST(s.pagePreloadBudgetMB(), "preload");
        // 1 << 30 is far above the largest maximum in the rows, so what comes back is the upper
        // bound itself.
        s.setGpuTileCacheMB(1 << 30);
        QTEST(s.gpuTileCacheMB(), "gpuMax");
        s.setUndoMemoryBudgetMB(1 << 30);
        QTEST(s.undoMemoryBudgetMB(), "undoMax");
        s.setUndoMemoryBudgetMB(10);
        // The lower bound of the undo budget is 64 in each row, whatever the memory.
        QCOMPARE(s.undoMemoryBudgetMB(), 64);
        s.setTileRamBudgetMB(1 << 30); // the fixed bound, not the dialog's
        // With 16 GB the static function gives a maximum of 16384, yet the getter returns 262144.
        // The getter alone therefore does not keep this budget within the machine's memory.
        QCOMPARE(s.tileRamBudgetMB(), 262144);
    }

    void firstRunWorkspaceBackground() {
        {
            // The inner block ends this object before the store under it is replaced.
            AppSettings fresh;
            // Reads the store directly, because the getter would return 2 as its default even if
            // the constructor had written nothing.
            QCOMPARE(fresh.settings.value("canvas/workspaceBackground").toInt(), 2);
        }
        // The first object has left its value in the old store, so an empty one is needed to play
        // the returning user.
        store_ = std::make_unique<test::ScopedSettingsStore>();
        {
            QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, "Quorrin Studios", "Vesk Paint");
            // A single key from earlier use is enough for the store not to count as new. It must
            // be written before the settings object is constructed, since the constructor makes
            // the choice.
            earlier.setValue("ui/geometry", QByteArray("geometry"));
        }
        AppSettings returning;
        // A store that was used before gets 0, where an empty one gets 2.
        QCOMPARE(returning.workspaceBackground(), 0);
        // Written once: a later choice survives the next construction.
        returning.setWorkspaceBackground(3);
        AppSettings again;
        // Had the constructor chosen again, this would be 0 and the choice would be lost at each
        // start.
        QCOMPARE(again.workspaceBackground(), 3);
    }

    void valuesWrittenElsewhereAreSeen() {
        AppSettings s;
        QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Quorrin Studios", "Vesk Paint");
        other.setValue(AppSettings::storeKey("general/maxBackupCopies"), 7);
        // Two syncs are needed: this one writes the value out, and the one on the settings object
        // picks up what others have written.
        other.sync();
        s.settings.sync();
        // The object was constructed before the value existed, so the getter must read the store
        // on each call and not a copy taken at construction.
        QCOMPARE(s.maxBackupCopies(), 7);
    }

    // What the next run reads: a copy of the store file at a path no QSettings has cached yet.
    void generalKeysSurviveARestart() {
        {
            AppSettings s;
            s.setMaxBackupCopies(9);
            s.setDefaultDocumentDirectory(QStringLiteral("/paintings"));
            s.setCursorMode(2);
            // The values must be in the file before it is copied, and sync writes them out at
            // once.
            s.settings.sync();
        }
        // The directory is new and empty, which QFile::copy needs, since it does not overwrite an
        // existing file. It is declared before nextRun and so is removed after nextRun is closed.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("next-run.conf"));
        QVERIFY(QFile::copy(store_->storeFile(), copy));
        QSettings nextRun(copy, QSettings::IniFormat);
        QCOMPARE(nextRun.value(AppSettings::storeKey("general/maxBackupCopies")).toInt(), 9);
        QCOMPARE(nextRun.value(AppSettings::storeKey("general/defaultDocumentDirectory")).toString(),
                 QStringLiteral("/paintings"));
        // The fallback of -1 lies outside the cursor modes, so a missing key shows in the failure
        // message as such and not as mode 0.
        QCOMPARE(nextRun.value(AppSettings::storeKey("canvas/cursorMode"), -1).toInt(), 2);
    }

    void pressureGammaTolerance() {
        AppSettings s;
        QSignalSpy spy(&s, &AppSettings::pressureCurveChanged);
        // Differs from the default of 1 by 0.0005, which the setter treats as no change: it
        // neither emits nor writes. Sliders and rounding can therefore not fill the store with
        // tiny steps.
        s.setPressureCurveGamma(1.0005f);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!s.settings.contains("input/pressureCurveGamma"));
        // 9 is limited to 4 before it is stored and sent, so listeners and the getter see the same
        // number.
        s.setPressureCurveGamma(9.0f);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toFloat(), 4.0f);
        QCOMPARE(s.pressureCurveGamma(), 4.0f);
    }

    void roundCanvasFillModeComparesTheArgument() {
        AppSettings s;
        // Set before the spy exists, so this change is not counted.
        s.setRoundCanvasFillMode(3);
        QSignalSpy spy(&s, &AppSettings::roundCanvasFillChanged);
        // 7 is limited to 3, the value already held, and still emits because the raw 7 is compared
        // with 3. Listeners must therefore cope with a signal that brings no new value.
        s.setRoundCanvasFillMode(7);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(s.roundCanvasFillMode(), 3);
        // Now the argument itself equals the stored 3, so the count stays at 1.
        s.setRoundCanvasFillMode(3);
        QCOMPARE(spy.count(), 1);
    }

    void roundCanvasFill_data() {
        // An invalid variant means that the key is left out of the store, which a plain int could
        // not express.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<float>("r");
        QTest::addColumn<float>("g");
        QTest::addColumn<float>("b");
        QTest::newRow("unset: black") << QVariant() << 0.f << 0.f << 0.f;
        QTest::newRow("white") << QVariant(1) << 1.f << 1.f << 1.f;
        // Mode 2 passes on the document colour, which the test hands in as 0.25, 0.5, 0.75.
        QTest::newRow("document background") << QVariant(2) << 0.25f << 0.5f << 0.75f;
        // The custom colour is stored as 255, 0, 51, and 51 / 255 is 0.2.
        QTest::newRow("custom") << QVariant(3) << 1.f << 0.f << 0.2f;
        QTest::newRow("9 clamps to custom") << QVariant(9) << 1.f << 0.f << 0.2f;
        QTest::newRow("negative clamps to black") << QVariant(-4) << 0.f << 0.f << 0.f;
    }

    void roundCanvasFill() {
        QFETCH(QVariant, stored);
        AppSettings s;
        if (stored.isValid())
            s.settings.setValue("roundCanvas/fillMode", stored);
        s.settings.setValue("roundCanvas/customColour", QColor(255, 0, 51));
        // Starts outside the range of a colour, so an output that was never written fails the
        // comparison, even where black is expected.
        float r = -1, g = -1, b = -1;
        s.roundCanvasFill(0.25f, 0.5f, 0.75f, &r, &g, &b);
        QTEST(r, "r");
        QTEST(g, "g");
        QTEST(b, "b");
    }

    void cyclingModes() {
        AppSettings s;
        QSignalSpy number(&s, &AppSettings::numberKeyModeChanged);
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            s.cycleNumberKeyMode();
            seen << s.numberKeyMode2();
        }
        // The mode starts at 0 and wraps after 2, so the fourth step is at 1 again.
        QCOMPARE(seen, (QList<int>{1, 2, 0, 1}));
        QCOMPARE(number.count(), 4);
        // The third signal belongs to the wrap and must carry the new mode 0, not the 3 that plain
        // counting would give.
        QCOMPARE(number.at(2).first().toInt(), 0);

        // This mode has two values, so two steps lead back to the start, and each of them emits.
        QSignalSpy right(&s, &AppSettings::rightClickModeChanged);
        s.cycleRightClickMode();
        QCOMPARE(s.rightClickMode(), 1);
        s.cycleRightClickMode();
        QCOMPARE(s.rightClickMode(), 0);
        QCOMPARE(right.count(), 2);
    }

    void quantiseRecord_data() {
        // Mode and flag are variants so that a row can leave them out of the store. The old flag
        // is consulted when the mode is missing or out of range.
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("oldPaletteFlag");
        QTest::addColumn<QString>("paletteId");
        QTest::addColumn<int>("expectedMode");
        QTest::addColumn<bool>("hasPalette");
        QTest::newRow("empty store") << QVariant() << QVariant() << QString() << 0 << false;
        // Without a mode, the flag together with a palette that can be found gives mode 1. The
        // next two rows have the flag but no such palette and stay at 0.
        QTest::newRow("old flag, known palette") << QVariant() << QVariant(true) << "grub" << 1 << true;
        QTest::newRow("old flag, no id") << QVariant() << QVariant(true) << QString() << 0 << false;
        QTest::newRow("old flag, unknown id") << QVariant() << QVariant(true) << "nope" << 0 << false;
        // A valid mode wins over the flag, which by itself would have led to 1.
        QTest::newRow("mode 2") << QVariant(2) << QVariant(true) << "grub" << 2 << true;
        // 7 is no mode, so the flag decides, and it is off. The palette is still found by its id,
        // so a palette can be present although the mode does not use it.
        QTest::newRow("mode 7 falls back to flag") << QVariant(7) << QVariant(false) << "grub" << 0 << true;
        // Mode 1 cannot work without a palette, and "x" names none, so it falls back to 0. Callers
        // can therefore rely on a palette whenever the mode is 1.
        QTest::newRow("palette mode without palette") << QVariant(1) << QVariant() << "x" << 0 << false;
    }

    void quantiseRecord() {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, oldPaletteFlag);
        QFETCH(QString, paletteId);
        AppSettings s;
        if (mode.isValid())
            s.settings.setValue("colour/reduceMode", mode);
        if (oldPaletteFlag.isValid())
            s.settings.setValue("colour/reducePalette", oldPaletteFlag);
        if (!paletteId.isEmpty())
            s.settings.setValue("colour/reducePaletteId", paletteId);
        // Bits per channel are limited to 1 to 8, so this 0 reads as 1 and the 12 below as 8. Blue
        // and grey are left unset and give their defaults, 6 and 1.
        s.settings.setValue("colour/reduceBitsR", 0);
        s.settings.setValue("colour/reduceBitsG", 12);
        const QuantiseSettings q = s.quantiseSettings();
        // QTEST compares with a column of exactly the same type, hence the cast to int.
        QTEST(int(q.mode), "expectedMode");
        QTEST(q.palette != nullptr, "hasPalette");
        QCOMPARE(q.bitsR, 1);
        QCOMPARE(q.bitsG, 8);
        QCOMPARE(q.bitsB, 6);
        QCOMPARE(q.greyBits, 1);
    }

    void quantiseRoundTrip() {
        AppSettings s;
        QuantiseSettings q;
        q.enabled = true;
        q.show = true;
        // The three channels get different values, so mixing up two of them would be noticed.
        q.bitsR = 3;
        q.bitsG = 4;
        q.bitsB = 5;
        q.mode = 1;
        q.engineRule = 1;
        q.greyBits = 7;
        // The palette is stored by its id and looked up again on reading, so the same list entry
        // must come back.
        q.palette = limitedPalettes().front();
        s.setQuantiseSettings(q);
        // Palette mode also sets the older flag, so a reader that knows just the flag still finds
        // the palette in use.
        QCOMPARE(s.settings.value("colour/reducePalette").toBool(), true);
        QCOMPARE(s.settings.value("colour/reducePaletteId").toString(), QStringLiteral("grub"));
        AppSettings again;
        const QuantiseSettings r = again.quantiseSettings();
        QVERIFY(r.enabled && r.show);
        QCOMPARE(r.bitsR, 3);
        QCOMPARE(r.bitsG, 4);
        QCOMPARE(r.bitsB, 5);
        QCOMPARE(int(r.mode), 1);
        QCOMPARE(int(r.engineRule), 1);
        QCOMPARE(r.greyBits, 7);
        QCOMPARE(r.palette, limitedPalettes().front());
    }

    void brushPixelModeIsTracked() {
        AppSettings s;
        s.setBrushPixelMode(true);
        // The mode is already on at this point, so tracking has to take over the current value at
        // once and not wait for the next change.
        trackBrushPixelMode(s);
        QVERIFY(cachedBrushPixelMode);
        s.setBrushPixelMode(false);
        // The second change comes after tracking began and must arrive without another call. The
        // cached value is global, and the test leaves it off.
        QVERIFY(!cachedBrushPixelMode);
    }

private:
    // Declared as a member so that it spans the whole test function. Settings objects made in a
    // test use this store, so it has to exist before them and be released after them.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Needs no window system: QColor and QSettings work with a plain core application, so the test
// also runs on a machine without a display.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "test_app_settings.moc"
