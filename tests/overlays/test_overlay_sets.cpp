// Named overlay sets in a real settings file: the group copy, saving a mode's panels into a
// set and loading them back over the live layouts, the names' order and exact match, and
// removal; on stand-in panels registered with the manager on a plain widget (offscreen).
#include "support/test_settings.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_sets.h"

#include <QSettings>
#include <QtTest>

using namespace vesk;

namespace {

// Each call builds a new QSettings on the same store, so a test can write through one object and
// read back through another. QSettings cannot be copied; the return works because the object is
// constructed directly in the caller, so the construction has to stay in the return statement.
QSettings appStore() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// A panel whose only behaviour is the mode mask it reports: 1 is brush, 2 is lasso paint and 3 is
// both. The set functions take a mode index instead, where 0 selects the group "brush" and 1
// selects "lassoPaint".
class ModePanel : public OverlayPanel {
public:
    ModePanel(const QString& key, QWidget* parent, int modes)
        : OverlayPanel(key, key, parent), modes_(modes) {
        resize(60, 40);
    }
    int defaultModes() const override { return modes_; }

private:
    int modes_;
};

// Fields other than the edge and the position along it keep the defaults of OverlayLayout.
OverlayPanel::OverlayLayout docked(int edge, float along) {
    OverlayPanel::OverlayLayout l;
    l.edge = edge;
    l.along = along;
    return l;
}

// Every key under a group, with its value, as "key=value" lines.
QStringList dump(QSettings& s, const QString& group) {
    QStringList lines;
    // An empty group name is allowed and lists the whole store. The group has to be closed again
    // below, because callers go on using the same object with full keys.
    s.beginGroup(group);
    // allKeys() descends into nested groups, so a key comes out as "deep/deeper/z" relative to the
    // group. Two groups with the same content therefore give the same lines, whatever their own
    // names are.
    for (const QString& key : s.allKeys())
        lines << key + QLatin1Char('=') + s.value(key).toString();
    s.endGroup();
    lines.sort();
    return lines;
}

} // namespace

