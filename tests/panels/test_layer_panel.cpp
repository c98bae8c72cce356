// The layer panel on the offscreen platform, its rows filled from a real layer stack: the
// moves of the opacity slider and of "Merge" and "Adj" at the narrow widths, the drop of a
// multi-row drag, the blend-mode popup's preview signals, the "Adj" menu, the selection
// handlers and the Alt clip hover over the rows.
#include "panels/layer_panel_fixture.h"
#include "support/test_settings.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

using namespace vesk;
using test::PanelFixture;

// Runs its cases on a panel from a fresh PanelFixture: they write to the child widgets or emit the
// list's signals by hand, then read signal spies, layouts and row widgets to see what the panel
// made of it. The functions ending in _data fill the tables that their namesakes fetch row by row.
// List rows count from the top while layer numbers count from the bottom of the stack, so the
// expected values convert between the two. The settings store and the application's override
// cursor outlive a single case, so the hover test has to end with no cursor left.
class TestLayerPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void resizeCrossings_data();
    void resizeCrossings();
    void multiDrop_data();
    void multiDrop();
    void blendPopupEscapeEndsThePreviewOnce();
    void blendPopupChoiceEndsWithoutPreviewEnd();
    void valuesWrittenWhileUpdatingEmitNothing();
    void adjustmentMenu_data();
    void adjustmentMenu();
    void currentRowAndShiftRange();
    void selectionLookAndSelectedLayers();
    void lockedPanel();
    void recordsShorterThanTheList();
    void altClipHover_data();
    void altClipHover();

