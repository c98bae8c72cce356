// The Free Transform, move and selection-transform pages of the tool options bar on the
// offscreen platform: the requests their buttons send, the repeat buttons over the reported
// state, the blend list, the warp and quick-mask controls, and the canvas's values coming in
// without coming back out.
#include "settings/app_settings.h"
#include "core/blend_mode.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/tool_options_panel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

#include <map>
#include <memory>

using namespace vesk;

namespace {

// The five widgets that show and hide together with warp mode. The Warp button is left out because
// it stays on the page while the mode is off.
QList<QWidget*> warpWidgets(const ToolOptionsPanel::FreeTransformControls& c) {
    return {c.warpSeparator, c.strengthLabel, c.strength, c.strengthSpin, c.resetWarp};
}

// The search goes through nested children too and includes hidden buttons. Texts come out in the
// order of the object tree, so a comparison with a whole list also fixes the order of the buttons
// on the page.
QStringList buttonTexts(QWidget* page) {
    QStringList texts;
    for (const QPushButton* b : page->findChildren<QPushButton*>())
        texts.append(b->text());
    return texts;
}

} // namespace

// QtTest runs the private slots in declaration order, and a slot ending in _data supplies the rows
// of the one it is named after. Each test builds its own panel, so what carries over between them
// is the settings store and the shortcut registry. Calls to the panel's setters play the canvas,
// while clicks and values set on the widgets themselves play the user.
class TestToolOptionsTransform : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void buttonsSendTheirRequests_data();
    void buttonsSendTheirRequests();
    void pagesHoldTheirOwnControls();
    void repeatButtons_data();
    void repeatButtons();
    void blendList();
    void quickMaskControlsFollowTheCanvas();
    void warpStrengthOnlyFromTheUser();
    void endingFreeTransformClearsWarp();
    void maskViewWritesOnlyADifferentState();
    void selectionFieldsOnlyFromTheUser();

private:
    // Held by the test object rather than by a single test, so its scope spans the whole run.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

// Runs once, ahead of the first init(), so the store's scope is open before the settings are first
// cleared.
void TestToolOptionsTransform::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Runs before each test function and again before each data row. Without it the false that
// maskViewWritesOnlyADifferentState leaves stored would still be there for whatever runs next.
void TestToolOptionsTransform::init() {
    AppSettings::instance().settings.clear();
}

// Each row names a page, a button on it, and the one signal a click must send. The argument is
// compared only when it is 0 or more, so -1 marks requests without a value to check. Again and
// Again + Copy have no rows because they are disabled on a new panel, where click() does nothing;
// repeatButtons covers them.
void TestToolOptionsTransform::buttonsSendTheirRequests_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<int>("argument");
    const QString rotate = QStringLiteral("transformRotateRequested");
    const QString flip = QStringLiteral("transformFlipRequested");
    // The two pages share button texts and signals, so the loop yields ten rows. Only the flip
    // tooltips differ, naming the box on one page and the layer on the other. The enum values are
    // cast because the column is declared int and QtTest checks the type of each value streamed
    // into a row.
    for (const int page : {int(ToolOptionsPanel::FreeTransformPage), int(ToolOptionsPanel::MovePage)}) {
        const QString object = page == ToolOptionsPanel::FreeTransformPage ? "box" : "layer";
        const QByteArray tag = object.toLatin1();
        // Rotation is sent as a number of clockwise quarter turns: 1 is 90 CW, 2 is 180, and a
        // quarter turn anticlockwise goes out as 3.
        QTest::addRow("%s 90 CCW", tag.data()) << page << "90 CCW"
                                               << "Rotate a quarter turn anticlockwise" << rotate << 3;
        QTest::addRow("%s 180", tag.data()) << page << "180"
                                            << "Rotate half a turn" << rotate << 2;
        QTest::addRow("%s 90 CW", tag.data()) << page << "90 CW"
                                              << "Rotate a quarter turn clockwise" << rotate << 1;
        // The flip argument is 1 for left to right and 0 for top to bottom. Since 0 is a real
        // value here, the marker for "no argument" has to be negative.
        QTest::addRow("%s Flip H", tag.data())
            << page << "Flip H" << QStringLiteral("Mirror the %1 left to right").arg(object) << flip << 1;
        QTest::addRow("%s Flip V", tag.data())
            << page << "Flip V" << QStringLiteral("Mirror the %1 top to bottom").arg(object) << flip << 0;
    }
    const int free = ToolOptionsPanel::FreeTransformPage;
    QTest::newRow("Commit") << free << "Commit"
                            << "Apply the transform (Enter)"
                            << "transformCommitRequested" << -1;
    QTest::newRow("Cancel") << free << "Cancel"
                            << "Discard the transform (Esc)"
                            << "transformCancelRequested" << -1;
    // The button is hidden until warp mode is on, but the test still finds and presses it:
    // findChildren ignores visibility and click() needs only an enabled button.
    QTest::newRow("Reset Warp") << free << "Reset Warp"
                                << "Gets rid of any warping done"
                                << "warpResetRequested" << -1;
    // The selection page sends the same signals with the same arguments as the other two. Its
    // tooltips speak of the selection, which is what tells these rows apart.
    const int sel = ToolOptionsPanel::SelectionTransformPage;
    QTest::newRow("selection 90 CCW") << sel << "90 CCW"
                                      << "Turn the selection a quarter turn anticlockwise" << rotate << 3;
    QTest::newRow("selection 180") << sel << "180"
                                   << "Turn the selection half a turn" << rotate << 2;
    QTest::newRow("selection 90 CW") << sel << "90 CW"
                                     << "Turn the selection a quarter turn clockwise" << rotate << 1;
    QTest::newRow("selection Flip H") << sel << "Flip H"
                                      << "Mirror the selection left to right" << flip << 1;
    QTest::newRow("selection Flip V") << sel << "Flip V"
                                      << "Mirror the selection top to bottom" << flip << 0;
    QTest::newRow("selection Commit") << sel << "Commit"
                                      << "Apply the new selection (Enter)"
                                      << "transformCommitRequested" << -1;
    QTest::newRow("selection Cancel") << sel << "Cancel"
                                      << "Discard the change to the selection (Esc)"
                                      << "transformCancelRequested" << -1;
}

