// The brush popup over a real brush panel whose library lies in a folder of the test's own: the
// logarithmic size row, Reset, the stored size and the screen clamps, the grid it builds from
// the panel's library, and a pick that goes through the panel.
#include "settings/app_settings.h"
#include "panels/library_panels_fixture.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_popup.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/library/library_flow_area.h"
#include "ui/library/library_group_section.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The id doubles as the name. An empty group makes the preset ungrouped, order sorts it within its
// group, and size 0 means it has no size of its own for Reset to go back to.
BrushPreset makePreset(const std::string& id, const std::string& group, int order, float size = 0.0f) {
    BrushPreset preset;
    preset.id = id;
    preset.name = id;
    preset.groupId = group;
    preset.order = order;
    preset.size = size;
    return preset;
}

// Keeps the order of popup.tiles(), so a comparison checks the sorting as well as the set of
// presets.
QStringList tileIds(const BrushPopup& popup) {
    QStringList ids;
    for (const BrushPresetWidget* tile : popup.tiles())
        ids << QString::fromStdString(tile->uuid);
    return ids;
}

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// How far the platform moves a shown window from where it was put: the offscreen platform
// adds a frame margin, a real X server gives a pop-up none. Learnt from a show in the middle of
// the screen, where no clamp applies.
QPoint placementShift(BrushPopup& popup) {
    const QPoint middle = available().center() - QPoint(150, 200);
    popup.showAt(middle);
    // Unshifted, the window lies 24 px left of the point and 24 px plus the header's height above
    // it. With a point at (500, 500) and a header 40 px high that is (476, 436); a window found at
    // (478, 438) gives a shift of (2, 2).
    const QPoint shift = popup.pos() - (middle - QPoint(24, popup.header()->sizeHint().height() + 24));
    // showAt() on an open popup changes nothing, so the caller's own show would be ignored without
    // this close.
    popup.close();
    return shift;
}

} // namespace

// The panel and the popup are built on first use through panel() and popup(), so a test can store
// settings, set the spin box's range or choose a view mode before the popup exists. The popup
// reads the panel's library and size control, and the tests change those and look at the popup, or
// act on the popup and look at the panel.
class TestBrushPopup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sliderAndSizeMapLogarithmically_data();
    void sliderAndSizeMapLogarithmically();
    void sizeLabelRounds_data();
    void sizeLabelRounds();
    void resetFollowsTheStoredSize_data();
    void resetFollowsTheStoredSize();
    void lockedSizeDisablesTheHeader();
    void storedSizeIsUsedFromItsLowerBound_data();
    void storedSizeIsUsedFromItsLowerBound();
    void aResizeIsRememberedAtTheNextShow();
    void positionStaysOnTheScreen_data();
    void positionStaysOnTheScreen();
    void showAtWhileOpenChangesNothing();
    void gridFollowsTheLibraryInGroupOrder();
    void gridIsRebuiltOnlyBeforeAShow();
    void cellsFollowTheViewMode_data();
    void cellsFollowTheViewMode();
    void strokeViewTilesGetTheirPreviews();
    void aPickSelectsClosesAndIsMarkedNextTime();
    void collapsingInThePopupCollapsesInThePanel();

private:
    BrushPanel& panel();
    BrushPopup& popup();
    // Goes through panel(), so asking for the spin box also builds the panel and fills its
    // library.
    QDoubleSpinBox* sizeSpin() { return panel().tipControls().size; }
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
    std::unique_ptr<BrushPanel> panel_;
    // Declared after panel_, so it is destroyed first even where cleanup() did not run.
    std::unique_ptr<BrushPopup> popup_;
};

