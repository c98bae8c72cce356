// The Brush Settings dock's later pages in the real main window on the offscreen platform: only
// the Tip page is made with the window, the others when their tab is first opened, holding the
// brush the window chose meanwhile; an edit on such a page reaches the canvas brush, and the
// dock sizes the same whether the pages are made or not.
#include "brushes_ui/brush_page_fields.h"
#include "canvas/canvas_widget.h"
#include "hidden_window_fixture.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

class TestMainWindowBrushFirstShow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void onlyTheTipPageIsMadeWithTheWindow();
    void openingATabShowsTheChosenBrush();
    void anEditOnALatePageReachesTheCanvas();
    void theDockSizesTheSame();

private:
    BrushPanel* panel() const { return fixture_.window->dockPanels().brushPanel; }

    test::HiddenWindowFixture fixture_;
};

void TestMainWindowBrushFirstShow::initTestCase() {
    fixture_.enterHome();
}

void TestMainWindowBrushFirstShow::cleanupTestCase() {
    fixture_.leaveHome();
}

void TestMainWindowBrushFirstShow::init() {
    fixture_.open();
}

void TestMainWindowBrushFirstShow::cleanup() {
    fixture_.close();
}

void TestMainWindowBrushFirstShow::onlyTheTipPageIsMadeWithTheWindow() {
    BrushPanel* p = panel();
    QVERIFY(p->isPageBuilt(BrushPanel::TipPage));
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        QVERIFY2(!p->isPageBuilt(page), qPrintable(p->tabBar()->tabText(page)));
    QCOMPARE(p->tabBar()->count(), int(BrushPanel::PageCount));
    QCOMPARE(p->tabBar()->tabText(BrushPanel::DualPage), QStringLiteral("Dual Brush"));
    // The canvas follows the session's size drag, answered without its page.
    QVERIFY(fixture_.window->canvasWidget()->altDragState().sizeDrag);
}

// The window chose a brush before any later page was made: each page shows it as a panel
// made whole would, and the opening reports nothing.
void TestMainWindowBrushFirstShow::openingATabShowsTheChosenBrush() {
    BrushPanel* p = panel();
    QVERIFY(p->currentIndex() >= 0);
    BrushPreset chosen = p->library().presets[size_t(p->currentIndex())];
    chosen.dual.enabled = true;
    chosen.dual.size = 33.0f;
    chosen.texture.enabled = true;
    chosen.hueJitter = 21.26f;
    chosen.blending = 0.375f;
    p->applyPresetToControls(chosen);

    BrushPanel whole(nullptr, BrushPanel::Build::Now);
    whole.applyPresetToControls(chosen);
    whole.tipControls().size->setValue(p->tipControls().size->value());
    const QStringList want = test::pageFields(whole.settingsFromControls());
    QCOMPARE(test::pageFields(p->settingsFromControls()), want);

    QSignalSpy changed(p, &BrushPanel::settingsChanged);
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page) {
        p->tabBar()->setCurrentIndex(page);
        QVERIFY(p->isPageBuilt(page));
        QCOMPARE(p->pageStack()->currentIndex(), page);
    }
    QCOMPARE(changed.count(), 0);
    QCOMPARE(test::pageFields(p->settingsFromControls()), want);
    QCOMPARE(p->dualControls().size->value(), 33.0);
    QCOMPARE(p->colourControls().hue.spin->value(), 21.3);
    QVERIFY(p->textureControls().on->isChecked());
}

void TestMainWindowBrushFirstShow::anEditOnALatePageReachesTheCanvas() {
    BrushPanel* p = panel();
    CanvasWidget* canvas = fixture_.window->canvasWidget();
    p->tabBar()->setCurrentIndex(BrushPanel::DualPage);
    p->dualControls().on->setChecked(true);
    p->dualControls().size->setValue(48);
    QVERIFY(canvas->engine().settings.dual.enabled);
    QCOMPARE(canvas->engine().settings.dual.size, 48.0f);

    p->tabBar()->setCurrentIndex(BrushPanel::SessionPage);
    p->sizeDragControl()->setChecked(false);
    QVERIFY(!canvas->altDragState().sizeDrag);
}

// The later pages count towards the stack's size hints once made: made on first show, they
// must not change what the docks were laid out by.
void TestMainWindowBrushFirstShow::theDockSizesTheSame() {
    const auto& d = fixture_.window->dockPanels();
    const QList<QWidget*> widgets{d.brushSettingsStack, d.brushPanel->settingsEditor()};
    QList<QSize> before;
    for (QWidget* w : widgets)
        before << w->sizeHint() << w->minimumSizeHint();
    for (int page = BrushPanel::ColourPage; page < BrushPanel::PageCount; ++page)
        d.brushPanel->ensurePageBuilt(page);
    QList<QSize> after;
    for (QWidget* w : widgets)
        after << w->sizeHint() << w->minimumSizeHint();
    QCOMPARE(after, before);
}

QTEST_MAIN(TestMainWindowBrushFirstShow)
#include "test_main_window_brush_first_show.moc"