void TestToolOptionsTransform::buttonsSendTheirRequests() {
    QFETCH(int, page);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    QFETCH(QString, signal);
    QFETCH(int, argument);
    ToolOptionsPanel bar;
    QPushButton* button = nullptr;
    // The search stays inside one page because texts such as "180" occur on several. A second
    // match fails the row instead of silently replacing the first.
    for (QPushButton* b : bar.pageStack()->widget(page)->findChildren<QPushButton*>())
        if (b->text() == text) {
            QVERIFY2(!button, "one button of that text on the page");
            button = b;
        }
    QVERIFY(button);
    QCOMPARE(button->toolTip(), toolTip);
    // A button that takes no focus leaves the keyboard focus where it was when it is clicked.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);

    // Every request signal of the pages, so that one click is seen to send exactly one.
    QSignalSpy rotate(&bar, &ToolOptionsPanel::transformRotateRequested);
    QSignalSpy flip(&bar, &ToolOptionsPanel::transformFlipRequested);
    QSignalSpy commit(&bar, &ToolOptionsPanel::transformCommitRequested);
    QSignalSpy cancel(&bar, &ToolOptionsPanel::transformCancelRequested);
    QSignalSpy reset(&bar, &ToolOptionsPanel::warpResetRequested);
    QSignalSpy again(&bar, &ToolOptionsPanel::transformAgainRequested);
    QSignalSpy warp(&bar, &ToolOptionsPanel::warpModeToggled);
    // Keyed by signal name so that a row can pick its spy with a plain string. The name also
    // serves as the failure message in the loop below.
    const std::map<QString, QSignalSpy*> spies{{"transformRotateRequested", &rotate},
                                               {"transformFlipRequested", &flip},
                                               {"transformCommitRequested", &commit},
                                               {"transformCancelRequested", &cancel},
                                               {"warpResetRequested", &reset},
                                               {"transformAgainRequested", &again},
                                               {"warpModeToggled", &warp}};
    // Checked first because at() throws on an unknown key, which a misspelt name in the data would
    // otherwise cause.
    QVERIFY(spies.count(signal));
    QSignalSpy* mine = spies.at(signal);
    button->click();
    // The expected count is 1 for the row's own signal and 0 for the other six, so a button wired
    // to two requests fails as well as one wired to none.
    for (const auto& [name, spy] : spies)
        QVERIFY2(spy->count() == (spy == mine ? 1 : 0), qPrintable(name));
    if (argument >= 0)
        QCOMPARE(mine->at(0).at(0).toInt(), argument);
}