private:
    // Held as a member so that one store outlives the panels of all test functions; Qt Test calls
    // initTestCase() before the first of them.
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestLayerPanel::initTestCase() {
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

// The slider is up from 250 on and the buttons from 210 on, in both directions, so a single pixel
// flips a row. {249, 210, 209} passes the two limits one after the other, {200} passes both in one
// resize, and the last three rows check the way back from a narrow width.
void TestLayerPanel::resizeCrossings_data() {
    QTest::addColumn<QList<int>>("widths"); // applied in turn, from the fixture's 300
    QTest::addColumn<bool>("opacityBelow"); // the slider and its value in the spare row
    QTest::addColumn<bool>("buttonsBelow"); // "Merge" and "Adj" in the spare button row
    QTest::newRow("300") << QList<int>{300} << false << false;
    QTest::newRow("250 keeps the slider up") << QList<int>{250} << false << false;
    QTest::newRow("249 moves the slider down") << QList<int>{250, 249} << true << false;
    QTest::newRow("210 keeps the buttons") << QList<int>{249, 210} << true << false;
    QTest::newRow("209 moves the buttons down") << QList<int>{249, 210, 209} << true << true;
    QTest::newRow("300 to 200 at once moves both") << QList<int>{200} << true << true;
    QTest::newRow("200 back to 300 moves both back") << QList<int>{200, 300} << false << false;
    QTest::newRow("209 to 210 brings the buttons back") << QList<int>{209, 210} << true << false;
    QTest::newRow("249 to 250 brings the slider back") << QList<int>{249, 250} << false << false;
}

void TestLayerPanel::resizeCrossings() {
    QFETCH(QList<int>, widths);
    QFETCH(bool, opacityBelow);
    QFETCH(bool, buttonsBelow);
    PanelFixture f;
    LayerPanel* p = f.panel;
    for (int w : widths)
        p->resize(w, 500);
    // A minimum width would clamp resize(), and the checks below would then look at another width
    // than the table's.
    QCOMPARE(p->width(), widths.last());
    QHBoxLayout* spareOpacity = qobject_cast<QHBoxLayout*>(p->spareOpacityRow()->layout());
    QHBoxLayout* spareButtons = qobject_cast<QHBoxLayout*>(p->spareButtonRow()->layout());
    QVERIFY(spareOpacity && spareButtons);

    // Home is the layout that must hold the widgets, away the one that must have let go of them.
    // At 249 home is the spare row, and the top row has to answer -1.
    QHBoxLayout* opacityHome = opacityBelow ? spareOpacity : p->topRowLayout();
    QHBoxLayout* opacityAway = opacityBelow ? p->topRowLayout() : spareOpacity;
    QCOMPARE(opacityHome->indexOf(p->opacitySlider()) + 1, opacityHome->indexOf(p->opacityLabel()));
    // Needed beside the comparison above: with the slider missing (-1) and the label first (0), -1
    // + 1 would still equal 0.
    QVERIFY(opacityHome->indexOf(p->opacitySlider()) >= 0);
    QCOMPARE(opacityAway->indexOf(p->opacitySlider()), -1);
    QCOMPARE(opacityAway->indexOf(p->opacityLabel()), -1);
    QCOMPARE(p->topRowLayout()->indexOf(p->blendCombo()), 0);
    // A stretch factor belongs to the layout's slot and not to the widget, so it has to be set
    // again on each move for the slider to keep taking the free width.
    QCOMPARE(opacityHome->stretch(opacityHome->indexOf(p->opacitySlider())), 1);
    QCOMPARE(opacityHome->stretch(opacityHome->indexOf(p->opacityLabel())), 0);

    QHBoxLayout* buttonsHome = buttonsBelow ? spareButtons : p->buttonRowLayout();
    QHBoxLayout* buttonsAway = buttonsBelow ? p->buttonRowLayout() : spareButtons;
    const int merge = buttonsHome->indexOf(p->mergeButton());
    QVERIFY(merge >= 0);
    QCOMPARE(buttonsHome->indexOf(p->adjustmentButton()), merge + 1);
    QCOMPARE(buttonsAway->indexOf(p->mergeButton()), -1);
    QCOMPARE(buttonsAway->indexOf(p->adjustmentButton()), -1);
    // Back in the normal row the pair has to stand right after the duplicate button, not just
    // anywhere in the row.
    if (!buttonsBelow)
        QCOMPARE(merge, p->buttonRowLayout()->indexOf(p->duplicateButton()) + 1);

    // isVisible() is true only while every ancestor is shown, so the loop below also finds a
    // widget that sits in the right layout but under a hidden parent.
    QCOMPARE(p->spareOpacityRow()->isVisible(), opacityBelow);
    QCOMPARE(p->spareButtonRow()->isVisible(), buttonsBelow);
    for (QWidget* w : std::initializer_list<QWidget*>{p->opacitySlider(), p->opacityLabel(), p->mergeButton(),
                                                      p->adjustmentButton()})
        QVERIFY2(w->isVisible(), qPrintable(w->metaObject()->className()));
}

// The blocks go above belowLayer, -1 being the very bottom. Without Alt, a drop row that is
// dragged itself or lies in a dragged group gives way to the next row down, since a block can't be
// placed relative to itself. With Alt the originals stay where they are, so the drop row counts as
// it is.
void TestLayerPanel::multiDrop_data() {
    QTest::addColumn<QList<int>>("selectedRows");
    QTest::addColumn<int>("dropRow");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<QString>("guard"); // "", "locked" or "updating"
    QTest::addColumn<bool>("emits");
    QTest::addColumn<QList<int>>("blockTops");
    QTest::addColumn<int>("belowLayer");
    // Rows: 0 Top (6), 1 Group 1 (5, block 2..5), 2 Inner B (4), 3 Inner A (3), 4 Layer 2 (1),
    // 5 Layer 1 (0).
    QTest::newRow("onto an outside row") << QList<int>{4} << 0 << false << "" << true << QList<int>{1} << 6;
    // Row 2 is layer 4 and row 3 is layer 3, both inside block 2..5, so the target slides on to
    // row 4, which is layer 1.
    QTest::newRow("inside the dragged group")
        << QList<int>{1} << 2 << false << "" << true << QList<int>{5} << 1;
    // Row 3 lies in the group's block and row 4 is dragged too, which leaves row 5, layer 0. The
    // group is reported by its top layer, 5, alone.
    QTest::newRow("inside, the next row dragged too")
        << QList<int>{1, 4} << 3 << false << "" << true << QList<int>{5, 1} << 0;
    QTest::newRow("onto a dragged layer")
        << QList<int>{0, 4} << 4 << false << "" << true << QList<int>{6, 1} << 0;
    QTest::newRow("below the last row") << QList<int>{0} << 6 << false << "" << true << QList<int>{6} << -1;
    // Both rows from the drop on are dragged and no row follows them, so the search runs off the
    // list and gives -1.
    QTest::newRow("past the rows once skipped")
        << QList<int>{4, 5} << 4 << false << "" << true << QList<int>{1, 0} << -1;
    // Where nothing is emitted the last two columns are fillers: multiDrop() returns before
    // comparing them.
    QTest::newRow("no selected row") << QList<int>{} << 2 << false << "" << false << QList<int>{} << 0;
    QTest::newRow("Alt onto a selected row")
        << QList<int>{0, 4} << 4 << true << "" << true << QList<int>{6, 1} << 1;
    // The same drop as above without Alt slides to layer 1; here the target stays row 2, layer 4.
    QTest::newRow("Alt inside the group, no skipping")
        << QList<int>{1} << 2 << true << "" << true << QList<int>{5} << 4;
    QTest::newRow("Alt below the last row")
        << QList<int>{1} << 6 << true << "" << true << QList<int>{5} << -1;
    QTest::newRow("Alt with no selected row")
        << QList<int>{} << 2 << true << "" << false << QList<int>{} << 0;
    QTest::newRow("locked") << QList<int>{4} << 0 << false << "locked" << false << QList<int>{} << 0;
    QTest::newRow("Alt, locked") << QList<int>{4} << 0 << true << "locked" << false << QList<int>{} << 0;
    QTest::newRow("updating") << QList<int>{4} << 0 << false << "updating" << false << QList<int>{} << 0;
    QTest::newRow("Alt, updating") << QList<int>{4} << 0 << true << "updating" << false << QList<int>{} << 0;
}

void TestLayerPanel::multiDrop() {
    QFETCH(QList<int>, selectedRows);
    QFETCH(int, dropRow);
    QFETCH(bool, alt);
    QFETCH(QString, guard);
    QFETCH(bool, emits);
    QFETCH(QList<int>, blockTops);
    QFETCH(int, belowLayer);
    PanelFixture f;
    // The selection has to come before the guards: an updating panel ignores selection changes,
    // and the case would then be silent for want of blocks and not because of the guard.
    f.select(selectedRows);
    f.panel->setLocked(guard == "locked");
    f.panel->setUpdating(guard == "updating");
    QSignalSpy reorder(f.panel, &LayerPanel::layerMultiReorderRequested);
    QSignalSpy duplicate(f.panel, &LayerPanel::layerMultiDuplicateRequested);
    if (alt)
        emit f.panel->list()->multiDropDuplicateRequested(dropRow);
    else
        emit f.panel->list()->multiDropRequested(dropRow);
    // The signal that is due. The other one must stay silent, so that an Alt drop doesn't also
    // move the originals.
    QSignalSpy& fired = alt ? duplicate : reorder;
    QCOMPARE((alt ? reorder : duplicate).count(), 0);
    QCOMPARE(fired.count(), emits ? 1 : 0);
    if (!emits)
        return;
    QCOMPARE(fired.at(0).at(0).value<QList<int>>(), blockTops);
    QCOMPARE(fired.at(0).at(1).toInt(), belowLayer);
}

namespace {

// Gives the first row holding the mode, or -1. Rows without data must be passed over before
// toInt(), because an invalid QVariant converts to 0 and would pass for a mode whose value is 0.
int comboRowOf(const QComboBox* combo, BlendMode mode) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).isValid() && combo->itemData(i).toInt() == int(mode))
            return i;
    return -1;
}

} // namespace

