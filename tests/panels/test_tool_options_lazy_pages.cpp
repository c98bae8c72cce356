// The tool options bar builds a page's widgets only when the page is first shown or one of its
// widgets is asked for. These tests hold it to the same answers either way: a value pushed in
// before the page exists shows on the page once it is built, the getters the canvas reads answer
// from the kept values exactly as a built page would, and building a page sends nothing.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "tools/gradient_anchors.h"
#include "ui/panels/tool_options_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

using namespace vesk;

namespace {

// QSettings can be neither copied nor moved, so this works because the returned temporary is built
// directly in the caller. Returning a named local would not compile. Each caller here opens the
// store after its ScopedSettingsStore is in place.
QSettings store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// A spy on every signal the bar declares, to prove that something sent none of them.
struct AllSignals {
    // Held by pointer because QSignalSpy is a QObject and cannot be copied or moved when the
    // vector grows.
    std::vector<std::unique_ptr<QSignalSpy>> spies;

    // Walks the bar's own part of the meta-object. methodOffset() is the index of the first method
    // the bar itself declares, so signals inherited from QWidget or QObject are left out, while
    // methodCount() counts the inherited ones too and is therefore the right end index.
    explicit AllSignals(ToolOptionsPanel& bar) {
        const QMetaObject& meta = ToolOptionsPanel::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            // Slots and invokable methods share the same index range and cannot be spied on.
            if (method.methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&bar, method));
        }
    }
    // Returns the signatures instead of a count, so a failed comparison with an empty list can
    // name a signal that was sent.
    QStringList fired() const {
        QStringList names;
        for (const auto& spy : spies)
            if (!spy->isEmpty())
                names << QString::fromLatin1(spy->signal());
        return names;
    }
};

// Exact comparison, floats included: both sides come from the same stored values, so they need no
// tolerance. The sizes are compared first because the loop indexes both lists with one counter.
bool sameGradient(const GradientSettings& a, const GradientSettings& b) {
    if (a.stops.size() != b.stops.size())
        return false;
    for (size_t i = 0; i < a.stops.size(); ++i)
        if (a.stops[i].position != b.stops[i].position || !(a.stops[i].colour == b.stops[i].colour))
            return false;
    return a.preset == b.preset && a.isPath == b.isPath && a.pathWrap == b.pathWrap &&
           a.pathBand == b.pathBand && a.pathBlend == b.pathBlend && a.pathBlur == b.pathBlur &&
           a.pathAsFillLayer == b.pathAsFillLayer && a.style == b.style && a.reverse == b.reverse &&
           a.dither == b.dither && a.transparency == b.transparency && a.opacity == b.opacity;
}

using StoreFill = std::function<void(QSettings&)>;
using Push = std::function<void(ToolOptionsPanel&)>;
using Check = std::function<void(const ToolOptionsPanel&)>;

} // namespace

// A test data column must hold a type the meta-type system knows. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace, and before the
// first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(StoreFill)
Q_DECLARE_METATYPE(Push)
Q_DECLARE_METATYPE(Check)

class TestToolOptionsLazyPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithTheStabiliserAndLassoPages();
    // Qt Test finds the rows of a test by the name with "_data" added, so the two names must
    // change together. The test then runs once for each row.
    void gettersAnswerWithoutBuilding_data();
    void gettersAnswerWithoutBuilding();
    void stateSetBeforeBuildShowsOnThePage_data();
    void stateSetBeforeBuildShowsOnThePage();
    void buildingSendsNothing();
    void showingAPageBuildsIt();
};

// Runs once before the other slots, so QStandardPaths already answers with its test locations when
// the first bar is built.
void TestToolOptionsLazyPages::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

// The lasso page's rows set the bar's minimum width even while hidden, so it is there from the
// start, and the stabiliser page's group stays the first of the groups.
void TestToolOptionsLazyPages::startsWithTheStabiliserAndLassoPages() {
    test::ScopedSettingsStore scoped;
    ToolOptionsPanel bar;
    // Relies on the page enumerators running without a gap from FillPage up to PageCount, which is
    // the end and not a page.
    for (int page = ToolOptionsPanel::FillPage; page < ToolOptionsPanel::PageCount; ++page) {
        const bool withTheBar =
            page == ToolOptionsPanel::StabiliserPage || page == ToolOptionsPanel::LassoPaintPage;
        // The page number is the failure message, as the line alone would not tell which turn of
        // the loop failed.
        QVERIFY2(bar.isPageBuilt(page) == withTheBar, qPrintable(QString::number(page)));
    }
    QCOMPARE(bar.stabiliserGroups().size(), 2);
    const QStackedWidget* stack = bar.findChild<QStackedWidget*>();
    // Both groups exist by now, so their number says nothing about their order. Asking for the
    // parent page proves that group 0 belongs to the stabiliser page and not to the lasso page.
    QVERIFY(stack->widget(ToolOptionsPanel::StabiliserPage)->isAncestorOf(bar.stabiliserGroups()[0].mode));
    // Choosing a tool builds the page it shows and no more: the text page appears while the
    // gradient page stays unbuilt.
    bar.setTool(ToolType::Type);
    QVERIFY(bar.isPageBuilt(ToolOptionsPanel::TextPage));
    QVERIFY(!bar.isPageBuilt(ToolOptionsPanel::GradientPage));
}