// Quick mask, warp, Commit and Cancel exist once, on the Free Transform page.
void TestToolOptionsTransform::pagesHoldTheirOwnControls() {
    ToolOptionsPanel bar;
    const QStringList free = buttonTexts(bar.pageStack()->widget(ToolOptionsPanel::FreeTransformPage));
    const QStringList move = buttonTexts(bar.pageStack()->widget(ToolOptionsPanel::MovePage));
    QCOMPARE(move, (QStringList{"90 CCW", "180", "90 CW", "Flip H", "Flip V", "Again", "Again + Copy"}));
    // The Free Transform page must begin with the seven buttons of the Move page, in the same
    // order, and then add its own five.
    QCOMPARE(free, (move + QStringList{"Mask View", "Warp", "Reset Warp", "Commit", "Cancel"}));
    const auto& c = bar.freeTransformControls();
    // The panel is never shown, so isVisible() would be false for each widget whatever its state.
    // isHidden() reports whether the widget itself was hidden, which is what the panel controls.
    // The casts give the list one common element type.
    for (QWidget* w : {static_cast<QWidget*>(c.blendSeparator), static_cast<QWidget*>(c.blendLabel),
                       static_cast<QWidget*>(c.blend), static_cast<QWidget*>(c.maskSeparator),
                       static_cast<QWidget*>(c.maskView)})
        QVERIFY(w->isHidden());
    for (QWidget* w : warpWidgets(c))
        QVERIFY(w->isHidden());
    QVERIFY(!c.warp->isHidden() && !c.commit->isHidden() && !c.cancel->isHidden());
    QVERIFY(!c.warp->isChecked());
    QCOMPARE(c.strength->value(), 100);
    QCOMPARE(c.strengthSpin->suffix(), QStringLiteral(" %"));
}

// With report false the setter is never called, so that row checks the state the constructor
// leaves. The other rows pass the next four columns to setTransformRepeatState and expect the same
// result on both pages.
void TestToolOptionsTransform::repeatButtons_data() {
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("keyOfDeselect");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("againTip");
    QTest::addColumn<QString>("copyTip");
    const QString unavailable =
        QStringLiteral("Unavailable while there's a selection - deselect (Ctrl+D) first!");
    QTest::newRow("before any report") << false << false << "" << false << false << "Ctrl+D" << false
                                       << "Repeat the last transform (nothing yet)"
                                       << "Duplicate first, then repeat the last transform (nothing yet)";
    QTest::newRow("nothing to repeat") << true << false << "" << false << false << "Ctrl+D" << false
                                       << "Repeat the last transform (nothing yet)"
                                       << "Duplicate first, then repeat the last transform (nothing yet)";
    QTest::newRow("a rotation to repeat")
        << true << true << "Rotate 90\u00b0" << false << false << "Ctrl+D" << true
        << "Repeat the last transform (Rotate 90\u00b0)"
        << "Duplicate first, then repeat the last transform (Rotate 90\u00b0)";
    // The name and the enabled state are independent: the tooltip still names the transform while
    // the buttons stay disabled.
    QTest::newRow("a name, not repeatable") << true << false << "Flip" << false << false << "Ctrl+D" << false
                                            << "Repeat the last transform (Flip)"
                                            << "Duplicate first, then repeat the last transform (Flip)";
    // A selection wins over an available transform. The buttons are disabled and the tooltip gives
    // the reason instead of the name "Flip".
    QTest::newRow("selection") << true << true << "Flip" << true << false << "Ctrl+D" << false << unavailable
                               << unavailable;
    // Without a shortcut the bracketed key disappears from the text altogether, rather than
    // leaving empty brackets.
    const QString unbound = QStringLiteral("Unavailable while there's a selection - deselect first!");
    QTest::newRow("selection, deselect unbound")
        << true << true << "Flip" << true << false << "" << false << unbound << unbound;
    // Hiding doesn't stop the update: the buttons are still enabled and carry the right tooltips.
    QTest::newRow("hidden") << true << true << "Flip" << false << true << "Ctrl+D" << true
                            << "Repeat the last transform (Flip)"
                            << "Duplicate first, then repeat the last transform (Flip)";
}