void TestBrushPopup::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestBrushPopup::init() {
    // Closing a popup leaves its size stored; a leftover of 500 x 700 would break the next test
    // that expects 340 x 480.
    AppSettings::instance().settings.clear();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushPopup::cleanup() {
    // The popup was given a pointer to the panel and has to go before it. The home folder goes
    // last, as the panel's library lies in it.
    popup_.reset();
    panel_.reset();
    home_.reset();
}

BrushPanel& TestBrushPopup::panel() {
    if (!panel_) {
        panel_ = std::make_unique<BrushPanel>();
        BrushPresetLibrary& lib = panel_->library();
        // Replaces whatever the panel loaded at its start, so the tile lists expected below are
        // complete.
        lib.presets.clear();
        lib.favourites = {"p-hard"};
        // The fields are id, name and collapsed: the second group starts closed.
        lib.groups = {{"grp-a", "Soft Things", false}, {"grp-c", "Closed", true}};
        // Added out of order on purpose: p-round has order 1 and comes before p-hard with order 0,
        // so a grid that kept the library's order would fail.
        lib.presets.push_back(makePreset("p-round", "grp-a", 1, 40.0f));
        lib.presets.push_back(makePreset("p-chalk", "", 0, 12.0f));
        lib.presets.push_back(makePreset("p-hard", "grp-a", 0));
        lib.presets.push_back(makePreset("p-ghost", "grp-missing", 0, 30.0f));
        lib.presets.push_back(makePreset("p-pencil", "grp-c", 0, 8.0f));
        // The vectors were changed directly, which sends no signal, so the panel's own grid has to
        // be told.
        panel_->rebuildPresetGrid();
    }
    return *panel_;
}

BrushPopup& TestBrushPopup::popup() {
    if (!popup_)
        popup_ = std::make_unique<BrushPopup>(&panel());
    return *popup_;
}

void TestBrushPopup::sliderAndSizeMapLogarithmically_data() {
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("slider");
    QTest::addColumn<double>("size");

    QTest::newRow("left end") << 1.0 << 3000.0 << 0 << 1.0;
    QTest::newRow("right end") << 1.0 << 3000.0 << 1000 << 3000.0;
    // Halfway on a logarithmic scale is the geometric mean: the square root of 1 x 3000 is 54.77,
    // where a linear slider would give about 1500.
    QTest::newRow("middle") << 1.0 << 3000.0 << 500 << 54.77;
    QTest::newRow("size 100") << 1.0 << 3000.0 << 575 << 99.9;
    // A logarithm needs a lower bound above 0. With 0.01 the middle is the square root of 0.01 x
    // 100, which is 1.
    QTest::newRow("min raised to 0.01") << 0.0 << 100.0 << 500 << 1.0;
    // With equal bounds the logarithmic span is 0 and can't be divided by; the slider position is
    // expected to be 0.
    QTest::newRow("one size only") << 50.0 << 50.0 << 0 << 50.0;
}

// A slider move writes the size, and the size puts the slider back where it was.
void TestBrushPopup::sliderAndSizeMapLogarithmically() {
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, slider);
    QFETCH(double, size);

    QDoubleSpinBox* spin = sizeSpin();
    // Set before the value, as a spin box rounds to its decimals and 54.77 needs two.
    spin->setDecimals(2);
    spin->setRange(min, max);
    // Starts away from the expected size where the range allows it. 333 fits only the wide range
    // and would be cut to the maximum in the others.
    spin->setValue(max > 500 ? 333.0 : max);
    BrushPopup& p = popup();
    // A slider signals only when its value changes, so it is first moved somewhere else; otherwise
    // setting a position it already has would write no size.
    p.sizeSlider()->setValue(slider == 0 ? 1 : 0);
    p.sizeSlider()->setValue(slider);
    // The tolerance covers the rounded sizes in the table: position 575 gives about 99.85, listed
    // as 99.9.
    QVERIFY2(qAbs(spin->value() - size) < 0.1, qPrintable(QString::number(spin->value())));
    QCOMPARE(p.sizeToSlider(size), slider);
    // The slider has whole steps, so 100 has no exact position: ln 100 / ln 3000 x 1000 is 575.19
    // and rounds to 575.
    if (QTest::currentDataTag() == QByteArray("size 100"))
        QCOMPARE(p.sizeToSlider(100.0), 575);
    QCOMPARE(p.sizeLabel()->text(), QStringLiteral("%1 px").arg(qRound(spin->value())));
}

