// The lasso settings panel's frame on the offscreen platform, with rows added through its own
// builders on a test tab: one report per user change, the partner controls kept in step, the
// shared texture choices, the loading guard and the wheel over a scrolling tab.
#include "ui/panels/lasso_settings_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QWheelEvent>
#include <QtTest>

using namespace vesk;

namespace {

// The label sitting in column 0 of the editor's row.
QLabel* rowLabel(QWidget* editor) {
    // The editor must already sit in a grid owned by its direct parent widget, because the layout
    // and the index found here are used unchecked.
    auto* grid = qobject_cast<QGridLayout*>(editor->parentWidget()->layout());
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(editor), &row, &column, &rowSpan, &columnSpan);
    QLayoutItem* item = grid->itemAtPosition(row, 0);
    // An empty cell gives null, and so does a column 0 that holds something other than a label,
    // such as a check box spanning its whole row.
    return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

// Finds a neighbour by grid position, since the row builders return only the editor. In a spin row
// the spin box is in column 2 and its slider in column 1; in a slider row the slider is in column
// 1 and its percent label in column 2.
QWidget* inColumn(QWidget* editor, int wantedColumn) {
    auto* grid = qobject_cast<QGridLayout*>(editor->parentWidget()->layout());
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(editor), &row, &column, &rowSpan, &columnSpan);
    QLayoutItem* item = grid->itemAtPosition(row, wantedColumn);
    return item ? item->widget() : nullptr;
}

// Appends after the "(none)" entry each combo already has, so "Canvas" lands at index 1 and
// "Paper" at index 2. The tests select by these indexes.
void addTextures(const QList<QComboBox*>& combos) {
    for (QComboBox* combo : combos) {
        // The block lasts for one pass of the loop and keeps anything the combo emits while it is
        // filled away from the panel's handlers and the spies.
        const QSignalBlocker block(combo);
        combo->addItem(QStringLiteral("Canvas"), QStringLiteral("tex-canvas"));
        combo->addItem(QStringLiteral("Paper"), QStringLiteral("tex-paper"));
    }
}

} // namespace

// Every test builds its own panel, so nothing carries over from one to the next. A new panel
// already has pages of its own, which is why the tests append a page and find it by counting from
// the end instead of by a fixed index.
class TestLassoSettingsPanel : public QObject {
    Q_OBJECT

private slots:
    void frame();
    void tabsAndRows();
    void spinRowSlider();
    void spinRowTyped();
    void percentageRow_data();
    void percentageRow();
    void textureCombosShareTheirId();
    void nothingWhileLoading();
    void wheelScrollsTheTab();
    void fanSourceFlag();
    void rowVisibility();
};

void TestLassoSettingsPanel::frame() {
    LassoSettingsPanel panel;
    QVERIFY(panel.autoFillBackground());
    QCOMPARE(panel.palette().color(QPalette::Window), QColor(Qt::black));
    QVERIFY(!panel.tabBar()->expanding());
    QVERIFY(!panel.tabBar()->drawBase());
    QCOMPARE(panel.tabBar()->styleSheet(),
             QStringLiteral("QTabBar::tab {  padding: 2px 8px;  margin: 0px;  min-width: 0px;}"));
    // The constructor's own pages are counted first and the checks are relative to them. With
    // three pages built, "One" gets index 3, "Two" index 4, and the count becomes 5.
    const int built = panel.pageStack()->count();
    panel.addPage(QStringLiteral("One"));
    panel.addPage(QStringLiteral("Two"));
    QCOMPARE(panel.pageStack()->count(), built + 2);
    QCOMPARE(panel.tabBar()->count(), built + 2);
    // Going to the last tab first makes the return to the one before it a real change of index, so
    // the page stack is seen to follow the tab bar in both directions.
    panel.tabBar()->setCurrentIndex(built + 1);
    QCOMPARE(panel.pageStack()->currentIndex(), built + 1);
    panel.tabBar()->setCurrentIndex(built);
    QCOMPARE(panel.pageStack()->currentIndex(), built);
}