void TestLayerPanel::blendPopupEscapeEndsThePreviewOnce() {
    PanelFixture f;
    QComboBox* combo = f.panel->blendCombo();
    QSignalSpy preview(f.panel, &LayerPanel::layerBlendModePreview);
    QSignalSpy end(f.panel, &LayerPanel::layerBlendModePreviewEnd);
    QSignalSpy changed(f.panel, &LayerPanel::layerBlendModeChanged);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    // The opening highlights the current mode; what the user highlights comes after.
    preview.clear();
    const QList<BlendMode> hovered{BlendMode::Multiply, BlendMode::Screen, BlendMode::Overlay};
    for (BlendMode m : hovered) {
        const int row = comboRowOf(combo, m);
        QVERIFY(row >= 0);
        // Moves the popup's highlight without choosing anything, which is why the change signal is
        // still expected at 0 after Escape.
        view->setCurrentIndex(combo->model()->index(row, 0));
    }
    QCOMPARE(preview.count(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(preview.at(i).at(0).value<BlendMode>(), hovered[i]);
    QTest::keyClick(view, Qt::Key_Escape);
    QTRY_VERIFY(!view->isVisible());
    QTRY_COMPARE(end.count(), 1);
    // Leaves the event loop time to deliver a second end signal, should the closing be reported
    // twice.
    QTest::qWait(50);
    QCOMPARE(end.count(), 1);
    QCOMPARE(changed.count(), 0);
}

// The two ways out of the popup differ: a choice emits the change and no preview end, while Escape
// emits the end and no change.
void TestLayerPanel::blendPopupChoiceEndsWithoutPreviewEnd() {
    PanelFixture f;
    QComboBox* combo = f.panel->blendCombo();
    QSignalSpy end(f.panel, &LayerPanel::layerBlendModePreviewEnd);
    QSignalSpy changed(f.panel, &LayerPanel::layerBlendModeChanged);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(combo->model()->index(comboRowOf(combo, BlendMode::Screen), 0));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<BlendMode>(), BlendMode::Screen);
    // An end signal could still follow the change, so the zero is checked after the event loop has
    // run for a while.
    QTest::qWait(50);
    QCOMPARE(end.count(), 0);
    // Opened again and closed without a choice: the index stayed what it was at the opening.
    combo->showPopup();
    QTRY_VERIFY(view->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    // The spies are not cleared between the openings: this 1 comes from the second, and the change
    // count is still the 1 of the first.
    QTRY_COMPARE(end.count(), 1);
    QCOMPARE(changed.count(), 1);
}

// The labels must follow the widgets in both states, but the outgoing signals must stop while the
// flag is set, or values loaded into the panel would be sent back as edits.
void TestLayerPanel::valuesWrittenWhileUpdatingEmitNothing() {
    PanelFixture f;
    LayerPanel* p = f.panel;
    QSignalSpy opacity(p, &LayerPanel::layerOpacityChanged);
    QSignalSpy mix(p, &LayerPanel::layerPerceptualMixChanged);
    QSignalSpy blend(p, &LayerPanel::layerBlendModeChanged);
    QSignalSpy begin(p, &LayerPanel::layerOpacityChangeBegin);
    QSignalSpy endDrag(p, &LayerPanel::layerOpacityChangeEnd);
    QSignalSpy active(p, &LayerPanel::activeLayerChanged);
    p->setUpdating(true);
    p->opacitySlider()->setValue(40);
    p->hueBlendSlider()->setValue(25);
    p->blendCombo()->setCurrentIndex(comboRowOf(p->blendCombo(), BlendMode::Multiply));
    // setValue() doesn't press the slider, so the start and end of a drag are emitted by hand.
    emit p->opacitySlider()->sliderPressed();
    emit p->opacitySlider()->sliderReleased();
    p->list()->setCurrentRow(2);
    QCOMPARE(p->opacityLabel()->text(), QStringLiteral("40%"));
    QCOMPARE(p->hueBlendLabel()->text(), QStringLiteral("25%"));
    for (QSignalSpy* s : {&opacity, &mix, &blend, &begin, &endDrag, &active})
        QCOMPARE(s->count(), 0);
    p->setUpdating(false);
    // Each new value differs from the one written above (60 after 40, 100 after 25, Screen after
    // Multiply), because Qt's widgets report no change for an equal value.
    p->opacitySlider()->setValue(60);
    p->hueBlendSlider()->setValue(100);
    p->blendCombo()->setCurrentIndex(comboRowOf(p->blendCombo(), BlendMode::Screen));
    // This slider announces its drag through the layerOpacityChangeBegin and layerOpacityChangeEnd
    // signals as well.
    emit p->hueBlendSlider()->sliderPressed();
    emit p->hueBlendSlider()->sliderReleased();
    QCOMPARE(p->opacityLabel()->text(), QStringLiteral("60%"));
    // The spy has been counting since before the flag was set, so 1 also shows that the suppressed
    // 40 was not sent late. The signal carries a fraction: 60 percent becomes 0.6.
    QCOMPARE(opacity.count(), 1);
    QCOMPARE(opacity.at(0).at(0).toFloat(), 0.6f);
    QCOMPARE(mix.count(), 1);
    QCOMPARE(mix.at(0).at(0).toFloat(), 1.0f);
    QCOMPARE(blend.count(), 1);
    QCOMPARE(blend.at(0).at(0).value<BlendMode>(), BlendMode::Screen);
    QCOMPARE(begin.count(), 1);
    QCOMPARE(endDrag.count(), 1);
}

void TestLayerPanel::adjustmentMenu_data() {
    QTest::addColumn<int>("position"); // among the menu's actions, separator counted
    QTest::addColumn<QString>("text");
    // Tells which enum the number in "value" comes from: FillKind when true, AdjustmentType
    // otherwise.
    QTest::addColumn<bool>("fill"); // newFillLayerRequested rather than newAdjustmentRequested
    QTest::addColumn<int>("value");
    const QList<std::pair<const char*, AdjustmentType>> adjustments{
        {"Levels", AdjustmentType::Levels},
        {"Curves", AdjustmentType::Curves},
        {"Brightness/Contrast", AdjustmentType::BrightnessContrast},
        {"Hue/Saturation", AdjustmentType::HueSaturation},
        {"Vibrance", AdjustmentType::Vibrance},
        {"Colour Balance", AdjustmentType::ColourBalance},
        {"Old Selective Colour", AdjustmentType::OldSelectiveColour},
        {"Selective Colour+", AdjustmentType::SelectiveColourPlus},
        {"Threshold", AdjustmentType::Threshold},
        {"Posterise", AdjustmentType::Posterise},
        {"Invert", AdjustmentType::Invert},
        {"Colour Lookup", AdjustmentType::ColourLookup},
        {"Gradient Map", AdjustmentType::GradientMap},
    };
    // Counts along with the menu: the 13 adjustments take 0 to 12, the separator 13, the two fills
    // 14 and 15, which makes the 16 actions adjustmentMenu() expects.
    int position = 0;
    for (const auto& [text, type] : adjustments) {
        QTest::newRow(text) << position << QString::fromUtf8(text) << false << int(type);
        ++position;
    }
    ++position; // the separator
    QTest::newRow("Solid Colour...") << position << "Solid Colour..." << true << int(FillKind::Solid);
    QTest::newRow("Gradient...") << position + 1 << "Gradient..." << true << int(FillKind::Gradient);
}

void TestLayerPanel::adjustmentMenu() {
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(bool, fill);
    QFETCH(int, value);
    PanelFixture f;
    QMenu* menu = f.panel->adjustmentButton()->menu();
    QVERIFY(menu);
    const QList<QAction*> actions = menu->actions();
    // Checked before the indexing below, so that a shorter menu fails here and is not read past
    // its end.
    QCOMPARE(actions.size(), 16);
    QVERIFY(actions[13]->isSeparator());
    QAction* entry = actions[position];
    QCOMPARE(entry->text(), text);
    QSignalSpy adjustment(f.panel, &LayerPanel::newAdjustmentRequested);
    QSignalSpy fillLayer(f.panel, &LayerPanel::newFillLayerRequested);
    entry->trigger();
    QSignalSpy& fired = fill ? fillLayer : adjustment;
    QCOMPARE((fill ? adjustment : fillLayer).count(), 0);
    QCOMPARE(fired.count(), 1);
    QCOMPARE(fired.at(0).at(0).toInt(), value);
}

void TestLayerPanel::currentRowAndShiftRange() {
    PanelFixture f;
    QListWidget* list = f.list();
    QSignalSpy active(f.panel, &LayerPanel::activeLayerChanged);
    list->setCurrentRow(3);
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.at(0).at(0).toInt(), 3); // Inner A
    // A range from the current row to the Shift-clicked one, current row left alone.
    emit f.panel->list()->shiftRangeRequested(1);
    // Gathered by row number, so the result is ascending although the range runs upwards, from
    // current row 3 to row 1.
    QList<int> selected;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected())
            selected << r;
    QCOMPARE(selected, QList<int>({1, 2, 3}));
    // The current row is the range's anchor: it has to stay at 3 for a further Shift click to
    // measure from it, and the active layer is not announced again.
    QCOMPARE(list->currentRow(), 3);
    QCOMPARE(active.count(), 1);
    // With no current row only the requested row.
    list->setCurrentRow(-1);
    emit f.panel->list()->shiftRangeRequested(4);
    selected.clear();
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected())
            selected << r;
    QCOMPARE(selected, QList<int>({4}));
}

