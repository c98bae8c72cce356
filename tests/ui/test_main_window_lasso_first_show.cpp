// The lasso paint pages of the Brushes and Brush Settings docks in the real main window on the
// offscreen platform: made when lasso paint is first picked in the tool strip, not before,
// showing what the window gave them in the meantime, with no report from the making; and the
// docks size the same whether the pages are made or not.
#include "hidden_window_fixture.h"
#include "tools/lasso_paint_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/lasso_settings_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/panels/tool_panel.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::ToolType)

class TestMainWindowLassoFirstShow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void otherToolsLeaveThePagesUnmade_data();
    void otherToolsLeaveThePagesUnmade();
    void lassoPaintMakesThePages();
    void theDocksSizeTheSame();

private:
    void pickTool(ToolType tool) {
        QAbstractButton* button = fixture_.window->dockPanels().toolPanel->toolGroup()->button(int(tool));
        QVERIFY(button);
        button->click();
    }

    test::HiddenWindowFixture fixture_;
};

void TestMainWindowLassoFirstShow::initTestCase() {
    fixture_.enterHome();
    registerLassoPaintMetaTypes();
}

void TestMainWindowLassoFirstShow::cleanupTestCase() {
    fixture_.leaveHome();
}

void TestMainWindowLassoFirstShow::init() {
    fixture_.open();
}

void TestMainWindowLassoFirstShow::cleanup() {
    fixture_.close();
}

void TestMainWindowLassoFirstShow::otherToolsLeaveThePagesUnmade_data() {
    QTest::addColumn<ToolType>("tool");
    QTest::newRow("brush") << ToolType::Brush;
    QTest::newRow("gradient") << ToolType::Gradient;
    QTest::newRow("lasso") << ToolType::Lasso;
}

void TestMainWindowLassoFirstShow::otherToolsLeaveThePagesUnmade() {
    QFETCH(ToolType, tool);
    const auto& p = fixture_.window->dockPanels();
    QVERIFY(!p.lassoSettingsPanel->isBuilt());
    QVERIFY(!p.lassoPresetPanel->isBuilt());
    pickTool(tool);
    QCOMPARE(p.brushSettingsStack->currentIndex(), 0);
    QVERIFY(!p.lassoSettingsPanel->isBuilt());
    QVERIFY(!p.lassoPresetPanel->isBuilt());
}

void TestMainWindowLassoFirstShow::lassoPaintMakesThePages() {
    const auto& p = fixture_.window->dockPanels();
    ToolOptionsPanel* bar = fixture_.window->toolOptionsPanel();
    LassoSettingsPanel* settings = p.lassoSettingsPanel;
    LassoPresetPanel* presets = p.lassoPresetPanel;

    // A record from the bar while the pages wait: the settings page keeps it as its rows would.
    LassoPaintSettings record = bar->lassoPaintSettings();
    record.fill = 1;
    record.opacity = 0.43f;
    record.strokeShape = true;
    record.strokeWidth = 21;
    bar->setLassoPaintSettings(record, false, true);
    QVERIFY(!settings->isBuilt());
    LassoSettingsPanel reference;
    reference.setSettings(bar->lassoPaintSettings());
    const LassoPaintSettings kept = settings->currentSettings();
    QCOMPARE(kept, reference.currentSettings());
    QCOMPARE(kept.opacity, 0.43f);
    QVERIFY(!settings->isBuilt());

    QSignalSpy edited(settings, &LassoSettingsPanel::settingsEdited);
    QSignalSpy barChanged(bar, &ToolOptionsPanel::lassoPaintSettingsChanged);
    QSignalSpy libraryChanged(presets, &LassoPresetPanel::libraryChanged);
    QSignalSpy chosen(presets, &LassoPresetPanel::presetChosen);
    pickTool(ToolType::LassoPaint);
    QCOMPARE(p.brushesStack->currentWidget(), presets);
    QCOMPARE(p.brushSettingsStack->currentWidget(), settings);
    QVERIFY(settings->isBuilt());
    QVERIFY(presets->isBuilt());
    QCOMPARE(edited.count(), 0);
    QCOMPARE(barChanged.count(), 0);
    QCOMPARE(libraryChanged.count(), 0);
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(settings->currentSettings(), kept);
    QCOMPARE(qobject_cast<QAbstractSlider*>(settings->control(LassoControl::Opacity))->value(), 43);
    QCOMPARE(int(presets->tiles().size()), int(presets->library().presets.size()));

    // An edit in the built page goes to the bar, and the bar's record comes back.
    auto* width = qobject_cast<QSpinBox*>(settings->control(LassoControl::StrokeWidth));
    QVERIFY(width);
    width->setValue(30);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(bar->lassoPaintSettings().strokeWidth, 30.0f);
}

// The pages count towards their stacks' size hints once made: made on first show, they must not
// change what the docks were laid out by.
void TestMainWindowLassoFirstShow::theDocksSizeTheSame() {
    const auto& p = fixture_.window->dockPanels();
    QVERIFY(!p.lassoSettingsPanel->isBuilt());
    QVERIFY(!p.lassoPresetPanel->isBuilt());
    const QList<QStackedWidget*> stacks{p.brushesStack, p.brushSettingsStack};
    QList<QSize> before;
    for (QStackedWidget* stack : stacks)
        before << stack->sizeHint() << stack->minimumSizeHint();
    p.lassoSettingsPanel->ensureBuilt();
    p.lassoPresetPanel->ensureBuilt();
    QList<QSize> after;
    for (QStackedWidget* stack : stacks)
        after << stack->sizeHint() << stack->minimumSizeHint();
    QCOMPARE(after, before);
}

QTEST_MAIN(TestMainWindowLassoFirstShow)
#include "test_main_window_lasso_first_show.moc"