void TestLassoSettingsPanel::tabsAndRows() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    // addPage() appends, so the last stack widget is the page just made. The page itself is a
    // scroll area, and the grid belongs to the widget inside it.
    auto* area = qobject_cast<QScrollArea*>(panel.pageStack()->widget(panel.pageStack()->count() - 1));
    QVERIFY(area);
    auto* grid = qobject_cast<QGridLayout*>(area->widget()->layout());
    QVERIFY(grid);
    QCOMPARE(grid->contentsMargins(), QMargins(8, 8, 8, 8));
    QCOMPARE(grid->horizontalSpacing(), 8);
    QCOMPARE(grid->verticalSpacing(), 5);
    QCOMPARE(grid->columnStretch(1), 1);

    // The builders fill the grid downwards in call order, and the positions checked below depend
    // on that order: the check box takes row 0, the choice row 1, the section rows 2 to 4, the
    // spin row 5. Moving or adding a call here shifts every later number.
    QCheckBox* check = panel.addCheckRow(QStringLiteral("Fill the shape"), QStringLiteral("check tip"));
    QComboBox* choice = panel.addChoiceRow(QStringLiteral("Fill with"),
                                           {{QStringLiteral("Colour"), 0}, {QStringLiteral("Fan"), 2}},
                                           QStringLiteral("choice tip"), false);
    panel.addSection(QStringLiteral("Surface"));
    QSpinBox* spin =
        panel.addSpinRow(QStringLiteral("Light angle"), 0, 360, QStringLiteral(" deg"), QString());
    QSlider* slider = panel.addSliderRow(QStringLiteral("Bevel"), QStringLiteral("slider tip"));
    QComboBox* texture =
        panel.addComboRow(QStringLiteral("Texture"), QStringLiteral("lassoTexturePaint"),
                          QStringLiteral("texture tip"), LassoSettingsPanel::TextureSlot::Texture);

    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(check), &row, &column, &rowSpan, &columnSpan);
    // A check box carries its own text, so it starts in column 0 and spans all three columns. The
    // choice below leaves column 0 to its label and spans the other two.
    QCOMPARE(QList<int>({row, column, columnSpan}), QList<int>({0, 0, 3}));
    QCOMPARE(check->focusPolicy(), Qt::NoFocus);
    QCOMPARE(check->toolTip(), QStringLiteral("check tip"));

    grid->getItemPosition(grid->indexOf(choice), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column, columnSpan}), QList<int>({1, 1, 2}));
    QCOMPARE(rowLabel(choice)->text(), QStringLiteral("Fill with"));
    QCOMPARE(rowLabel(choice)->toolTip(), QStringLiteral("choice tip"));
    QCOMPARE(choice->count(), 2);
    // "Fan" is at index 1 but carries the value 2, so this tells the stored data apart from the
    // position in the list.
    QCOMPARE(choice->itemData(1).toInt(), 2);
    QCOMPARE(choice->focusPolicy(), Qt::NoFocus);

    // The section: a line and a little space below the rows above it, then the caption.
    auto* line = qobject_cast<QFrame*>(grid->itemAtPosition(2, 0)->widget());
    QVERIFY(line);
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->styleSheet(), QStringLiteral("color: #444;"));
    // Row 3 is the space under the line, which puts the caption in row 4 and the next row in row
    // 5.
    auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(4, 0)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("Surface"));

    grid->getItemPosition(grid->indexOf(spin), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({5, 2}));
    auto* spinSlider = qobject_cast<QSlider*>(inColumn(spin, 1));
    QVERIFY(spinSlider);
    QCOMPARE(spinSlider->maximum(), 360);
    QCOMPARE(spin->maximum(), 360);
    QCOMPARE(spin->suffix(), QStringLiteral(" deg"));
    QCOMPARE(spin->minimumWidth(), 72);
    // A click lets the painter type into the spin box, while the slider beside it never takes the
    // keyboard focus.
    QCOMPARE(spin->focusPolicy(), Qt::ClickFocus);
    QCOMPARE(spinSlider->focusPolicy(), Qt::NoFocus);
    // With keyboard tracking off, a half-typed number raises no valueChanged. spinRowTyped()
    // depends on this for its single report.
    QVERIFY(!spin->keyboardTracking());
    QVERIFY(rowLabel(spin)->toolTip().isEmpty());

    auto* value = qobject_cast<QLabel*>(inColumn(slider, 2));
    QVERIFY(value);
    // The slider has not moved yet, so no signal can have written this text; the builder itself
    // has to set it.
    QCOMPARE(value->text(), QStringLiteral("0%"));
    QCOMPARE(value->minimumWidth(), 34);
    QCOMPARE(value->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(slider->maximum(), 100);

    QCOMPARE(texture->objectName(), QStringLiteral("lassoTexturePaint"));
    QCOMPARE(texture->iconSize(), QSize(20, 20));
    QCOMPARE(texture->count(), 1);
    QCOMPARE(texture->itemText(0), QStringLiteral("(none)"));
    // An empty id stands for no texture, and the tests read it back from textureId() whenever
    // "(none)" is chosen.
    QCOMPARE(texture->itemData(0).toString(), QString());
    QCOMPARE(panel.allTextureCombos().last(), texture);

    // A new tab takes the rows that follow, from its first row; a section there has no line above it.
    panel.addPage(QStringLiteral("Second"));
    panel.addSection(QStringLiteral("Top"));
    QCheckBox* later = panel.addCheckRow(QStringLiteral("Later"), QString());
    auto* secondGrid = qobject_cast<QGridLayout*>(
        qobject_cast<QScrollArea*>(panel.pageStack()->widget(panel.pageStack()->count() - 1))
            ->widget()
            ->layout());
    auto* top = qobject_cast<QLabel*>(secondGrid->itemAtPosition(0, 0)->widget());
    QVERIFY(top);
    QCOMPARE(top->text(), QStringLiteral("Top"));
    // The caption is item 0 and the check box item 1. A separator line or a space above the
    // caption would raise this index.
    QCOMPARE(secondGrid->indexOf(later), 1);
    // indexOf() gives -1 for a widget the layout does not hold, so the row went to the new page
    // alone.
    QCOMPARE(grid->indexOf(later), -1);
}