void TestLayerPanel::selectionLookAndSelectedLayers() {
    PanelFixture f;
    // Rows of layers 6, 4 and 1, selected in no particular order.
    f.select({4, 0, 2});
    // The numbers come back ascending, whereas selectedLayers() below goes down the list: 6, 4, 1.
    // Neither follows the order of selecting.
    QCOMPARE(f.panel->selectedLayerIndices(), std::vector<int>({1, 4, 6}));
    for (int r = 0; r < f.list()->count(); ++r)
        QCOMPARE(f.panel->rowWidget(r)->selectedLook(), r == 0 || r == 2 || r == 4);
    std::vector<const Layer*> expected{f.stack->layerAt(6).get(), f.stack->layerAt(4).get(),
                                       f.stack->layerAt(1).get()};
    QCOMPARE(f.panel->selectedLayers(), expected);
    // Nothing follows while the panel is being written.
    f.panel->setUpdating(true);
    // The list is given another selection, but the panel keeps the layers and the row looks it
    // had.
    f.select({5});
    QCOMPARE(f.panel->selectedLayers(), expected);
    QVERIFY(f.panel->rowWidget(0)->selectedLook());
    f.panel->setUpdating(false);
    // Selected again now that the flag is off; row 5 gives layer 0.
    f.select({5});
    QCOMPARE(f.panel->selectedLayers(), std::vector<const Layer*>{f.stack->layerAt(0).get()});
    QVERIFY(!f.panel->rowWidget(0)->selectedLook());
}