void TestToolOptionsTransform::repeatButtons() {
    QFETCH(bool, report);
    QFETCH(bool, available);
    QFETCH(QString, name);
    QFETCH(bool, selection);
    QFETCH(bool, hidden);
    QFETCH(QString, keyOfDeselect);
    QFETCH(bool, enabled);
    QFETCH(QString, againTip);
    QFETCH(QString, copyTip);
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    const QString id = QStringLiteral("select.deselect");
    const QKeySequence kept = registry.binding(id);
    // Checked before the binding is replaced, since the expected tooltips spell out Ctrl+D. A
    // failure here returns with the registry untouched.
    QCOMPARE(kept, QKeySequence(QStringLiteral("Ctrl+D")));
    registry.setBinding(id, QKeySequence(keyOfDeselect));
    ToolOptionsPanel bar;
    if (report)
        bar.setTransformRepeatState(available, name, selection, hidden);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the changed binding to later rows. The tooltips below must therefore be the ones made while
    // the row's own binding was in force.
    registry.setBinding(id, kept);
    for (const ToolOptionsPanel::TransformControls* c : {&bar.boxTransformControls(), &bar.moveControls()}) {
        QCOMPARE(c->again->isHidden(), hidden);
        QCOMPARE(c->againCopy->isHidden(), hidden);
        QCOMPARE(c->repeatSeparator->isHidden(), hidden);
        QCOMPARE(c->again->isEnabled(), enabled);
        QCOMPARE(c->againCopy->isEnabled(), enabled);
        QCOMPARE(c->again->toolTip(), againTip);
        QCOMPARE(c->againCopy->toolTip(), copyTip);
    }
    // The requests of the repeat buttons, where they can be pressed.
    if (enabled && !hidden) {
        // Both buttons send the same signal, and its argument says whether to duplicate first:
        // true from Again + Copy, false from Again. Taking one button from each page shows that
        // both pages are connected.
        QSignalSpy again(&bar, &ToolOptionsPanel::transformAgainRequested);
        bar.moveControls().againCopy->click();
        bar.boxTransformControls().again->click();
        QCOMPARE(again.count(), 2);
        QCOMPARE(again.at(0).at(0).toBool(), true);
        QCOMPARE(again.at(1).at(0).toBool(), false);
    }
}

// Walks the list row by row, telling separators from modes by their missing item data, and
// collects the modes for comparison with the expected sequence.
void TestToolOptionsTransform::blendList() {
    ToolOptionsPanel bar;
    QComboBox* blend = bar.freeTransformControls().blend;
    QCOMPARE(blend->itemText(0), QStringLiteral("Normal"));
    QCOMPARE(blend->minimumWidth(), 130);
    QList<int> modes;
    int separators = 0;
    auto* model = qobject_cast<QStandardItemModel*>(blend->model());
    QVERIFY(model);
    // Set at a separator and reset at the next mode, with -1 meaning no separator is pending.
    // After Normal it becomes 0, so the test further down must be >= 0, not > 0.
    int previousGroupEnd = -1;
    for (int row = 0; row < blend->count(); ++row) {
        const QVariant data = blend->itemData(row);
        if (!data.isValid()) {
            ++separators;
            QVERIFY(!(model->item(row)->flags() & Qt::ItemIsSelectable));
            QVERIFY(!(model->item(row)->flags() & Qt::ItemIsEnabled));
            // Rules out a separator at either end and two in a row, as itemData() past the last
            // row is invalid. It also guarantees that modes isn't empty for the back() that
            // follows.
            QVERIFY(row > 0 && blend->itemData(row - 1).isValid() && blend->itemData(row + 1).isValid());
            previousGroupEnd = modes.back();
            continue;
        }
        const int mode = data.toInt();
        QCOMPARE(blend->itemText(row), QString::fromLatin1(blendModeName(mode)));
        if (previousGroupEnd >= 0) {
            // The first mode after a separator opens a group of its own.
            QVERIFY(QList<int>({1, 5, 9, 15, 21, 27, 32, 34, 38, 40}).contains(mode));
            previousGroupEnd = -1;
        }
        modes.append(mode);
    }
    QList<int> expected;
    for (int m = 0; m <= 40; ++m)
        if (m < 17 || m > 20)
            expected.append(m);
    // The list runs upwards from 0 to 40 without 17 to 20, which makes 37 modes. As no mode
    // repeats, the ten separators must stand before the ten different opening modes checked above,
    // one each.
    QCOMPARE(modes, expected);
    QCOMPARE(separators, 10);

    // Only a row with a mode is sent, and once.
    QSignalSpy edited(&bar, &ToolOptionsPanel::quickMaskFloatBlendEdited);
    blend->setCurrentIndex(1); // the separator after Normal
    QCOMPARE(edited.count(), 0);
    // Looked up by data because separators shift the rows: mode 1 is already at row 2.
    blend->setCurrentIndex(blend->findData(int(BlendMode::Screen)));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toInt(), int(BlendMode::Screen));
}