void TestLassoSettingsPanel::spinRowSlider() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QSpinBox* spin = panel.addSpinRow(QStringLiteral("Band"), 1, 400, QStringLiteral(" px"), QString());
    auto* slider = qobject_cast<QSlider*>(inColumn(spin, 1));
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    // This spy shows how the partner was updated. If the spin box emitted its own valueChanged
    // when the slider moves it, the same edit could be reported a second time.
    QSignalSpy spinChanged(spin, &QSpinBox::valueChanged);
    slider->setValue(120);
    QCOMPARE(spin->value(), 120);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.at(0).at(1).toBool(), false);
    QCOMPARE(spinChanged.count(), 0); // the partner took it silently
    // A slider moving to the value the spin box already shows reports nothing.
    {
        // Blocking the spin box splits the pair for a moment: it shows 200 while the slider is
        // still at 120. The slider's next move is then a real change of its own that brings
        // nothing new to the row.
        const QSignalBlocker block(spin);
        spin->setValue(200);
    }
    slider->setValue(200);
    QCOMPARE(edited.count(), 1);
}

void TestLassoSettingsPanel::spinRowTyped() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QSpinBox* spin = panel.addSpinRow(QStringLiteral("Band"), 1, 400, QStringLiteral(" px"), QString());
    auto* slider = qobject_cast<QSlider*>(inColumn(spin, 1));
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    QSignalSpy sliderChanged(slider, &QSlider::valueChanged);
    // Select everything first, so that the typed digits replace the starting 1 instead of being
    // added to it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("37"));
    // The digits are in the edit field but not committed, so the slider still has its minimum of 1
    // and nothing has been reported.
    QCOMPARE(slider->value(), 1);
    QCOMPARE(edited.count(), 0);
    // Return commits the text as one change from 1 to 37. The intermediate 3 never reaches the
    // slider or the panel.
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(spin->value(), 37);
    QCOMPARE(slider->value(), 37);
    QCOMPARE(edited.count(), 1);
    QCOMPARE(sliderChanged.count(), 0);
}

// Both ends of the slider's range and one value between them, each with the exact text its label
// must show.
void TestLassoSettingsPanel::percentageRow_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << QStringLiteral("0%");
    QTest::newRow("37") << 37 << QStringLiteral("37%");
    QTest::newRow("100") << 100 << QStringLiteral("100%");
}

void TestLassoSettingsPanel::percentageRow() {
    QFETCH(int, value);
    QFETCH(QString, text);
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QSlider* slider = panel.addSliderRow(QStringLiteral("Opacity"), QString());
    auto* label = qobject_cast<QLabel*>(inColumn(slider, 2));
    // Start away from the value, so that every row moves the slider.
    slider->setValue(value == 50 ? 60 : 50);
    // The spy comes after the first move so that only the second is counted. For the row "0" the
    // slider goes from 50 to 0; without that first move it would already be at 0 and emit nothing.
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    slider->setValue(value);
    QCOMPARE(label->text(), text);
    QCOMPARE(edited.count(), 1);
}