class TestOverlaySets : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and each data row, so keys left by one cannot
    // reach the next.
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Ends the old store before the next init(). Without it the assignment there would construct
    // the new store while the old one still exists.
    void cleanup() { store_.reset(); }

    void copyIsExact();
    void saveTakesModePanelsOnly();
    void loadReplacesLiveGroups();
    void unknownSetChangesNothing();
    void namesSortedButMatchedExactly();
    void removingCurrentClearsName();
    void nameRules_data();
    void nameRules();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestOverlaySets::copyIsExact() {
    QSettings s = appStore();
    s.setValue(QStringLiteral("a/x"), 1);
    s.setValue(QStringLiteral("a/deep/y"), QStringLiteral("two"));
    s.setValue(QStringLiteral("a/deep/deeper/z"), QStringList{"3", "4"});
    // The target starts with one key that must be overwritten (x) and two that the source lacks. A
    // copy that merged instead of replacing would leave onlyHere and gone/too behind, and the
    // dumps would differ.
    s.setValue(QStringLiteral("b/x"), 9);
    s.setValue(QStringLiteral("b/onlyHere"), true);
    s.setValue(QStringLiteral("b/gone/too"), 5);
    s.setValue(QStringLiteral("c"), 7); // beside, untouched
    copySettingsGroup(s, QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(dump(s, QStringLiteral("b")), dump(s, QStringLiteral("a")));
    // A list of two strings converts to an empty string, so dump() shows its key but not its
    // content. The list is compared here as a list.
    QCOMPARE(s.value(QStringLiteral("b/deep/deeper/z")).toStringList(), (QStringList{"3", "4"}));
    QCOMPARE(s.value(QStringLiteral("a/x")).toInt(), 1);
    QCOMPARE(s.value(QStringLiteral("c")).toInt(), 7);
    s.sync();
    // It holds in the file, not only in the object's cache.
    QSettings again = appStore();
    QVERIFY(!again.contains(QStringLiteral("b/onlyHere")));
    QCOMPARE(again.value(QStringLiteral("b/deep/y")).toString(), QStringLiteral("two"));
}

// Four panels cover the masks 1, 1, 3 and 2. A set saved for mode 0 takes those whose mask is
// exactly 1, so a panel shared with the other mode is left out just like a lasso one.
void TestOverlaySets::saveTakesModePanelsOnly() {
    QWidget canvas;
    canvas.resize(800, 600);
    OverlayManager manager(&canvas);
    ModePanel brushA(QStringLiteral("brushA"), &canvas, 1);
    ModePanel brushB(QStringLiteral("brushB"), &canvas, 1);
    ModePanel both(QStringLiteral("both"), &canvas, 3);
    ModePanel lasso(QStringLiteral("lasso"), &canvas, 2);
    for (OverlayPanel* p : {static_cast<OverlayPanel*>(&brushA), static_cast<OverlayPanel*>(&brushB),
                            static_cast<OverlayPanel*>(&both), static_cast<OverlayPanel*>(&lasso)})
        manager.add(p, docked(OverlayPanel::Left, 0.3f));
    brushA.layout.along = 0.8f;
    manager.saveOverlaySet(0, QStringLiteral("Mine"), {"brushA", "brushB"}, {"bar1"});

    QSettings s = appStore();
    // A set lives under overlayModeSets, then the mode, then its name. Inside it, "panels" holds
    // one layout group per panel, beside the two id lists, which are stored as they were passed
    // in.
    const QString key = QStringLiteral("overlayModeSets/brush/Mine");
    s.beginGroup(key + QStringLiteral("/panels"));
    QCOMPARE(s.childGroups(), (QStringList{"brushA", "brushB"}));
    s.endGroup();
    // Saved first: the set holds the layout as it stands, not as it was last stored.
    QCOMPARE(s.value(key + QStringLiteral("/panels/brushA/along")).toFloat(), 0.8f);
    QCOMPARE(s.value(key + QStringLiteral("/sliderIds")).toStringList(), (QStringList{"brushA", "brushB"}));
    QCOMPARE(s.value(key + QStringLiteral("/buttonBarIds")).toStringList(), QStringList{"bar1"});
    QCOMPARE(currentOverlaySetName(0), QStringLiteral("Mine"));
    // The current name is kept per mode: saving for mode 0 leaves mode 1 without one, which reads
    // as an empty string.
    QCOMPARE(currentOverlaySetName(1), QString());

    // Saved again after brushB became a panel of both modes: the set is replaced whole.
    brushB.layout.modes = 3;
    // brushB still returns 1 from defaultModes(), so its absence below shows that the mask in the
    // live layout decides. The group panels/brushB from the first save must be gone too, not
    // merely left unwritten.
    manager.saveOverlaySet(0, QStringLiteral("Mine"), {"brushA"}, {});
    s.beginGroup(key + QStringLiteral("/panels"));
    QCOMPARE(s.childGroups(), QStringList{"brushA"});
    s.endGroup();
    QCOMPARE(s.value(key + QStringLiteral("/buttonBarIds")).toStringList(), QStringList{});
}

// The set is saved with both panels at 0.9, then the live layouts are moved to 0.1 and stored.
// After the load, 0.9 can only have come from the set and 0.1 only from an untouched live group.
void TestOverlaySets::loadReplacesLiveGroups() {
    QWidget canvas;
    canvas.resize(800, 600);
    OverlayManager manager(&canvas);
    ModePanel brush(QStringLiteral("brush"), &canvas, 1);
    ModePanel both(QStringLiteral("both"), &canvas, 3);
    manager.add(&brush, docked(OverlayPanel::Left, 0.3f));
    manager.add(&both, docked(OverlayPanel::Top, 0.3f));
    brush.layout.along = 0.9f;
    both.layout.along = 0.9f;
    manager.saveOverlaySet(0, QStringLiteral("Saved"), {"brush"}, {});
    // The live layouts move on, and the live group gains a key the set does not have.
    brush.layout.along = 0.1f;
    both.layout.along = 0.1f;
    manager.save();
    appStore().setValue(QStringLiteral("overlay/brush/stray"), 1);
    // Saving made "Saved" the current name. It is cleared here so that the check after the load
    // proves that loading sets it again.
    setCurrentOverlaySetName(0, QString());

    QStringList sliders;
    // Starts filled, because the set stores an empty bar list: a load that skipped empty lists
    // would leave "stale" in place.
    QStringList bars{"stale"};
    QVERIFY(manager.loadOverlaySet(0, QStringLiteral("Saved"), sliders, bars));
    QCOMPARE(sliders, QStringList{"brush"});
    QCOMPARE(bars, QStringList{});
    QSettings s = appStore();
    QCOMPARE(s.value(QStringLiteral("overlay/brush/along")).toFloat(), 0.9f);
    QVERIFY(!s.contains(QStringLiteral("overlay/brush/stray")));
    // The panel of both modes was never in the set: its layout stays.
    QCOMPARE(s.value(QStringLiteral("overlay/both/along")).toFloat(), 0.1f);
    QCOMPARE(currentOverlaySetName(0), QStringLiteral("Saved"));
    // The checks above read the store. The panel object is compared only after reloadLayouts() has
    // been run for it.
    manager.reloadLayouts({&brush});
    QCOMPARE(brush.layout.along, 0.9f);
}

// Three lookups must miss: a name differing in case, the right name under the other mode, and a
// name that does not exist. Each has to return false and leave both output lists and the store as
// they were.
void TestOverlaySets::unknownSetChangesNothing() {
    QWidget canvas;
    OverlayManager manager(&canvas);
    {
        QSettings s = appStore();
        s.setValue(QStringLiteral("overlay/p/along"), 0.4);
        s.setValue(QStringLiteral("overlayModeSets/brush/Known/sliderIds"), QStringList{"p"});
        s.setValue(QStringLiteral("overlayModeSets/current_brush"), QStringLiteral("Known"));
    }
    QSettings s = appStore();
    // The empty group dumps everything, so a change to the live layout, the known set or the
    // current name would show in the comparison at the end.
    const QStringList before = dump(s, QString());
    QStringList sliders{"keep"};
    QStringList bars{"keep"};
    QVERIFY(!manager.loadOverlaySet(0, QStringLiteral("known"), sliders, bars));
    QVERIFY(!manager.loadOverlaySet(1, QStringLiteral("Known"), sliders, bars));
    QVERIFY(!readOverlaySetIds(0, QStringLiteral("Unknown"), sliders, bars));
    QCOMPARE(sliders, QStringList{"keep"});
    QCOMPARE(bars, QStringList{"keep"});
    QCOMPARE(dump(s, QString()), before);
}

void TestOverlaySets::namesSortedButMatchedExactly() {
    {
        QSettings s = appStore();
        for (const char* name : {"G", "b", "Set", "set", "a"})
            s.setValue(QStringLiteral("overlayModeSets/brush/%1/sliderIds").arg(QLatin1String(name)),
                       QStringList{});
        s.setValue(QStringLiteral("overlayModeSets/lassoPaint/Other/sliderIds"), QStringList{});
    }
    const QStringList names = overlaySetNames(0);
    QCOMPARE(names.size(), 5);
    // The order ignores case: a, b, G, then Set and set. By character code "G" would come before
    // "a". Lookup is stricter, so "Set" and "set" are two sets and "SET" is none.
    QVERIFY(names.indexOf(QStringLiteral("a")) < names.indexOf(QStringLiteral("b")));
    QVERIFY(names.indexOf(QStringLiteral("b")) < names.indexOf(QStringLiteral("G")));
    QVERIFY(names.indexOf(QStringLiteral("G")) < names.indexOf(QStringLiteral("set")));
    QVERIFY(overlaySetExists(0, QStringLiteral("Set")));
    QVERIFY(overlaySetExists(0, QStringLiteral("set")));
    QVERIFY(!overlaySetExists(0, QStringLiteral("SET")));
    QVERIFY(!overlaySetExists(0, QStringLiteral("Other")));
    QCOMPARE(overlaySetNames(1), QStringList{"Other"});
}

// Removing a set that is not current must leave the current name alone; removing the current one
// must clear it, or the name would point at a set that is gone.
void TestOverlaySets::removingCurrentClearsName() {
    {
        QSettings s = appStore();
        s.setValue(QStringLiteral("overlayModeSets/brush/One/sliderIds"), QStringList{"x"});
        s.setValue(QStringLiteral("overlayModeSets/brush/Two/sliderIds"), QStringList{"y"});
        s.setValue(QStringLiteral("overlay/x/edge"), 0);
    }
    setCurrentOverlaySetName(0, QStringLiteral("One"));
    removeOverlaySet(0, QStringLiteral("Two"));
    QCOMPARE(currentOverlaySetName(0), QStringLiteral("One"));
    QCOMPARE(overlaySetNames(0), QStringList{"One"});
    removeOverlaySet(0, QStringLiteral("One"));
    QCOMPARE(currentOverlaySetName(0), QString());
    QVERIFY(overlaySetNames(0).isEmpty());
    // The live panels are not the set's: their layouts stay.
    QVERIFY(appStore().contains(QStringLiteral("overlay/x/edge")));
}

// The reserved word is matched without regard to case but as a whole name, so "Defaults" is
// allowed. Separators matter because QSettings reads "/" as a level: "Inking/Wide" would become a
// group Inking with a child Wide.
void TestOverlaySets::nameRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("reserved");
    QTest::addColumn<bool>("separator");
    QTest::newRow("plain") << "Inking" << false << false;
    QTest::newRow("default") << "default" << true << false;
    QTest::newRow("DEFAULT") << "DEFAULT" << true << false;
    QTest::newRow("longer than default") << "Defaults" << false << false;
    QTest::newRow("slash") << "Inking/Wide" << false << true;
    QTest::newRow("backslash") << "Inking\\Wide" << false << true;
}

void TestOverlaySets::nameRules() {
    QFETCH(QString, name);
    QFETCH(bool, reserved);
    QFETCH(bool, separator);
    QCOMPARE(isReservedOverlaySetName(name), reserved);
    QCOMPARE(overlaySetNameHasSeparator(name), separator);
}

// Supplies main() and the application object that widgets need. The include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOverlaySets)
#include "test_overlay_sets.moc"