void TestBrushPopup::sizeLabelRounds_data() {
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("down") << 12.4 << "12 px";
    // Rounding halves to the even number would give 12 here.
    QTest::newRow("half up") << 12.5 << "13 px";
}

void TestBrushPopup::sizeLabelRounds() {
    QFETCH(double, size);
    QFETCH(QString, text);
    // With no decimals the spin box would round the size itself and the label's own rounding would
    // go untested.
    sizeSpin()->setDecimals(1);
    BrushPopup& p = popup();
    p.showAt(available().center());
    // The panel's settingsChanged while the popup is open brings the header along.
    sizeSpin()->setValue(size);
    QCOMPARE(p.sizeLabel()->text(), text);
}

void TestBrushPopup::resetFollowsTheStoredSize_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<double>("brushSize");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<double>("afterReset");

    QTest::newRow("stored 40 at 80") << "p-round" << 80.0 << true << "Back to this brush's own size (40 px)"
                                     << 40.0;
    // 40.3 rounds to the stored 40, so the button is off, yet its clicked signal still sets
    // exactly 40.
    QTest::newRow("same when rounded")
        << "p-round" << 40.3 << false << "Back to this brush's own size (40 px)" << 40.0;
    QTest::newRow("no size of its own")
        << "p-hard" << 80.0 << false << "This brush has no size of its own to go back to!" << 80.0;
    // An empty id skips the selection, so the panel has no current preset at all.
    QTest::newRow("no current preset")
        << "" << 80.0 << false << "This brush has no size of its own to go back to!" << 80.0;
}

void TestBrushPopup::resetFollowsTheStoredSize() {
    QFETCH(QString, current);
    QFETCH(double, brushSize);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);
    QFETCH(double, afterReset);

    BrushPanel& pn = panel();
    if (!current.isEmpty())
        QVERIFY(pn.selectPresetByUuid(current.toStdString()));
    sizeSpin()->setDecimals(1);
    // Set after the preset is selected, so the size under test stands whatever the selection did
    // to it.
    sizeSpin()->setValue(brushSize);
    BrushPopup& p = popup();
    p.showAt(available().center());
    QCOMPARE(p.resetButton()->isEnabled(), enabled);
    QCOMPARE(p.resetButton()->toolTip(), tip);
    // Clicked even while disabled: only a stored size is gone back to.
    QMetaObject::invokeMethod(p.resetButton(), "clicked");
    QCOMPARE(sizeSpin()->value(), afterReset);
}

void TestBrushPopup::lockedSizeDisablesTheHeader() {
    BrushPanel& pn = panel();
    QVERIFY(pn.selectPresetByUuid("p-round"));
    // 80 against the preset's own 40 would enable Reset, as the first row of the reset table
    // shows, so a disabled button here is the lock's doing.
    sizeSpin()->setValue(80);
    pn.setLockSize(true);
    BrushPopup& p = popup();
    p.showAt(available().center());
    QVERIFY(!p.sizeSlider()->isEnabled());
    QVERIFY(!p.resetButton()->isEnabled());
    // A disabled slider still takes setValue() from code and signals the change. The popup itself
    // therefore has to refuse it, not just the greyed-out control.
    p.sizeSlider()->setValue(p.sizeSlider()->value() + 200);
    QCOMPARE(sizeSpin()->value(), 80.0);
    // click() does nothing on a disabled button; invoking the signal reaches the connected code
    // anyway.
    QMetaObject::invokeMethod(p.resetButton(), "clicked");
    QCOMPARE(sizeSpin()->value(), 80.0);
}

void TestBrushPopup::storedSizeIsUsedFromItsLowerBound_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("none") << QVariant() << QSize(340, 480);
    QTest::newRow("500 x 700") << QVariant(QSize(500, 700)) << QSize(500, 700);
    // One side below its bound drops the whole stored size: the good height of 900 is not kept,
    // and the width is not merely raised.
    QTest::newRow("narrow") << QVariant(QSize(150, 900)) << QSize(340, 480);
    QTest::newRow("just too narrow") << QVariant(QSize(159, 700)) << QSize(340, 480);
}