void TestLassoSettingsPanel::textureCombosShareTheirId() {
    using Slot = LassoSettingsPanel::TextureSlot;
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QComboBox* paint = panel.addComboRow(QStringLiteral("Texture"), QStringLiteral("lassoTexturePaint"),
                                         QString(), Slot::Texture);
    QComboBox* mask = panel.addComboRow(QStringLiteral("Mask texture"), QStringLiteral("lassoTextureMask"),
                                        QString(), Slot::Mask);
    QComboBox* fan = panel.addComboRow(QStringLiteral("Texture"), QStringLiteral("lassoTextureFan"),
                                       QString(), Slot::Texture);
    // The rows buildUi made come first in the shared lists.
    QCOMPARE(panel.textureCombos(Slot::Texture).mid(panel.textureCombos(Slot::Texture).size() - 2),
             QList<QComboBox*>({paint, fan}));
    // Mask combos are kept in a list of their own, so a choice in one slot never reaches the
    // combos of the other.
    QCOMPARE(panel.textureCombos(Slot::Mask).last(), mask);
    addTextures(panel.allTextureCombos());
    fan->removeItem(2); // the fan's list lacks "Paper"

    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    QSignalSpy fanChanged(fan, &QComboBox::currentIndexChanged);
    // The partner is matched by id, not by index. Choosing "Canvas" here stores tex-canvas and
    // moves the fan's combo to it silently, while the mask combo stays on "(none)".
    paint->setCurrentIndex(1);
    QCOMPARE(panel.textureId(Slot::Texture), QStringLiteral("tex-canvas"));
    QCOMPARE(fan->currentIndex(), 1);
    QCOMPARE(mask->currentIndex(), 0);
    QCOMPARE(panel.textureId(Slot::Mask), QString());
    QCOMPARE(edited.count(), 1);
    QCOMPARE(fanChanged.count(), 0);

    // An id the other combo does not hold puts it on its first entry.
    paint->setCurrentIndex(2);
    QCOMPARE(panel.textureId(Slot::Texture), QStringLiteral("tex-paper"));
    // The fallback is for display only. The fan's combo shows "(none)" while the stored id remains
    // tex-paper, which holds because the partner is moved without a signal that would write the
    // empty id back.
    QCOMPARE(fan->currentIndex(), 0);
    QCOMPARE(edited.count(), 2);

    // The same link in the other direction. The fan's two moves bring the reports from 2 to 4, and
    // choosing "(none)" there clears the shared id for the paint combo too.
    fan->setCurrentIndex(1);
    QCOMPARE(paint->currentIndex(), 1);
    fan->setCurrentIndex(0);
    QCOMPARE(panel.textureId(Slot::Texture), QString());
    QCOMPARE(paint->currentIndex(), 0);
    QCOMPARE(edited.count(), 4);

    mask->setCurrentIndex(2);
    QCOMPARE(panel.textureId(Slot::Mask), QStringLiteral("tex-paper"));
    QCOMPARE(panel.textureId(Slot::Texture), QString());
    QCOMPARE(paint->currentIndex(), 0);
}

void TestLassoSettingsPanel::nothingWhileLoading() {
    using Slot = LassoSettingsPanel::TextureSlot;
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QCheckBox* check = panel.addCheckRow(QStringLiteral("Stroke the outline"), QString());
    QComboBox* choice =
        panel.addChoiceRow(QStringLiteral("Source"),
                           {{QStringLiteral("Noise"), 0}, {QStringLiteral("Slice"), 1}}, QString(), true);
    QSpinBox* spin = panel.addSpinRow(QStringLiteral("Band"), 1, 400, QString(), QString());
    QSlider* slider = panel.addSliderRow(QStringLiteral("Opacity"), QString());
    QComboBox* texture =
        panel.addComboRow(QStringLiteral("Texture"), QStringLiteral("t"), QString(), Slot::Texture);
    QComboBox* other =
        panel.addComboRow(QStringLiteral("Texture"), QStringLiteral("u"), QString(), Slot::Texture);
    addTextures(panel.allTextureCombos());

    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    // From here to setLoading(false) the widgets do take their new values and emit their signals;
    // it is the panel that holds back its report.
    panel.setLoading(true);
    check->setChecked(true);
    choice->setCurrentIndex(1);
    spin->setValue(55);
    qobject_cast<QSlider*>(inColumn(spin, 1))->setValue(80);
    slider->setValue(40);
    texture->setCurrentIndex(2);
    // Even a direct request to report is dropped while loading, so the guard sits in the reporting
    // itself and not just in the rows' handlers.
    panel.emitEdited(false);
    QCOMPARE(edited.count(), 0);
    // The texture combos ignore the change altogether: no id stored, no partner moved.
    QCOMPARE(panel.textureId(Slot::Texture), QString());
    QCOMPARE(other->currentIndex(), 0);

    panel.setLoading(false);
    slider->setValue(41);
    // Exactly one report, for the step from 40 to 41: the changes made while loading are not saved
    // up and sent afterwards.
    QCOMPARE(edited.count(), 1);
}

