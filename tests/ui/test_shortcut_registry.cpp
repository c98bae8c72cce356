// The shortcut registry's table, its store and its rebinding rules, and the shortcut preset
// files, on temporary stores. The table is checked against a transcription of its own.
#include "document/document_stats.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_preset.h"
#include "ui/mainwindow/shortcut_registry.h"

#include <QAction>
#include <QJsonArray>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// id|label|category|default key or gesture|kind|context, in table order.
const char* const kTranscription = R"(
file.new|New|File|Ctrl+N|0|global
file.open|Open|File|Ctrl+O|0|global
file.close|Close|File|Ctrl+W|0|global
file.closeAll|Close All|File|Ctrl+Alt+W|0|global
file.save|Save|File|Ctrl+S|0|global
file.saveAs|Save As|File|Ctrl+Shift+S|0|global
file.revert|Revert|File|F12|0|global
file.exportPNG|Export PNG|File||0|global
file.exportPNGTransparent|Export PNG (Transparent)|File||0|global
file.exportJPG|Export JPG|File||0|global
file.stats|Painting Statistics|File|Ctrl+Shift+P|0|global
file.exit|Exit|File|Ctrl+Q|0|global
edit.undo|Undo|Edit|Ctrl+Z|0|global
edit.redo|Redo|Edit|Ctrl+Shift+Z|0|global
edit.cut|Cut|Edit|Ctrl+X|0|global
edit.copy|Copy|Edit|Ctrl+C|0|global
edit.copyMerged|Copy Merged|Edit|Ctrl+Shift+C|0|global
edit.paste|Paste|Edit|Ctrl+V|0|global
edit.freeTransform|Free Transform|Edit|Ctrl+T|0|global
edit.transformAgain|Transform Again|Edit|Ctrl+Shift+T|0|global
edit.transformAgainCopy|Transform Again Copied|Edit|Ctrl+Alt+Shift+T|0|global
edit.fadeStroke|Fade Stroke|Edit|Ctrl+Shift+F|0|global
edit.flipHorizontal|Flip Horizontal|Edit|Ctrl+Alt+X|0|global
edit.flipVertical|Flip Vertical|Edit||0|global
edit.rotate90CW|Rotate 90 CW|Edit||0|global
edit.rotate180|Rotate 180|Edit||0|global
edit.rotate90CCW|Rotate 90 CCW|Edit||0|global
edit.warp|Warp|Edit||0|global
edit.preferences|Preferences|Edit|Ctrl+K|0|global
select.all|Select All|Select|Ctrl+A|0|global
select.deselect|Deselect|Select|Ctrl+D|0|global
select.inverse|Inverse|Select|Ctrl+Shift+I|0|global
select.hideEdges|Hide Selection Edges|Select|Ctrl+H|0|global
select.quickMask|Quick Mask|Select|Q|1|global
select.maskPreview|Mask Preview (greyscale)|Select|Alt+Q|1|global
layer.new|New Layer|Layer|F2|0|global
layer.duplicate|Duplicate Layer|Layer|Ctrl+J|0|global
layer.extractStroke|Extract Stroke to New Layer|Layer|Shift+F|0|global
layer.group|Group Layers|Layer|Ctrl+G|0|global
layer.ungroup|Ungroup Layers|Layer|Ctrl+Shift+G|0|global
layer.mergeDown|Merge Down|Layer|Ctrl+E|0|global
layer.mergeSelected|Merge Selected / Down to Bottom|Layer|Ctrl+Shift+E|0|global
layer.stampVisible|Stamp Visible|Layer|Ctrl+Alt+Shift+E|0|global
layer.clippingMask|Create/Release Clipping Mask|Layer|Ctrl+Alt+G|0|global
layer.toggleVisibility|Toggle Layer Visibility|Layer|Ctrl+Alt+A|0|global
layer.lockTransparency|Lock Transparency|Layer||0|global
layer.selectAbove|Select Layer Above|Layer|Alt+]|0|global
layer.selectBelow|Select Layer Below|Layer|Alt+[|0|global
layer.fillForeground|Fill with Foreground|Layer|Alt+Backspace|0|global
layer.fillBackground|Fill with Background|Layer|Ctrl+Backspace|0|global
layer.fillForegroundPreserve|Fill with Foreground, Preserve Transparency|Layer|Shift+Alt+Backspace|0|global
layer.clear|Clear|Layer|Backspace|0|global
layer.delete|Delete Layer|Layer|Delete|0|global
layer.invertMask|Invert|Layer|Ctrl+I|1|global
image.canvasSize|Canvas Size|Image|Ctrl+Alt+C|0|global
image.imageSize|Image Size|Image|Ctrl+Alt+I|0|global
image.flipCanvasHorizontal|Flip Canvas Horizontal|Image|Ctrl+Alt+Shift+X|0|global
image.adjustLevels|Levels (destructive)|Image|Ctrl+L|0|global
image.adjustCurves|Curves (destructive)|Image|Ctrl+M|0|global
image.adjustHueSaturation|Hue/Saturation (destructive)|Image|Ctrl+U|0|global
filter.last|Last Filter|Filter|Ctrl+F|0|global
filter.lastSettings|Last Filter with Settings|Filter|Ctrl+Alt+F|0|global
filter.liquify|Liquify|Filter|Ctrl+Shift+X|0|global
view.fitWindow|Fit to Window|View|Ctrl+Alt+1|0|global
view.actualPixels|Actual Pixels|View|Ctrl+1|0|global
view.zoomIn|Zoom In|View|Ctrl+=|0|global
view.zoomOut|Zoom Out|View|Ctrl+-|0|global
view.mirror|Mirror View|View|Ctrl+Alt+Z|0|global
view.resetRotation|Reset Rotation|View|Escape|0|global
view.screenMode|Cycle Fullscreen Mode|View|F|0|global
view.greyscaleProof|Greyscale Proof|View|Ctrl+Y|0|global
view.gigaCrosshair|Giga Crosshair|View|Ctrl+Shift+H|0|global
window.nextDoc|Next Document|Window|Ctrl+Tab|0|global
window.prevDoc|Previous Document|Window|Ctrl+Shift+Tab|0|global
window.nextPage|Next Sketchbook Page|Window|Ctrl+Right|0|global
window.prevPage|Previous Sketchbook Page|Window|Ctrl+Left|0|global
tool.move|Move Tool|Tools|V|1|global
tool.marquee|Marquee Tool|Tools|M|1|global
tool.lasso|Lasso Tool|Tools|L|1|global
tool.lassoPaint|Lasso Paint|Tools|G|1|global
tool.gradient|Gradient Tool|Tools|Shift+G|1|global
tool.brush|Brush Tool|Tools|B|1|global
tool.text|Text Tool|Tools|T|1|global
tool.zoom|Zoom Tool|Tools|Z|1|global
tool.magicWand|Magic Wand Tool|Tools|W|1|global
tool.crop|Crop Tool|Tools|C|1|global
tool.eyedropper|Eyedropper (hold, release to pick)|Tools|I|1|global
paint.selectEraserBrush|Select Eraser Brush|Painting / Colour|E|1|global
paint.selectSmudgeBrush|Select Smudge Brush|Painting / Colour|N|1|global
paint.eraserToggle|Eraser Mode Toggle|Painting / Colour|Shift+E|1|global
paint.prevToolPreset|Previous Tool Preset|Painting / Colour|,|1|global
paint.nextToolPreset|Next Tool Preset|Painting / Colour|.|1|global
paint.cloneStampToggle|Clone Stamp Toggle|Painting / Colour|S|1|global
paint.brushSizeDown|Brush Size Down|Painting / Colour|[|1|global
paint.brushSizeUp|Brush Size Up|Painting / Colour|]|1|global
paint.brushAngleCCW|Rotate Brush Tip Anticlockwise|Painting / Colour|Left|1|global
paint.brushAngleCW|Rotate Brush Tip Clockwise|Painting / Colour|Right|1|global
colour.swapFgBg|Swap FG/BG|Painting / Colour|X|1|global
colour.resetFgBg|Reset FG/BG|Painting / Colour|D|1|global
input.cycleNumberMode|Cycle Number Key Mode|Painting / Colour|`|1|global
input.cycleRightClickMode|Cycle Right-Click Mode|Painting / Colour|~|1|global
canvas.rotate|Rotate Canvas (hold + drag)|Canvas Gestures (key + drag)|R|1|global
fixed.102|Pan Canvas|Canvas (fixed)|Space + Drag|2|global
fixed.103|Zoom (drag)|Canvas (fixed)|Ctrl+Space + Drag|2|global
fixed.104|Eyedropper (modifier)|Canvas (fixed)|Alt + Click/Drag|2|global
fixed.105|Brush Resize/Flow|Canvas (fixed)|Alt + Right-click Drag|2|global
fixed.106|HUD Colour Picker|Canvas (fixed)|Pen Barrel Button|2|global
fixed.107|Set Brush Opacity|Number Keys (fixed - mode button on tool options bar)|numbers (Opacity mode, brush tool)|2|global
fixed.108|Set Brush Flow|Number Keys (fixed - mode button on tool options bar)|Shift + numbers (Opacity mode, brush tool)|2|global
fixed.109|Set Layer Opacity|Number Keys (fixed - mode button on tool options bar)|numbers(Opacity mode, other tools)|2|global
fixed.110|Select Favourite Brush|Number Keys (fixed - mode button on tool options bar)|numbers (Brushes mode; 0 = tenth slot)|2|global
fixed.111|Select Recent Brush|Number Keys (fixed - mode button on tool options bar)|Shift + numbers (Brushes mode)|2|global
fixed.112|Recall Camera 1-5|Number Keys (fixed - mode button on tool options bar)|1..5 (Camera mode)|2|global
fixed.113|Save Camera 1-5|Number Keys (fixed - mode button on tool options bar)|Alt + 1..5 (Camera mode)|2|global
liquify.push|Push|Liquify (modal)|W|1|liquify
liquify.twirl|Twirl|Liquify (modal)|C|1|liquify
liquify.pinch|Pinch|Liquify (modal)|S|1|liquify
liquify.expand|Expand|Liquify (modal)|B|1|liquify
liquify.reconstruct|Erase/Reconstruct|Liquify (modal)|E|1|liquify
liquify.toggleMesh|Toggle Mesh|Liquify (modal)|Ctrl+H|1|liquify
)";

// One line of the transcription, split into its fields. The number in kind is compared directly
// with ShortcutAction::kind, so the digits in the text must keep matching the ShortcutKind values.
// For fixed rows, key is a free description such as "Space + Drag"; for the others it is a
// portable key sequence or empty.
struct Row {
    QString id, label, category, key;
    int kind = 0;
    QString context;
};

// Splits the text into rows and keeps their order, because a row's index is later used as its
// position in the registry's table. Empty lines are skipped, which removes the line breaks just
// inside the raw string's delimiters. Empty fields are kept: "file.exportPNG|Export
// PNG|File||0|global" still gives six parts, with f[3] empty for a command that has no default
// key.
QList<Row> transcription() {
    QList<Row> rows;
    for (const QString& line :
         QString::fromUtf8(kTranscription).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        // A "|" inside a label or key would shift the fields after it, so the separator cannot
        // appear in the data.
        Q_ASSERT(f.size() == 6);
        rows.append(Row{f[0], f[1], f[2], f[3], f[4].toInt(), f[5]});
    }
    return rows;
}

// Reads the portable spelling, in which "Ctrl" and "Shift" are written the same way on each
// platform, so expected keys do not depend on the system's language.
QKeySequence key(const char* text) {
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// A registry over an INI store in a folder of the test's, counting into a store of its own.
struct Fixture {
    // Declared first and therefore destroyed last among the members. Tests declare the fixture
    // before the registry, so the registry, which holds a pointer to stats and a store in this
    // folder, goes away before either of them.
    QTemporaryDir dir;
    StatsStore stats{QString()};
    QString storePath() const { return dir.filePath(QStringLiteral("shortcuts.ini")); }
    // Each call gives a new QSettings on the same file. Within one process QSettings objects on
    // one file see each other's changes, so a test can read what a live registry has just stored.
    std::unique_ptr<QSettings> openStore() const {
        return std::make_unique<QSettings>(storePath(), QSettings::IniFormat);
    }
    // A second call on the same fixture stands for a restart of the program: a new registry reads
    // what the earlier one left in the file.
    std::unique_ptr<ShortcutRegistry> make() {
        return std::make_unique<ShortcutRegistry>(openStore(), &stats);
    }
    // Full key names, with the "shortcuts/" group in front. Comparing the whole list also catches
    // an entry that should not have been written.
    QStringList storedKeys() const {
        auto s = openStore();
        return s->allKeys();
    }
};

} // namespace

// Checks the registry from its fixed table through storing, conflicts, resets and bound actions up
// to the preset files. Tests that change bindings do so on a registry from their own Fixture, so
// its INI file and rebinding count start fresh. The settings store below is a separate thing,
// renewed around each test for code that goes through the application's settings.
class TestShortcutRegistry : public QObject {
    Q_OBJECT

private slots:
    void init() { settings_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() { settings_.reset(); }

    void tableMatchesTranscription_data();
    void tableMatchesTranscription();
    void tableCounts();
    void freshStoreHoldsNothing();
    void conflictsStayInTheirContext_data();
    void conflictsStayInTheirContext();
    void conflictListLeavesOutSelfFixedAndOtherContexts();
    void defaultRemovesStoredKey();
    void removedKeyStaysRemovedAfterRestart();
    void reapplyAllEmitsPerChangedEntryAndKeepsUnknownKeys();
    void countsOnlyRealRebinding();
    void boundActionsFollowAndDeadOnesDropOut();
    void hintAndColumnTexts();

    void presetRoundTrip();
    void presetKindIsExact_data();
    void presetKindIsExact();
    void presetReadDefaults();
    void presetAppliesInTableOrder();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestShortcutRegistry::tableMatchesTranscription_data() {
    QTest::addColumn<int>("position");
    const QList<Row> rows = transcription();
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(qPrintable(rows[i].id)) << i;
}

void TestShortcutRegistry::tableMatchesTranscription() {
    QFETCH(int, position);
    Fixture f;
    auto registry = f.make();
    const Row row = transcription().at(position);
    // Checked before at(), which must not be called past the end; a table shorter than the
    // transcription then fails here instead of stopping the program.
    QVERIFY(position < registry->actions().size());
    const ShortcutAction& a = registry->actions().at(position);
    QCOMPARE(a.id, row.id);
    QCOMPARE(a.label, row.label);
    QCOMPARE(a.category, row.category);
    QCOMPARE(a.kind, row.kind);
    QCOMPARE(a.context, row.context);
    // Compares addresses: findAction() must return the element of actions() itself, not a copy.
    // This also shows that no earlier row has taken the same id.
    QCOMPARE(registry->findAction(row.id), &a);
    // A fixed row describes a gesture that cannot be rebound, so it carries display text and has
    // no entry in bindings() at all. A command without a default key differs from it: that one
    // does have an entry, holding an empty sequence.
    if (row.kind == ShortcutKind::Fixed) {
        QCOMPARE(a.keysText, row.key);
        QVERIFY(a.defaultKey.isEmpty());
        QVERIFY(!registry->bindings().contains(row.id));
    } else {
        QVERIFY(a.keysText.isEmpty());
        const QKeySequence expected =
            row.key.isEmpty() ? QKeySequence() : QKeySequence(row.key, QKeySequence::PortableText);
        QCOMPARE(a.defaultKey, expected);
        QCOMPARE(registry->binding(row.id), expected);
        QVERIFY(registry->bindings().contains(row.id));
    }
}

void TestShortcutRegistry::tableCounts() {
    Fixture f;
    auto registry = f.make();
    int menu = 0, canvas = 0, fixed = 0;
    QStringList fixedIds;
    for (const ShortcutAction& a : registry->actions()) {
        // Each comparison adds 0 or 1, so one pass counts the kinds.
        menu += a.kind == ShortcutKind::Menu;
        canvas += a.kind == ShortcutKind::CanvasKey;
        if (a.kind == ShortcutKind::Fixed) {
            ++fixed;
            fixedIds << a.id;
        }
    }
    // The row-by-row test stops at the end of the transcription and would not notice surplus rows
    // in the registry; the total does. 73 + 35 + 12 = 120, and without the 12 fixed rows 108
    // bindings remain. A command added to the table needs these numbers and the transcription
    // changed together.
    QCOMPARE(registry->actions().size(), 120);
    QCOMPARE(menu, 73);
    QCOMPARE(canvas, 35);
    QCOMPARE(fixed, 12);
    QStringList expected;
    // The twelve ids from 102 to 113, in table order and without a gap.
    for (int i = 102; i <= 113; ++i)
        expected << QStringLiteral("fixed.%1").arg(i);
    QCOMPARE(fixedIds, expected);
    QCOMPARE(registry->bindings().size(), 108);
    // An unknown id gives a null pointer here and an empty sequence below, so looking up a binding
    // needs no check beforehand.
    QVERIFY(!registry->findAction(QStringLiteral("file.nothing")));
    QVERIFY(registry->binding(QStringLiteral("file.nothing")).isEmpty());
}

void TestShortcutRegistry::freshStoreHoldsNothing() {
    Fixture f;
    auto registry = f.make();
    // Building a registry writes nothing. The file holds only what differs from the defaults, so a
    // command missing from it has its default key.
    QVERIFY(f.storedKeys().isEmpty());
    registry->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    // Ctrl+Alt+S belongs to no other command, so exactly one entry appears. A key already in use
    // would add a second entry for the command that lost it.
    QCOMPARE(f.storedKeys(), QStringList{QStringLiteral("shortcuts/file.save")});
    QCOMPARE(f.openStore()->value(QStringLiteral("shortcuts/file.save")).toString(),
             QStringLiteral("Ctrl+Alt+S"));
}

void TestShortcutRegistry::conflictsStayInTheirContext_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QStringList>("cleared");
    QTest::addColumn<QStringList>("kept");
    // Ctrl+H is a default in both contexts, for select.hideEdges and for liquify.toggleMesh. Given
    // to a global command it is taken from the global owner only. The next row tries the reverse
    // with W, given to a liquify command while the magic wand keeps it.
    QTest::newRow("Ctrl+H to layer.new")
        << "layer.new"
        << "Ctrl+H" << QStringList{"select.hideEdges"} << QStringList{"liquify.toggleMesh"};
    QTest::newRow("W to liquify.twirl")
        << "liquify.twirl"
        << "W" << QStringList{"liquify.push"} << QStringList{"tool.magicWand"};
}

void TestShortcutRegistry::conflictsStayInTheirContext() {
    QFETCH(QString, id);
    QFETCH(QString, sequence);
    QFETCH(QStringList, cleared);
    QFETCH(QStringList, kept);
    Fixture f;
    auto registry = f.make();
    const QKeySequence seq(sequence, QKeySequence::PortableText);
    QStringList listed;
    // Asked before the change, since this query only reports. The commands it lists must be the
    // very ones that setBinding() then clears, so that a warning shown to the user beforehand
    // matches the outcome.
    for (const ShortcutAction& a : registry->conflictsFor(seq, id))
        listed << a.id;
    QCOMPARE(listed, cleared);
    registry->setBinding(id, seq);
    QCOMPARE(registry->binding(id), seq);
    for (const QString& c : cleared) {
        QVERIFY2(registry->binding(c).isEmpty(), qPrintable(c));
        // Lost explicitly: stored as no key, so a restart keeps it so.
        QCOMPARE(f.openStore()->value(QStringLiteral("shortcuts/") + c).toString(), QString());
        // value() gives an empty string both for a missing entry and for one stored empty, so the
        // line above cannot tell them apart. Without a stored entry the default key would come
        // back at the next start.
        QVERIFY(f.openStore()->contains(QStringLiteral("shortcuts/") + c));
    }
    for (const QString& k : kept)
        QCOMPARE(registry->binding(k), seq);
}

void TestShortcutRegistry::conflictListLeavesOutSelfFixedAndOtherContexts() {
    Fixture f;
    auto registry = f.make();
    // Several commands have no key, file.exportPNG among them, yet an empty sequence conflicts
    // with none of them. Otherwise removing one key would touch the others that have none.
    QVERIFY(registry->conflictsFor(QKeySequence(), QStringLiteral("file.new")).isEmpty());
    // The id's own key is no conflict with itself.
    QVERIFY(registry->conflictsFor(key("Ctrl+S"), QStringLiteral("file.save")).isEmpty());
    // "E" is the eraser's key globally and Erase/Reconstruct's in liquify.
    const QList<ShortcutAction> global = registry->conflictsFor(key("E"), QStringLiteral("tool.brush"));
    QCOMPARE(global.size(), 1);
    QCOMPARE(global.first().id, QStringLiteral("paint.selectEraserBrush"));
    // An unknown id asks in the global context.
    const QList<ShortcutAction> unknown = registry->conflictsFor(key("Ctrl+H"), QStringLiteral("nowhere.x"));
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown.first().id, QStringLiteral("select.hideEdges"));
}

void TestShortcutRegistry::defaultRemovesStoredKey() {
    Fixture f;
    auto registry = f.make();
    registry->setBinding(QStringLiteral("view.zoomIn"), key("Ctrl+Up"));
    QVERIFY(f.openStore()->contains(QStringLiteral("shortcuts/view.zoomIn")));
    // Setting the default again deletes the entry rather than storing the same key, which keeps
    // the rule that the file holds only differences.
    registry->setBinding(QStringLiteral("view.zoomIn"), key("Ctrl+="));
    QVERIFY(!f.openStore()->contains(QStringLiteral("shortcuts/view.zoomIn")));
    QCOMPARE(registry->binding(QStringLiteral("view.zoomIn")), key("Ctrl+="));
}

void TestShortcutRegistry::removedKeyStaysRemovedAfterRestart() {
    Fixture f;
    {
        // The inner block destroys this registry and closes its store before the second one is
        // built, so what the second knows comes from the file.
        auto registry = f.make();
        registry->setBinding(QStringLiteral("file.open"), QKeySequence());
        registry->setBinding(QStringLiteral("tool.brush"), key("Shift+B"));
    }
    auto again = f.make();
    // The default is Ctrl+O, so an empty binding shows that the removal was stored as a choice and
    // not merely left out. file.save, never touched, still gets its default.
    QVERIFY(again->binding(QStringLiteral("file.open")).isEmpty());
    QCOMPARE(again->binding(QStringLiteral("tool.brush")), key("Shift+B"));
    QCOMPARE(again->binding(QStringLiteral("file.save")), key("Ctrl+S"));
}

void TestShortcutRegistry::reapplyAllEmitsPerChangedEntryAndKeepsUnknownKeys() {
    Fixture f;
    // Written before the registry exists, as an entry whose id is not in the table. It has to
    // survive the reset, which may remove only entries of known commands.
    f.openStore()->setValue(QStringLiteral("shortcuts/someone.else"), QStringLiteral("Ctrl+9"));
    auto registry = f.make();
    // Two changed entries, and a third lost by the conflict: three in all.
    registry->setBinding(QStringLiteral("file.save"), key("Ctrl+Alt+S"));
    registry->setBinding(QStringLiteral("layer.new"), key("Ctrl+H"));
    // Attached after the rebindings, so the spy sees only the signals of the reset.
    QSignalSpy spy(registry.get(), &ShortcutRegistry::bindingChanged);
    registry->reapplyAll();
    QCOMPARE(spy.count(), 3);
    QStringList changed;
    for (const QList<QVariant>& args : spy)
        changed << args.at(0).toString();
    // The signals come in table order, not in the order of the changes: select.hideEdges stands
    // before layer.new although it lost its key because of it.
    QCOMPARE(changed, (QStringList{"file.save", "select.hideEdges", "layer.new"}));
    for (const ShortcutAction& a : registry->actions())
        if (a.kind != ShortcutKind::Fixed)
            QCOMPARE(registry->binding(a.id), a.defaultKey);
    QCOMPARE(f.storedKeys(), QStringList{QStringLiteral("shortcuts/someone.else")});
    spy.clear();
    registry->resetAllToDefaults();
    // With all bindings at their defaults already, another reset has nothing to change and stays
    // silent.
    QCOMPARE(spy.count(), 0);
}

void TestShortcutRegistry::countsOnlyRealRebinding() {
    Fixture f;
    auto registry = f.make();
    QSignalSpy spy(registry.get(), &ShortcutRegistry::bindingChanged);
    // Three calls that change nothing: the key the command already has, a fixed row, and an id
    // outside the table. None of them may count or emit a signal.
    registry->setBinding(QStringLiteral("file.save"), key("Ctrl+S"));
    registry->setBinding(QStringLiteral("fixed.102"), key("Ctrl+8"));
    registry->setBinding(QStringLiteral("no.such"), key("Ctrl+8"));
    QCOMPARE(f.stats.keysRebound, uint64_t(0));
    QCOMPARE(spy.count(), 0);
    QVERIFY(registry->binding(QStringLiteral("fixed.102")).isEmpty());
    // Clearing a conflicting entry is part of the one rebinding.
    registry->setBinding(QStringLiteral("layer.new"), key("Ctrl+H"));
    QCOMPARE(f.stats.keysRebound, uint64_t(1));
    // One signal for layer.new, which gained Ctrl+H, and one for select.hideEdges, which lost it.
    // Listeners hear of both changes although only one rebinding is counted.
    QCOMPARE(spy.count(), 2);
    // storeBinding and the reset never count.
    registry->storeBinding(QStringLiteral("file.new"), key("Ctrl+Alt+N"));
    registry->reapplyAll();
    QCOMPARE(f.stats.keysRebound, uint64_t(1));
}

void TestShortcutRegistry::boundActionsFollowAndDeadOnesDropOut() {
    Fixture f;
    auto registry = f.make();
    // On the heap so that it can be destroyed halfway through the test while the registry lives
    // on.
    auto first = std::make_unique<QAction>();
    QAction second;
    registry->bindAction(QStringLiteral("edit.undo"), first.get());
    registry->bindAction(QStringLiteral("edit.undo"), &second);
    // Binding a null action is accepted and must leave the two earlier ones in place. Several
    // actions may share an id, and each follows the same key.
    registry->bindAction(QStringLiteral("edit.undo"), nullptr);
    QCOMPARE(first->shortcut(), key("Ctrl+Z"));
    QCOMPARE(second.shortcut(), key("Ctrl+Z"));
    registry->setBinding(QStringLiteral("edit.undo"), key("Alt+Z"));
    QCOMPARE(first->shortcut(), key("Alt+Z"));
    QCOMPARE(second.shortcut(), key("Alt+Z"));
    // The registry is not told about the destruction. The next setBinding() goes through the
    // actions bound to this id, so it has to skip the dead one instead of writing through its
    // pointer.
    first.reset();
    registry->setBinding(QStringLiteral("edit.undo"), QKeySequence());
    QVERIFY(second.shortcut().isEmpty());
    // An id outside the table is accepted and carries no key.
    QAction stray;
    stray.setShortcut(key("F9"));
    // Binding sets the action's shortcut from the registry at once, which replaces the F9 it had
    // with no key.
    registry->bindAction(QStringLiteral("not.inTable"), &stray);
    QVERIFY(stray.shortcut().isEmpty());
}

void TestShortcutRegistry::hintAndColumnTexts() {
    // The static text helpers take no registry, so this test uses the process-wide one. The
    // expected keys are the defaults and hold only while nothing else in this program rebinds that
    // instance.
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    // Hints and menu columns show keys in the platform's native spelling, so the expected text is
    // built by the same conversion rather than written out.
    const QString save = key("Ctrl+S").toString(QKeySequence::NativeText);
    QCOMPARE(ShortcutRegistry::withShortcutHint(QStringLiteral("Save"), QStringLiteral("file.save")),
             QStringLiteral("Save (") + save + QLatin1Char(')'));
    QCOMPARE(
        ShortcutRegistry::withShortcutColumn(QStringLiteral("&Invert"), QStringLiteral("layer.invertMask")),
        QStringLiteral("&Invert\t") + key("Ctrl+I").toString(QKeySequence::NativeText));
    // A command without a key gets its text back unchanged, with no empty brackets after it.
    QCOMPARE(ShortcutRegistry::withShortcutHint(QStringLiteral("Export"), QStringLiteral("file.exportPNG")),
             QStringLiteral("Export"));
    QCOMPARE(ShortcutRegistry::defaultKey(QStringLiteral("view.zoomOut")), QStringLiteral("Ctrl+-"));
    // The process-wide registry serves the widgets below the window.
    QCOMPARE(keyBindingLookup(), static_cast<const KeyBindingLookup*>(&registry));
    QCOMPARE(boundKey(QStringLiteral("tool.lasso")), key("L"));
}

// Follows a preset from memory to JSON, back again and onto a registry. Five bindings go in and
// two come out: writing drops keys equal to the default, ids outside the table and fixed rows. A
// removed key is kept as an empty string, because leaving it out would mean "use the default".
void TestShortcutRegistry::presetRoundTrip() {
    ShortcutPreset preset;
    preset.name = QStringLiteral("Left hand");
    preset.bindings.insert(QStringLiteral("tool.brush"), key("Ctrl+Shift+S"));
    preset.bindings.insert(QStringLiteral("file.open"), QKeySequence());
    preset.bindings.insert(QStringLiteral("file.save"), key("Ctrl+S")); // its default: not written
    preset.bindings.insert(QStringLiteral("gone.command"), key("F3"));  // not in the table
    preset.bindings.insert(QStringLiteral("fixed.102"), key("F4"));     // fixed rows are not written
    const QJsonObject o = writeShortcutPreset(preset);
    QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("vesk.shortcuts"));
    QCOMPARE(o.value(QStringLiteral("version")).toInt(), 1);
    QCOMPARE(o.value(QStringLiteral("name")).toString(), preset.name);
    const QJsonObject b = o.value(QStringLiteral("bindings")).toObject();
    // QJsonObject returns its keys sorted, so the order here is alphabetical and not that of the
    // insertions. The list also proves that file.open is present, which the empty string read
    // below could not show.
    QCOMPARE(b.keys(), (QStringList{"file.open", "tool.brush"}));
    QCOMPARE(b.value(QStringLiteral("tool.brush")).toString(), QStringLiteral("Ctrl+Shift+S"));
    QCOMPARE(b.value(QStringLiteral("file.open")).toString(), QString());

    ShortcutPreset back;
    QVERIFY(readShortcutPreset(o, back));
    QCOMPARE(back.name, preset.name);
    QCOMPARE(back.bindings.size(), 2);
    QCOMPARE(back.bindings.value(QStringLiteral("tool.brush")), key("Ctrl+Shift+S"));
    // Needed next to the check below, since value() gives an empty sequence for a missing id too.
    QVERIFY(back.bindings.contains(QStringLiteral("file.open")));
    QVERIFY(back.bindings.value(QStringLiteral("file.open")).isEmpty());

    // A preset of the bindings right after a reset names nothing; loading it resets.
    Fixture f;
    auto registry = f.make();
    // bindings() holds an entry for each command that can be bound, but all of them are at their
    // defaults, so the written object is empty.
    ShortcutPreset plain{QStringLiteral("Plain"), registry->bindings(), false, QString()};
    QVERIFY(writeShortcutPreset(plain).value(QStringLiteral("bindings")).toObject().isEmpty());
    // The preset does not name file.new. Giving it F5 first shows that applying resets the
    // commands a preset leaves out, instead of laying the preset over the current bindings.
    registry->setBinding(QStringLiteral("file.new"), key("F5"));
    // Ctrl+Shift+S goes to the brush tool through the ordinary conflict rule, so file.saveAs, its
    // default owner, ends without a key although the preset never mentions it.
    applyShortcutPreset(*registry, back);
    QCOMPARE(registry->binding(QStringLiteral("file.new")), key("Ctrl+N"));
    QCOMPARE(registry->binding(QStringLiteral("tool.brush")), key("Ctrl+Shift+S"));
    // Save As lost its key to the brush tool, and Open has none although its default has one.
    QVERIFY(registry->binding(QStringLiteral("file.saveAs")).isEmpty());
    QVERIFY(registry->binding(QStringLiteral("file.open")).isEmpty());
}

void TestShortcutRegistry::presetKindIsExact_data() {
    QTest::addColumn<QJsonValue>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("exact") << QJsonValue(QStringLiteral("vesk.shortcuts")) << true;
    QTest::newRow("letter case") << QJsonValue(QStringLiteral("Vesk.Shortcuts")) << false;
    QTest::newRow("one more character") << QJsonValue(QStringLiteral("vesk.shortcuts ")) << false;
    QTest::newRow("a number") << QJsonValue(1) << false;
    // An undefined value stands for "no kind in the file"; the test then leaves the field out
    // instead of inserting it.
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestShortcutRegistry::presetKindIsExact() {
    QFETCH(QJsonValue, kind);
    QFETCH(bool, accepted);
    QJsonObject o{{"name", "Mine"}, {"bindings", QJsonObject{{"tool.brush", "K"}}}};
    if (!kind.isUndefined())
        o.insert(QStringLiteral("kind"), kind);
    // Filled beforehand so that both outcomes can be seen. A refused read must leave the name and
    // bindings alone, and an accepted one must replace the old bindings rather than add to them,
    // which is why file.new has to be gone afterwards.
    ShortcutPreset out{QStringLiteral("before"),
                       {{QStringLiteral("file.new"), key("F1")}},
                       true,
                       QStringLiteral("/kept/path.json")};
    QCOMPARE(readShortcutPreset(o, out), accepted);
    QCOMPARE(out.name, accepted ? QStringLiteral("Mine") : QStringLiteral("before"));
    QCOMPARE(out.bindings.contains(QStringLiteral("file.new")), !accepted);
    // The file's place and the built-in mark belong to the caller, read or not.
    QVERIFY(out.builtIn);
    QCOMPARE(out.path, QStringLiteral("/kept/path.json"));
}

void TestShortcutRegistry::presetReadDefaults() {
    const QJsonObject o{{"kind", "vesk.shortcuts"},
                        {"version", 7},
                        {"bindings", QJsonObject{{"tool.brush", 5},
                                                 {"not.a.command", "F7"},
                                                 {"fixed.104", "F8"},
                                                 {"tool.move", QJsonArray{}}}}};
    ShortcutPreset out;
    QVERIFY(readShortcutPreset(o, out));
    QCOMPARE(out.name, QStringLiteral("Unnamed"));
    // Of the four entries only the unknown id is dropped. The number and the array are not strings
    // and become empty sequences, and the fixed row keeps its F8 for now.
    QCOMPARE(out.bindings.size(), 3);
    QVERIFY(out.bindings.contains(QStringLiteral("tool.brush")));
    QVERIFY(out.bindings.value(QStringLiteral("tool.brush")).isEmpty());
    QVERIFY(!out.bindings.contains(QStringLiteral("not.a.command")));
    QCOMPARE(out.bindings.value(QStringLiteral("fixed.104")), key("F8"));

    // Applied, the number removes the key; the fixed row changes nothing.
    Fixture f;
    auto registry = f.make();
    // A fixed id passes the reader but not this step: setting a key on a fixed row does nothing,
    // so fixed.104 still has no binding afterwards. The two empty sequences do count as choices
    // and remove the default keys B and V.
    applyShortcutPreset(*registry, out);
    QVERIFY(registry->binding(QStringLiteral("tool.brush")).isEmpty());
    QVERIFY(registry->binding(QStringLiteral("tool.move")).isEmpty());
    QVERIFY(registry->binding(QStringLiteral("fixed.104")).isEmpty());
    // Not named in the preset and not in conflict with it, so it has its default.
    QCOMPARE(registry->binding(QStringLiteral("tool.lasso")), key("L"));

    // Neither a name nor bindings of the wrong type stop the read.
    ShortcutPreset odd;
    // Only the kind decides whether a file is accepted. Here the name is a number and the bindings
    // are a string, and each falls back on its own, to "Unnamed" and to no bindings.
    QVERIFY(readShortcutPreset(QJsonObject{{"kind", "vesk.shortcuts"}, {"name", 3}, {"bindings", "x"}}, odd));
    QCOMPARE(odd.name, QStringLiteral("Unnamed"));
    QVERIFY(odd.bindings.isEmpty());
}

// A file that gives one key to two commands always ends the same way: on the later one in
// the table, whatever order the hash holds them in.
void TestShortcutRegistry::presetAppliesInTableOrder() {
    ShortcutPreset preset;
    QVERIFY(
        readShortcutPreset(QJsonObject{{"kind", "vesk.shortcuts"},
                                       {"bindings", QJsonObject{{"tool.brush", "W"}, {"tool.move", "W"}}}},
                           preset));
    Fixture f;
    auto registry = f.make();
    applyShortcutPreset(*registry, preset);
    QCOMPARE(registry->binding(QStringLiteral("tool.brush")), key("W"));
    // Only the last taker keeps W. Applying in table order puts tool.move before tool.brush, so
    // the brush tool takes the key from it, and the magic wand had already lost its default to
    // tool.move.
    QVERIFY(registry->binding(QStringLiteral("tool.move")).isEmpty());
    QVERIFY(registry->binding(QStringLiteral("tool.magicWand")).isEmpty());
    // Liquify keeps its own "W".
    QCOMPARE(registry->binding(QStringLiteral("liquify.push")), key("W"));
    // tool.move taking W from the magic wand, then tool.brush taking it from tool.move.
    QCOMPARE(f.stats.keysRebound, uint64_t(2));
}

QTEST_MAIN(TestShortcutRegistry)
#include "test_shortcut_registry.moc"