void TestBrushPopup::storedSizeIsUsedFromItsLowerBound() {
    QFETCH(QVariant, stored);
    QFETCH(QSize, expected);
    // An invalid QVariant stands for no stored size, so the key is left out altogether.
    if (stored.isValid())
        AppSettings::instance().settings.setValue("input/brushPopupSize", stored);
    BrushPopup& p = popup();
    p.showAt(available().center());
    QCOMPARE(p.size(), expected);
}

void TestBrushPopup::aResizeIsRememberedAtTheNextShow() {
    BrushPopup& p = popup();
    p.showAt(available().center());
    p.resize(500, 700);
    p.close();
    // Checked while the popup is closed: the size must be in the settings by then, not just kept
    // in the widget.
    QCOMPARE(AppSettings::instance().settings.value("input/brushPopupSize").toSize(), QSize(500, 700));
    p.showAt(available().center());
    QCOMPARE(p.size(), QSize(500, 700));
}

void TestBrushPopup::positionStaysOnTheScreen_data() {
    QTest::addColumn<int>("corner"); // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    QTest::newRow("top left") << 0;
    QTest::newRow("top right") << 1;
    QTest::newRow("bottom left") << 2;
    QTest::newRow("bottom right") << 3;
}

// 4 pixels stay free to the left and top edges, 5 columns and rows to the right and bottom
// (the clamp counts from the area's last pixel).
void TestBrushPopup::positionStaysOnTheScreen() {
    QFETCH(int, corner);
    const QRect area = available();
    // The corner number is two bits, 1 for right and 2 for bottom, so 3 is the bottom right.
    const bool right = corner & 1;
    const bool bottom = corner & 2;
    const QPoint at(right ? area.right() : area.left(), bottom ? area.bottom() : area.top());
    BrushPopup& p = popup();
    // Measured ahead of the show under test, because it opens and closes the popup itself.
    const QPoint shift = placementShift(p);
    p.showAt(at);
    const QRect g = p.geometry().translated(-shift);
    // In an area of columns 0 to 799 the popup ends at column 794, leaving 795 to 799 free, and
    // 799 - 794 is 5. On the left it starts at column 4, leaving 0 to 3 free.
    if (right)
        QCOMPARE(area.right() - g.right(), 5);
    else
        QCOMPARE(g.left() - area.left(), 4);
    if (bottom)
        QCOMPARE(area.bottom() - g.bottom(), 5);
    else
        QCOMPARE(g.top() - area.top(), 4);
}

void TestBrushPopup::showAtWhileOpenChangesNothing() {
    BrushPopup& p = popup();
    const QPoint shift = placementShift(p);
    const QPoint centre = available().topLeft() + QPoint(100, 100);
    p.showAt(centre);
    const QPoint first = p.pos();
    // The pointer lands 24 px right of the left edge and 24 px below the header.
    QCOMPARE(first - shift, centre - QPoint(24, p.header()->sizeHint().height() + 24));
    const QStringList before = tileIds(p);
    panel().library().presets.push_back(makePreset("p-new", "", 5));
    // The library does change while the popup is open; the tiles on show must stay as they were,
    // even after another showAt().
    emit panel().libraryChanged();
    p.showAt(centre + QPoint(100, 100));
    QCOMPARE(p.pos(), first);
    QCOMPARE(tileIds(p), before);
}