void TestLayerPanel::lockedPanel() {
    PanelFixture f;
    f.panel->setLocked(true);
    // The list type is spelled out because the getters return different pointer types, from which
    // no common one can be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{f.panel->blendCombo(), f.panel->addButton(),
                                                      f.panel->removeButton(), f.panel->duplicateButton(),
                                                      f.panel->mergeButton(), f.panel->adjustmentButton()})
        QVERIFY(!w->isEnabled());
    QVERIFY(!f.panel->list()->dragEnable());
    // Row 2 is a valid row, so the null comes from the lock alone, and callers have to expect it.
    QVERIFY(!f.panel->buildLayerMenu(f.rowCentre(2)));
    f.panel->setLocked(false);
    QVERIFY(f.panel->list()->dragEnable());
    QVERIFY(f.panel->addButton()->isEnabled());
    // The built menu belongs to the caller, which deletes it here unopened.
    delete f.panel->buildLayerMenu(f.rowCentre(2));
}

void TestLayerPanel::recordsShorterThanTheList() {
    PanelFixture f;
    // Fewer records than list rows: lookups past the records find nothing and crash nothing.
    std::vector<LayerRowInfo> records = test::rowRecordsOf(*f.stack);
    // The callback makes a row's widget from its record, taking the layer number from there and
    // not from the row number.
    f.panel->setRows(f.stack.get(), records, [&f](int, const LayerRowInfo& r) {
        return new LayerItemWidget(*f.stack->layerAt(r.layerIndex), r.layerIndex);
    });
    QListWidget* list = f.list();
    // An item built with the list as its parent appends itself and is owned by it. This goes round
    // setRows(), so the row gets no record.
    new QListWidgetItem(QStringLiteral("stray"), list);
    QCOMPARE(list->count(), int(records.size()) + 1);
    QSignalSpy active(f.panel, &LayerPanel::activeLayerChanged);
    QSignalSpy reorder(f.panel, &LayerPanel::layerMultiReorderRequested);
    const int stray = list->count() - 1;
    list->setCurrentRow(stray);
    QCOMPARE(active.count(), 0);
    f.select({stray});
    QVERIFY(f.panel->selectedLayerIndices().empty());
    // Row 0 is a proper target; what is missing is a block to move, as the selected row stands for
    // no layer.
    emit f.panel->list()->multiDropRequested(0);
    QCOMPARE(reorder.count(), 0);
    QVERIFY(!f.panel->buildLayerMenu(list->visualItemRect(list->item(stray)).center()));
    // And below the last row there is no menu.
    QVERIFY(!f.panel->buildLayerMenu(QPoint(10, list->viewport()->height() - 2)));
}