void TestToolOptionsTransform::quickMaskControlsFollowTheCanvas() {
    ToolOptionsPanel bar;
    const auto& c = bar.freeTransformControls();
    QSignalSpy edited(&bar, &ToolOptionsPanel::quickMaskFloatBlendEdited);
    bar.setQuickMaskActive(true);
    QVERIFY(!c.maskView->isHidden() && !c.maskSeparator->isHidden());
    QVERIFY(c.blend->isHidden());
    // The first argument shows or hides the list with its label and separator. An active quick
    // mask alone brings up only Mask View.
    bar.setQuickMaskFloatBlend(true, int(BlendMode::Overlay));
    QVERIFY(!c.blend->isHidden() && !c.blendLabel->isHidden() && !c.blendSeparator->isHidden());
    QCOMPARE(c.blend->currentData().toInt(), int(BlendMode::Overlay));
    bar.setQuickMaskFloatBlend(false, int(BlendMode::Multiply));
    QVERIFY(c.blend->isHidden() && c.blendLabel->isHidden() && c.blendSeparator->isHidden());
    // The Multiply passed along with false is ignored, so the list keeps the last mode it was
    // shown with.
    QCOMPARE(c.blend->currentData().toInt(), int(BlendMode::Overlay));
    bar.setQuickMaskActive(false);
    QVERIFY(c.maskView->isHidden() && c.maskSeparator->isHidden());
    QCOMPARE(edited.count(), 0);
}

void TestToolOptionsTransform::warpStrengthOnlyFromTheUser() {
    ToolOptionsPanel bar;
    const auto& c = bar.freeTransformControls();
    QSignalSpy edited(&bar, &ToolOptionsPanel::warpStrengthEdited);
    QSignalSpy toggled(&bar, &ToolOptionsPanel::warpModeToggled);

    bar.setWarpMode(true);
    QVERIFY(c.warp->isChecked() && bar.warpOn());
    for (QWidget* w : warpWidgets(c))
        QVERIFY(!w->isHidden());
    // The slider and the spin box hold whole numbers, so 42.6 is rounded to 43 rather than cut to
    // 42.
    bar.setWarpStrength(42.6);
    QCOMPARE(c.strength->value(), 43);
    QCOMPARE(c.strengthSpin->value(), 43);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(toggled.count(), 0);

    // Moving one control carries the other along, yet only one edit may go out. If the
    // synchronised control reported its change too, the count would be 2.
    c.strength->setValue(30);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(0).toDouble(), 30.0);
    QCOMPARE(c.strengthSpin->value(), 30);
    c.strengthSpin->setValue(75);
    QCOMPARE(edited.count(), 2);
    QCOMPARE(edited.at(1).at(0).toDouble(), 75.0);
    QCOMPARE(c.strength->value(), 75);

    bar.setWarpMode(false);
    for (QWidget* w : warpWidgets(c))
        QVERIFY(w->isHidden());
    // The user's Warp button asks the canvas; the canvas's answer shows the controls.
    c.warp->click();
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toBool(), true);
}

void TestToolOptionsTransform::endingFreeTransformClearsWarp() {
    ToolOptionsPanel bar;
    // The tool decides which page returns after the transform: for the brush it is the stabiliser
    // page.
    bar.setTool(ToolType::Brush);
    const auto& c = bar.freeTransformControls();
    bar.setTransformMode(true);
    QCOMPARE(bar.currentPage(), int(ToolOptionsPanel::FreeTransformPage));
    bar.setWarpMode(true);
    // Created after warp mode is switched on, so it records only what ending the transform does.
    // Clearing the Warp button there must not look like a request from the user.
    QSignalSpy toggled(&bar, &ToolOptionsPanel::warpModeToggled);
    bar.setTransformMode(false);
    QCOMPARE(bar.currentPage(), int(ToolOptionsPanel::StabiliserPage));
    QVERIFY(!c.warp->isChecked());
    QVERIFY(!bar.warpOn());
    for (QWidget* w : warpWidgets(c))
        QVERIFY(w->isHidden());
    QCOMPARE(toggled.count(), 0);
}