// Ungrouped first, then each group's presets by their order; a preset of a group the library
// does not have is shown nowhere; the favourite carries its star.
void TestBrushPopup::gridFollowsTheLibraryInGroupOrder() {
    BrushPopup& p = popup();
    p.showAt(available().center());
    // p-chalk has no group, p-hard and p-round follow by order 0 and 1, and p-pencil has its tile
    // although its group is collapsed. p-ghost names a group that doesn't exist.
    QCOMPARE(tileIds(p), (QStringList{"p-chalk", "p-hard", "p-round", "p-pencil"}));
    // The ungrouped presets lie in an area of their own and don't count as a section.
    QCOMPARE(p.sections().size(), size_t(2));
    QCOMPARE(p.sections()[0]->name(), QStringLiteral("Soft Things"));
    QCOMPARE(p.sections()[0]->count(), 2);
    QVERIFY(p.sections()[1]->isCollapsed());
    QVERIFY(!p.ungroupedArea()->isHidden());
    QVERIFY(p.tileFor("p-hard")->favourite);
    QVERIFY(!p.tileFor("p-round")->favourite);
    QCOMPARE(p.tileFor("p-ghost"), nullptr);
    for (const BrushPresetWidget* tile : p.tiles())
        QCOMPARE(tile->contextMenuPolicy(), Qt::PreventContextMenu);
    // Closed before the library is edited, since the grid is rebuilt on the way to a show and not
    // while open.
    p.close();

    // Without ungrouped presets there is no empty area at the top.
    auto& presets = panel().library().presets;
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const BrushPreset& b) { return b.id == "p-chalk"; }),
                  presets.end());
    emit panel().libraryChanged();
    p.showAt(available().center());
    QVERIFY(p.ungroupedArea()->isHidden());
    QCOMPARE(tileIds(p), (QStringList{"p-hard", "p-round", "p-pencil"}));
}

void TestBrushPopup::gridIsRebuiltOnlyBeforeAShow() {
    BrushPopup& p = popup();
    // Building the popup makes no tiles; the first show does.
    QVERIFY(p.tiles().empty());
    p.showAt(available().center());
    QVERIFY(!p.gridDirty());
    p.close();
    panel().library().favourites = {"p-round"};
    emit panel().favouritesChanged();
    QVERIFY(p.gridDirty());
    // The change has only marked the grid as out of date: the old tiles, with the old star, are
    // still there until the next show.
    QVERIFY(p.tileFor("p-hard")->favourite);
    p.showAt(available().center());
    QVERIFY(!p.tileFor("p-hard")->favourite);
    QVERIFY(p.tileFor("p-round")->favourite);
}

void TestBrushPopup::cellsFollowTheViewMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("fixedHeight"); // -1: as tall as wide plus 12
    QTest::newRow("thumbnails") << 0 << 52 << -1;
    QTest::newRow("stroke") << 1 << 98 << 46;
    QTest::newRow("list") << 3 << 196 << 22;
}

// As many columns of at least the mode's width as fit, filling the area's width.
void TestBrushPopup::cellsFollowTheViewMode() {
    QFETCH(int, mode);
    QFETCH(int, minWidth);
    QFETCH(int, fixedHeight);
    panel().viewModeCombo()->setCurrentIndex(mode);
    BrushPopup& p = popup();
    p.showAt(available().topLeft() + QPoint(100, 100));
    const BrushPresetWidget* tile = p.tileFor("p-hard");
    // The tile gets its final width when the layout has run, so the test waits for it.
    QTRY_VERIFY(tile->width() >= minWidth);
    const int areaWidth = p.sections()[0]->flowArea()->width();
    // A tile twice the minimum width would mean that another column had fitted. An area narrower
    // than two columns is the exception, as its single tile fills it.
    QVERIFY2(tile->width() < 2 * minWidth || areaWidth < 2 * minWidth,
             qPrintable(QStringLiteral("%1 in %2").arg(tile->width()).arg(areaWidth)));
    // In thumbnail mode the height follows the width: a tile 53 px wide is 65 px high. The other
    // modes have a fixed height.
    QCOMPARE(tile->height(), fixedHeight < 0 ? tile->width() + 12 : fixedHeight);
    QCOMPARE(tile->viewMode, mode);
}