// The zone is the lowest 7 pixels of a row: 1 means y = height - 1, the last pixel, 7 still counts
// and 8 doesn't. Row 5 is layer 0, with no layer under it to clip to.
void TestLayerPanel::altClipHover_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("fromBottom"); // pixels above the row's bottom edge
    QTest::addColumn<bool>("control");
    QTest::addColumn<bool>("on");
    QTest::newRow("bottom pixel of a layer above the bottom") << 4 << 1 << false << true;
    QTest::newRow("top pixel of the zone") << 4 << 7 << false << true;
    QTest::newRow("8 pixels up") << 4 << 8 << false << false;
    QTest::newRow("a group folder") << 1 << 3 << false << true;
    QTest::newRow("the bottom layer") << 5 << 1 << false << false;
    QTest::newRow("with Ctrl held") << 4 << 1 << true << false;
}

void TestLayerPanel::altClipHover() {
    QFETCH(int, row);
    QFETCH(int, fromBottom);
    QFETCH(bool, control);
    QFETCH(bool, on);
    PanelFixture f;
    QWindow* window = f.host->windowHandle();
    // windowHandle() is null until the host has a native window, and the key events below are sent
    // to that window.
    QVERIFY(window);
    LayerItemWidget* target = f.panel->rowWidget(row);
    // A key event carries no position, so the pointer must be in place before Alt goes down.
    QCursor::setPos(target->mapToGlobal(QPoint(20, target->height() - fromBottom)));
    const Qt::KeyboardModifiers held = control ? Qt::ControlModifier : Qt::NoModifier;
    if (control)
        QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
    // Twice, as an auto-repeating key does.
    QTest::keyPress(window, Qt::Key_Alt, held | Qt::AltModifier);
    QTest::keyPress(window, Qt::Key_Alt, held | Qt::AltModifier);
    // All rows are checked, so a highlight on a neighbouring row fails too; where "on" is false no
    // row may show one.
    for (int r = 0; r < f.list()->count(); ++r)
        QCOMPARE(f.panel->rowWidget(r)->clipHover(), on && r == row);
    if (on) {
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        // Exactly one was put up: taking one down leaves none.
        QGuiApplication::restoreOverrideCursor();
        QVERIFY(!QGuiApplication::overrideCursor());
        // Put back for the release to take down; otherwise the last check would pass even if the
        // release left the cursor alone.
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
    } else {
        QVERIFY(!QGuiApplication::overrideCursor());
    }
    // A release is sent with the modifiers still held, so Alt is left out and Ctrl stays if it was
    // pressed.
    QTest::keyRelease(window, Qt::Key_Alt, held);
    if (control)
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
    for (int r = 0; r < f.list()->count(); ++r)
        QVERIFY(!f.panel->rowWidget(r)->clipHover());
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TestLayerPanel)
#include "test_layer_panel.moc"