void TestToolOptionsTransform::maskViewWritesOnlyADifferentState() {
    AppSettings& settings = AppSettings::instance();
    // Relies on init() having cleared the store: the default is true, and the button starts out
    // checked to match.
    QVERIFY(settings.quickMaskTransformAsMask());
    ToolOptionsPanel bar;
    QPushButton* maskView = bar.freeTransformControls().maskView;
    QVERIFY(maskView->isCheckable() && maskView->isChecked());
    QSignalSpy preview(&bar, &ToolOptionsPanel::transformPreviewModeChanged);
    QSignalSpy announced(&settings, &AppSettings::quickMaskTransformAsMaskChanged);

    // The store changed behind the button's back: unchecking it now matches the store.
    settings.settings.setValue(QStringLiteral("quickmask/transformAsMask"), false);
    // The click turns the button to false, which the store already holds, so nothing is written or
    // announced. The preview request goes out regardless, because it follows the click and not the
    // store.
    maskView->click();
    QCOMPARE(announced.count(), 0);
    QCOMPARE(preview.count(), 1);
    QCOMPARE(preview.at(0).at(0).toBool(), false);

    // Now the button says true and the store false, so this click does write, with a single
    // announcement.
    maskView->click();
    QCOMPARE(announced.count(), 1);
    QVERIFY(settings.quickMaskTransformAsMask());
    QCOMPARE(preview.count(), 2);
    QCOMPARE(preview.at(1).at(0).toBool(), true);

    // A change made elsewhere shows on the button without a preview request.
    settings.setQuickMaskTransformAsMask(false);
    QVERIFY(!maskView->isChecked());
    QCOMPARE(preview.count(), 2);
}

void TestToolOptionsTransform::selectionFieldsOnlyFromTheUser() {
    ToolOptionsPanel bar;
    // Fields 0 and 1 are the position in whole pixels, 2 and 3 the scale in percent with one
    // decimal. The scale's minimum of 0.1 keeps it from reaching zero or going negative.
    const auto& fields = bar.selectionTransformControls().fields;
    QCOMPARE(fields[0]->suffix(), QStringLiteral(" px"));
    QCOMPARE(fields[0]->decimals(), 0);
    QCOMPARE(fields[0]->minimum(), -1000000.0);
    QCOMPARE(fields[2]->suffix(), QStringLiteral(" %"));
    QCOMPARE(fields[2]->decimals(), 1);
    QCOMPARE(fields[2]->minimum(), 0.1);
    QCOMPARE(fields[3]->maximum(), 10000.0);
    for (QDoubleSpinBox* f : fields) {
        QCOMPARE(f->width(), 78);
        QCOMPARE(f->focusPolicy(), Qt::ClickFocus);
        // With keyboard tracking off, typing 150 doesn't report 1 and 15 on the way; the value is
        // sent once the entry is finished.
        QVERIFY(!f->keyboardTracking());
    }
    QSignalSpy moved(&bar, &ToolOptionsPanel::selectionTransformPositionEdited);
    QSignalSpy scaled(&bar, &ToolOptionsPanel::selectionTransformScaleEdited);
    // The spin box rounds to its decimals, so 50.24 is stored as 50.2.
    bar.setSelectionTransformGeometry(12, -30, 50.24, 300);
    QCOMPARE(fields[0]->value(), 12.0);
    QCOMPARE(fields[1]->value(), -30.0);
    QCOMPARE(fields[2]->value(), 50.2);
    QCOMPARE(fields[3]->value(), 300.0);
    QCOMPARE(moved.count() + scaled.count(), 0);

    // An edit to one field sends the pair, with the untouched partner read from its own field: 12
    // stays and -30 becomes 44.
    fields[1]->setValue(44);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0), (QVariantList{12.0, 44.0}));
    fields[3]->setValue(150);
    QCOMPARE(scaled.count(), 1);
    // The partner is the rounded 50.2 shown in the field, not the 50.24 that was passed in.
    QCOMPARE(scaled.at(0), (QVariantList{50.2, 150.0}));
    QCOMPARE(moved.count(), 1);
}

// Supplies main() with an application object, which widgets need before they can be created. The
// moc file is included afterwards because the Q_OBJECT class is declared in a source file, not in
// a header.
QTEST_MAIN(TestToolOptionsTransform)
#include "test_tool_options_transform.moc"