// What the canvas and the window read from a bar whose pages were never built equals what a
// bar with every page built answers, for a store holding defaults, unusual values and values
// the controls cannot hold.
void TestToolOptionsLazyPages::gettersAnswerWithoutBuilding_data() {
    QTest::addColumn<StoreFill>("fill");
    QTest::newRow("empty store") << StoreFill([](QSettings&) {});
    // Style -1 is the one under which the gradient page shows its band control, so the band and
    // wrap values matter here. The second anchor stands at 0.6 instead of the end of the ramp, so
    // a fallback to the default stops at 0 and 1 would be noticed.
    QTest::newRow("stored values") << StoreFill([](QSettings& s) {
        s.setValue("gradient/preset", 1);
        s.setValue("gradient/style", -1);
        s.setValue("gradient/opacity", 35);
        s.setValue("gradient/pathBand", 120);
        s.setValue("gradient/pathWrap", 2);
        s.setValue("gradient/dither", false);
        s.setValue("gradient/anchors",
                   formatGradientAnchors({GradientStop{0.0f, Colour{1.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                                          GradientStop{0.6f, Colour{0.0f, 0.0f, 1.0f, 0.5f}, 0.3f}}));
    });
    // No corrected number is expected in this row. What counts is that both bars correct alike: if
    // the kept values answered 400 for the opacity while the built control had cut it to its
    // maximum, the comparison would fail.
    QTest::newRow("values out of reach") << StoreFill([](QSettings& s) {
        s.setValue("gradient/style", 7);
        s.setValue("gradient/preset", 5);
        s.setValue("gradient/opacity", 400);
        s.setValue("gradient/pathBlend", 0);
        s.setValue("gradient/pathBand", 99999);
    });
}

void TestToolOptionsLazyPages::gettersAnswerWithoutBuilding() {
    QFETCH(StoreFill, fill);
    test::ScopedSettingsStore scoped;
    {
        // The inner scope ends the QSettings object before the bars are made. Its destructor
        // writes pending changes out, so both constructors read the filled store.
        QSettings s = store();
        fill(s);
    }
    ToolOptionsPanel lazy;
    ToolOptionsPanel built;
    // Called for its side effect, the result is not used: asking for the stack builds all the
    // pages of this bar, while the other one stays lazy.
    built.pageStack(); // every page

    QVERIFY(sameGradient(lazy.gradientSettings(), built.gradientSettings()));
    const MagicWandOptions a = lazy.magicWandOptions();
    const MagicWandOptions b = built.magicWandOptions();
    QCOMPARE(a.tolerance, b.tolerance);
    QCOMPARE(a.range, b.range);
    QCOMPARE(a.contiguous, b.contiguous);
    // Checked after the getters above have run, since a getter that quietly built its page would
    // give the right values and still break the rule.
    QVERIFY(!lazy.isPageBuilt(ToolOptionsPanel::GradientPage));
    QVERIFY(!lazy.isPageBuilt(ToolOptionsPanel::FillPage));

    // Saving from the kept values writes what the built page writes.
    lazy.saveGradientSettings();
    QSettings s = store();
    // A copy of the store as the lazy bar left it. It has to be taken before the built bar saves,
    // because that writes to the same keys and the first result would be gone.
    const QMap<QString, QVariant> fromLazy = [&] {
        QMap<QString, QVariant> m;
        for (const QString& key : s.allKeys())
            m.insert(key, s.value(key));
        return m;
    }();
    built.saveGradientSettings();
    // Brings this object up to date with what the bar wrote through its own access to the store.
    s.sync();
    // A key that the built bar alone writes has no entry in the copy, so value() gives an invalid
    // QVariant and the check fails with that key as its message.
    for (const QString& key : s.allKeys())
        QVERIFY2(fromLazy.value(key) == s.value(key), qPrintable(key));
}

// Each row has a page, a push that must leave it unbuilt, and a check that reads its controls. The
// check gets a const bar, yet its first call to a controls getter is what builds the page.
void TestToolOptionsLazyPages::stateSetBeforeBuildShowsOnThePage_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<Push>("push");
    QTest::addColumn<Check>("check");

    // The values differ from what a fresh page shows, such as the size of 48, and bold and italic
    // are opposite so that swapped flags would be caught.
    QTest::newRow("text style") << int(ToolOptionsPanel::TextPage) << Push([](ToolOptionsPanel& bar) {
        bar.setTextStyle(QStringLiteral("Sans"), 72.5, true, false, 2);
    }) << Check([](const ToolOptionsPanel& bar) {
        const ToolOptionsPanel::TextControls& c = bar.textControls();
        QCOMPARE(c.size->value(), 72.5);
        QVERIFY(c.bold->isChecked());
        QVERIFY(!c.italic->isChecked());
        QCOMPARE(c.align->currentIndex(), 2);
    });
    // Four different numbers, so that two fields in the wrong order cannot pass.
    QTest::newRow("crop frame") << int(ToolOptionsPanel::CropPage)
                                << Push([](ToolOptionsPanel& bar) { bar.setCropGeometry(10, 20, 300, 400); })
                                << Check([](const ToolOptionsPanel& bar) {
                                       const auto& f = bar.cropControls().fields;
                                       QCOMPARE(f[0]->value(), 10.0);
                                       QCOMPARE(f[1]->value(), 20.0);
                                       QCOMPARE(f[2]->value(), 300.0);
                                       QCOMPARE(f[3]->value(), 400.0);
                                   });
    QTest::newRow("selection box") << int(ToolOptionsPanel::SelectionTransformPage)
                                   << Push([](ToolOptionsPanel& bar) {
                                          // A negative origin and a half pixel have to survive the
                                          // wait for the page, without being cut to zero or
                                          // rounded on the way.
                                          bar.setSelectionTransformGeometry(5, -6, 150, 75.5);
                                      })
                                   << Check([](const ToolOptionsPanel& bar) {
                                          const auto& f = bar.selectionTransformControls().fields;
                                          QCOMPARE(f[0]->value(), 5.0);
                                          QCOMPARE(f[1]->value(), -6.0);
                                          QCOMPARE(f[2]->value(), 150.0);
                                          QCOMPARE(f[3]->value(), 75.5);
                                      });
    // The two values arrive by different ways: the flag through the bar's setter, the size through
    // the settings object, which the bar must follow even while the page does not exist.
    QTest::newRow("eyedropper") << int(ToolOptionsPanel::EyedropperPage) << Push([](ToolOptionsPanel& bar) {
        bar.setSampleAllLayers(true);
        AppSettings::instance().setEyedropperSampleSize(11);
    }) << Check([](const ToolOptionsPanel& bar) {
        QVERIFY(bar.eyedropperControls().sampleAllLayers->isChecked());
        QCOMPARE(bar.eyedropperControls().sampleSize->currentData().toInt(), 11);
    });
    QTest::newRow("warp") << int(ToolOptionsPanel::FreeTransformPage) << Push([](ToolOptionsPanel& bar) {
        bar.setWarpMode(true);
        // The controls hold whole numbers, so 40.4 must show as 40 on both the slider and the spin
        // box.
        bar.setWarpStrength(40.4);
    }) << Check([](const ToolOptionsPanel& bar) {
        const ToolOptionsPanel::FreeTransformControls& c = bar.freeTransformControls();
        QVERIFY(c.warp->isChecked());
        QVERIFY(bar.warpOn());
        QCOMPARE(c.strength->value(), 40);
        QCOMPARE(c.strengthSpin->value(), 40);
        // isHidden() is asked because the bar is never shown here. isVisible() would be false for
        // every child, whereas isHidden() tells whether the control itself was hidden.
        QVERIFY(!c.strength->isHidden());
        QVERIFY(!c.resetWarp->isHidden());
    });
    QTest::newRow("quick mask float")
        << int(ToolOptionsPanel::FreeTransformPage) << Push([](ToolOptionsPanel& bar) {
               bar.setQuickMaskActive(true);
               bar.setQuickMaskFloatBlend(true, 2);
           })
        << Check([](const ToolOptionsPanel& bar) {
               const ToolOptionsPanel::FreeTransformControls& c = bar.freeTransformControls();
               QVERIFY(!c.maskView->isHidden());
               QVERIFY(!c.blend->isHidden());
               // The pushed 2 is matched against the item's data and not its row number. The warp
               // strength stays hidden below because this row never turns warp on.
               QCOMPARE(c.blend->currentData().toInt(), 2);
               QVERIFY(c.strength->isHidden());
           });
    QTest::newRow("repeat state") << int(ToolOptionsPanel::MovePage) << Push([](ToolOptionsPanel& bar) {
        bar.setTransformRepeatState(true, QStringLiteral("Rotate 90"), false, false);
    }) << Check([](const ToolOptionsPanel& bar) {
        QVERIFY(bar.moveControls().again->isEnabled());
        QVERIFY(bar.moveControls().again->toolTip().contains(QStringLiteral("Rotate 90")));
    });
    // The store changes after the bar was constructed, so the values reach it through
    // loadGradientSettings() and not through the constructor. They must then last until the page
    // is built.
    QTest::newRow("gradient store") << int(ToolOptionsPanel::GradientPage) << Push([](ToolOptionsPanel& bar) {
        QSettings s = store();
        s.setValue("gradient/style", -1);
        s.setValue("gradient/opacity", 35);
        s.setValue("gradient/pathBand", 120);
        s.sync();
        bar.loadGradientSettings();
    }) << Check([](const ToolOptionsPanel& bar) {
        const ToolOptionsPanel::GradientControls& c = bar.gradientControls();
        QCOMPARE(c.style->currentData().toInt(), -1);
        QCOMPARE(c.opacity->value(), 35);
        QCOMPARE(c.band->value(), 120);
        QVERIFY(!c.band->isHidden());
    });
}

void TestToolOptionsLazyPages::stateSetBeforeBuildShowsOnThePage() {
    QFETCH(int, page);
    QFETCH(Push, push);
    QFETCH(Check, check);
    test::ScopedSettingsStore scoped;
    // Start from 1 so that the 11 sent by the eyedropper row is a real change, whatever an earlier
    // row left in the shared settings object.
    AppSettings::instance().setEyedropperSampleSize(1);
    ToolOptionsPanel bar;
    push(bar);
    // The order matters: a push must not build the page, and the check then builds it by asking
    // for its controls. A failed QCOMPARE inside the check returns from the lambda alone, so the
    // last line still runs, but the row is recorded as failed.
    QVERIFY(!bar.isPageBuilt(page));
    check(bar);
    QVERIFY(bar.isPageBuilt(page));
}

// Fills the bar with values for many pages first, so that building them has something to put into
// the controls. A control filled without its signals held back would be heard by the spies.
void TestToolOptionsLazyPages::buildingSendsNothing() {
    test::ScopedSettingsStore scoped;
    {
        QSettings s = store();
        s.setValue("gradient/style", -1);
    }
    ToolOptionsPanel bar;
    bar.setTextStyle(QStringLiteral("Serif"), 30, false, true, 1);
    bar.setCropGeometry(1, 2, 3, 4);
    bar.setSelectionTransformGeometry(1, 2, 50, 60);
    bar.setWarpMode(true);
    bar.setWarpStrength(20);
    bar.setQuickMaskActive(true);
    bar.setQuickMaskFloatBlend(true, 3);
    bar.setSampleAllLayers(true);
    // The spies are attached after the setters, so what they hear comes from building alone.
    const AllSignals spies(bar);
    // The loop also covers the two pages that exist from the start, where ensurePage() must be
    // just as quiet.
    for (int page = ToolOptionsPanel::FillPage; page < ToolOptionsPanel::PageCount; ++page)
        bar.ensurePage(page);
    QCOMPARE(spies.fired(), QStringList());
}

void TestToolOptionsLazyPages::showingAPageBuildsIt() {
    test::ScopedSettingsStore scoped;
    QWidget host;
    host.resize(1400, 200);
    // The host owns the bar and deletes it at the end of the test. The host has to be shown, as
    // isVisible() is true only when all the parents are visible too.
    auto* bar = new ToolOptionsPanel(&host);
    bar->setGeometry(0, 0, 1400, ToolOptionsPanel::kMinimumHeight);
    host.show();
    QVERIFY(!bar->isPageBuilt(ToolOptionsPanel::GradientPage));
    bar->setTool(ToolType::Gradient);
    QVERIFY(bar->isPageBuilt(ToolOptionsPanel::GradientPage));
    QCOMPARE(bar->currentPage(), int(ToolOptionsPanel::GradientPage));
    // The page's controls show laid out with it, the path's own ones hidden.
    QWidget* preset = bar->gradientControls().preset;
    // The page was created after the window was already on screen, so its children must be shown
    // along with it and not stay hidden.
    QVERIFY(preset->isVisible());
    QVERIFY(preset->width() > 0);
    // The store is empty and the default style is not the path one, so the band control stays out
    // of sight.
    QVERIFY(!bar->gradientControls().band->isVisible());
    QCOMPARE(bar->barHeight(), ToolOptionsPanel::kMinimumHeight);
    // Free Transform takes the page over from the gradient tool, and this second late page must
    // come up visible as well.
    bar->setTransformMode(true);
    QVERIFY(bar->isPageBuilt(ToolOptionsPanel::FreeTransformPage));
    QVERIFY(bar->freeTransformControls().commit->isVisible());
}

// Supplies main() with a QApplication. The class is declared in a source file, so the moc output
// has to be included below it.
QTEST_MAIN(TestToolOptionsLazyPages)
#include "test_tool_options_lazy_pages.moc"