// The wheel over a slider scrolls the tab; the slider keeps its value.
void TestLassoSettingsPanel::wheelScrollsTheTab() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QList<QSlider*> sliders;
    // Forty rows are far taller than the 200 pixel panel, so the page has something to scroll.
    for (int i = 0; i < 40; ++i)
        sliders << panel.addSliderRow(QStringLiteral("Row %1").arg(i), QString());
    panel.resize(300, 200);
    // The test page must be the current one before the panel is shown, because a stacked widget
    // displays and lays out just its current page.
    panel.tabBar()->setCurrentIndex(panel.tabBar()->count() - 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    auto* area = qobject_cast<QScrollArea*>(panel.pageStack()->currentWidget());
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    QSlider* slider = sliders[1];
    // From the middle of the range a wheel step in either direction would change the value, so an
    // unchanged 50 really means the slider ignored it. It is set before the spy to stay out of the
    // count.
    slider->setValue(50);
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    const QPointF pos(slider->width() / 2.0, slider->height() / 2.0);
    // An angle delta of -120 is one notch of an ordinary wheel towards the user, which moves the
    // page down and raises the scroll bar's value.
    QWheelEvent wheel(pos, slider->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    QCOMPARE(slider->value(), 50);
    QCOMPARE(edited.count(), 0);
    QVERIFY(area->verticalScrollBar()->value() > 0);
}

void TestLassoSettingsPanel::fanSourceFlag() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    const QList<ComboChoice> entries{{QStringLiteral("Noise"), 0}, {QStringLiteral("Slice"), 1}};
    // The two choice rows have the same entries and differ in the last argument alone, so the
    // differing flag in their reports can come from nothing else.
    QComboBox* plain = panel.addChoiceRow(QStringLiteral("Fill with"), entries, QString(), false);
    QComboBox* source = panel.addChoiceRow(QStringLiteral("Source"), entries, QString(), true);
    QCheckBox* check = panel.addCheckRow(QStringLiteral("Rays instead of bands"), QString());
    QSlider* slider = panel.addSliderRow(QStringLiteral("Density"), QString());
    QSignalSpy edited(&panel, &LassoSettingsPanel::settingsEdited);
    plain->setCurrentIndex(1);
    source->setCurrentIndex(1);
    check->setChecked(true);
    slider->setValue(3);
    // Each edit gives one report, so the spy's entries stand in the order of the four edits above
    // and can be checked by index.
    QCOMPARE(edited.count(), 4);
    QCOMPARE(edited.at(0).at(1).toBool(), false);
    QCOMPARE(edited.at(1).at(1).toBool(), true);
    QCOMPARE(edited.at(2).at(1).toBool(), false);
    QCOMPARE(edited.at(3).at(1).toBool(), false);
}

void TestLassoSettingsPanel::rowVisibility() {
    LassoSettingsPanel panel;
    panel.addPage(QStringLiteral("Test"));
    QSpinBox* spin = panel.addSpinRow(QStringLiteral("Band"), 1, 400, QString(), QString());
    QSlider* slider = panel.addSliderRow(QStringLiteral("Opacity"), QString());
    panel.resize(300, 300);
    panel.tabBar()->setCurrentIndex(panel.tabBar()->count() - 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Collects every widget of both rows up front. isHidden() is used on them because it tells
    // whether a widget was itself hidden, whatever its parents are doing.
    const QList<QWidget*> spinRow{spin, rowLabel(spin), inColumn(spin, 1)};
    const QList<QWidget*> sliderRow{slider, rowLabel(slider), inColumn(slider, 2)};
    panel.setRowVisible(spin, false);
    for (QWidget* w : spinRow)
        QVERIFY(w->isHidden());
    for (QWidget* w : sliderRow)
        QVERIFY(!w->isHidden());
    panel.setRowVisible(spin, true);
    for (QWidget* w : spinRow)
        QVERIFY(!w->isHidden());
    // Only a row's editor names the row.
    panel.setRowVisible(rowLabel(slider), false);
    for (QWidget* w : sliderRow)
        QVERIFY(!w->isHidden());
}

// QTEST_MAIN supplies the QApplication that widgets need. The moc include after it is required
// because the class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(TestLassoSettingsPanel)
#include "test_lasso_settings_panel.moc"