void TestBrushPopup::strokeViewTilesGetTheirPreviews() {
    panel().viewModeCombo()->setCurrentIndex(1);
    BrushPopup& p = popup();
    p.showAt(available().center());
    BrushPresetWidget* tile = p.tileFor("p-chalk");
    QVERIFY(tile);
    // Previews are drawn from a queue after the show, so both the picture and the empty queue are
    // waited for.
    QTRY_VERIFY(!tile->preview.isNull());
    QTRY_COMPARE(p.queuedPreviews(), 0);
}

void TestBrushPopup::aPickSelectsClosesAndIsMarkedNextTime() {
    // Enough presets that the last one lies below the popup's first screenful.
    BrushPanel& pn = panel();
    // Orders 10 to 69 put these behind p-round in the same group, with p-extra59 as the group's
    // last tile.
    for (int i = 0; i < 60; ++i)
        pn.library().presets.push_back(makePreset("p-extra" + std::to_string(i), "grp-a", 10 + i));
    emit pn.libraryChanged();
    BrushPopup& p = popup();
    p.showAt(available().center());
    QTRY_VERIFY(p.tileFor("p-extra59")->isVisible());
    BrushPresetWidget* tile = p.tileFor("p-extra59");
    // Created after the library change and the show, so it counts nothing but the pick.
    QSignalSpy selected(&pn, &BrushPanel::presetSelected);
    test::sendMouse(tile, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(tile, QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
    QTRY_COMPARE(pn.currentUuid(), QStringLiteral("p-extra59"));
    QVERIFY(!p.isVisible());
    QCOMPARE(selected.count(), 1);

    // Scrolled to the top while closed, so a scroll position above 0 after the next show is the
    // popup's own work to bring the marked tile into view.
    p.scrollArea()->verticalScrollBar()->setValue(0);
    p.showAt(available().center());
    QVERIFY(p.tileFor("p-extra59")->selected);
    QVERIFY(!p.tileFor("p-chalk")->selected);
    QTRY_VERIFY(p.scrollArea()->verticalScrollBar()->value() > 0);
    // The tile's rectangle in viewport coordinates: it has to lie wholly inside, not just touch
    // the visible part.
    const QRect inViewport(p.tileFor("p-extra59")->mapTo(p.scrollArea()->viewport(), QPoint(0, 0)),
                           p.tileFor("p-extra59")->size());
    QVERIFY(p.scrollArea()->viewport()->rect().contains(inViewport));
}

void TestBrushPopup::collapsingInThePopupCollapsesInThePanel() {
    BrushPanel& pn = panel();
    BrushPopup& p = popup();
    p.showAt(available().topLeft() + QPoint(100, 100));
    LibraryGroupSection* before = p.sections()[0];
    QCOMPARE(before->groupId(), QStringLiteral("grp-a"));
    QVERIFY(!before->isCollapsed());
    // A click on the section's header strip.
    test::sendMouse(before, QEvent::MouseButtonPress, QPointF(30, 10), Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(before, QEvent::MouseButtonRelease, QPointF(30, 10), Qt::LeftButton, Qt::NoButton);
    // The state is kept in the library, which the panel and the popup both read; groups[0] is
    // grp-a.
    QVERIFY(pn.library().groups[0].collapsed);
    QVERIFY(p.isVisible());
    // Unlike a change from outside, a collapse rebuilds the grid of the open popup at once. The
    // old section may be gone by now, so its pointer is compared and not followed.
    QVERIFY(p.sections()[0] != before);
    QVERIFY(p.sections()[0]->isCollapsed());
    QVERIFY(p.sections()[0]->flowArea()->isHidden());
    QVERIFY(!p.gridDirty());
    // The panel's own grid shows it collapsed as well.
    bool panelCollapsed = false;
    // One collapsed section with this id is enough; the others leave the flag as it is.
    for (const LibraryGroupSection* s : pn.groupSections())
        panelCollapsed |= s->groupId() == QStringLiteral("grp-a") && s->isCollapsed();
    QVERIFY(panelCollapsed);
}

QTEST_MAIN(TestBrushPopup)
#include "test_brush_popup.moc"
