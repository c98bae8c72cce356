// The tool options bar on the offscreen platform: which page each tool and mode shows, the
// height that follows a wrapping page, the look its style sheet gives, the row builders, and
// the stabiliser, magic wand, type, crop, eyedropper and zoom pages.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/select_combo_item.h"
#include "ui/widgets/well_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The bar as a child of a plain window, so that its resizes are delivered at once.
struct HostedBar {
    // The host owns the bar as its child, so the raw pointer stays good exactly as long as this
    // struct does.
    QWidget host;
    ToolOptionsPanel* bar = nullptr;

    // The host is larger than the bar and has no layout, so nothing but the tests and the bar
    // itself decides the bar's size. Its 200 px of height leave room for the tallest bar expected
    // here, 120 px.
    explicit HostedBar(int width) {
        host.resize(width + 40, 200);
        bar = new ToolOptionsPanel(&host);
        bar->setGeometry(0, 0, width, ToolOptionsPanel::kMinimumHeight);
        host.show();
    }
};

// A page of the test's own at the end of the stack, shown by hand: the bar's pages hold their
// own controls, and the tool choice never shows this one.
QWidget* addScratchPage(ToolOptionsPanel* bar, int spacing) {
    // Created without a parent, as addWidget() makes the stack its owner. The bar's twelve pages
    // have the indexes 0 to 11, so the first page added here gets 12.
    auto* page = new QWidget;
    ui::makeBarFlowLayout(page, spacing);
    bar->pageStack()->addWidget(page);
    return page;
}

// Turning the stack directly goes round the bar's own page choice, so the refit that normally
// comes with a new page has to be asked for.
void showScratchPage(ToolOptionsPanel* bar, QWidget* page) {
    bar->pageStack()->setCurrentWidget(page);
    bar->fitToContents();
}

} // namespace

class TestToolOptionsPanel : public QObject {
    Q_OBJECT

private slots:
    // initTestCase() runs once before all tests, while init() runs again before each test and each
    // data row.
    void initTestCase();
    void init();
    void construction();
    void pageChoice_data();
    void pageChoice();
    void modesComeAndGo();
    void unchangedModeKeepsPage_data();
    void unchangedModeKeepsPage();
    void emptyPageKeepsOneRow_data();
    void emptyPageKeepsOneRow();
    void heightFollowsWrappingPage();
    void styleSheetReachesFrameAndWells();
    void rowBuilders();
    void pixelSpins_data();
    void pixelSpins();
    void pixelSpinReportsAtEditingFinished();
    void cropPageHeightFollowsWidth();

    void stabiliserModeSwitchKeepsValues_data();
    void stabiliserModeSwitchKeepsValues();
    void stabiliserOffHidesValueControls();
    void stabiliserEditShowsInEveryGroup();
    void barSpinBoxGivesFocusBack_data();
    void barSpinBoxGivesFocusBack();

    void contiguousEnablesToleranceOnly();
    void disabledAndCheckedLookTheirState();
    void wandValuesAsTheCanvasReadsThem();
    void typeSignalsFromTheUser();
    void textStyleFromCanvasSendsNothing();
    void textAlignClamped_data();
    void textAlignClamped();

    void sampleSizeSnapsWithoutWriteBack_data();
    void sampleSizeSnapsWithoutWriteBack();
    void chosenSampleSizeWrittenOnce();
    void sampleAllLayersBox();
    void cropFieldsFromCanvasSendNothing();
    void typedCropWidthSentWhenEditingEnds();
    void cropAndZoomButtons();
    void zoomTooltipsKeepTheirKey();

    void selectComboItemByIntData_data();
    void selectComboItemByIntData();
    void wellFrame();

private:
    // Lives as long as the test object, so one scoped store serves all the tests and init()
    // empties it between them.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestToolOptionsPanel::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

// Every case starts from an empty store, as the bar's values and the settings it writes are
// read back from it.
void TestToolOptionsPanel::init() {
    // The tests that check that a key was not written depend on this: a key left over from an
    // earlier test would make contains() true.
    AppSettings::instance().settings.clear();
}

// The settings are changed again straight after the bar is built. The bar must still report the
// first set, which shows that it keeps its own values and does not go back to the settings object
// each time.
void TestToolOptionsPanel::construction() {
    AppSettings& settings = AppSettings::instance();
    settings.setBrushStabiliserMode(2);
    settings.setBrushStabiliserStringLength(120);
    settings.setBrushStabiliserWindow(30);
    settings.setBrushStabiliserCatchUp(false);
    ToolOptionsPanel bar;
    settings.setBrushStabiliserMode(0);
    settings.setBrushStabiliserStringLength(40);
    settings.setBrushStabiliserWindow(8);
    settings.setBrushStabiliserCatchUp(true);

    QCOMPARE(bar.frameShape(), QFrame::StyledPanel);
    // Equal minimum and maximum mean a fixed height, which the bar itself raises when a page
    // wraps.
    QCOMPARE(bar.minimumHeight(), 32);
    QCOMPARE(bar.maximumHeight(), 32);
    auto* box = qobject_cast<QHBoxLayout*>(bar.layout());
    QVERIFY(box);
    QCOMPARE(box->contentsMargins(), QMargins(8, 2, 8, 2));
    QCOMPARE(box->spacing(), 8);
    // Without a minimum of zero the stack would ask for the width of its widest page, and the bar
    // could not become narrow enough for a page to wrap.
    QCOMPARE(bar.pageStack()->minimumWidth(), 0);
    QCOMPARE(bar.pageStack()->count(), 12);
    // The tool starts as the brush, but nothing is chosen until the window reports a tool.
    QCOMPARE(bar.currentPage(), 0);
    QCOMPARE(bar.tool(), ToolType::Brush);

    // The pages the constructor lays out itself: stabiliser, Free Transform and move.
    const struct {
        int page;
        int spacing;
    } flows[] = {{3, 6}, {5, 4}, {6, 4}};
    for (const auto& f : flows) {
        // A plain dynamic_cast needs no meta-object in the layout class, unlike qobject_cast.
        auto* flow = dynamic_cast<BarFlowLayout*>(bar.pageStack()->widget(f.page)->layout());
        QVERIFY2(flow, qPrintable(QStringLiteral("page %1").arg(f.page)));
        QCOMPARE(flow->horizontalSpacing(), f.spacing);
        QCOMPARE(flow->contentsMargins(), QMargins());
    }
    // Page 0 is the empty one, shown for tools without options, so it has no layout at all.
    QVERIFY(!bar.pageStack()->widget(0)->layout());

    // Read once, when the bar was built.
    QCOMPARE(bar.stabiliserValues().mode, 2);
    QCOMPARE(bar.stabiliserValues().stringLength, 120.0f);
    QCOMPARE(bar.stabiliserValues().window, 30);
    QCOMPARE(bar.stabiliserValues().catchUp, false);

    // The default gradient runs from opaque black at 0 to opaque white at 1, with both midpoints
    // halfway.
    const auto& stops = bar.customGradientStops();
    QCOMPARE(stops.size(), size_t(2));
    QCOMPARE(stops[0].position, 0.0f);
    QVERIFY(stops[0].colour == (Colour{0.0f, 0.0f, 0.0f, 1.0f}));
    QCOMPARE(stops[1].position, 1.0f);
    QVERIFY(stops[1].colour == (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
    QCOMPARE(stops[0].midpoint, 0.5f);
    QCOMPARE(stops[1].midpoint, 0.5f);
    // The extra brackets are needed because the preprocessor would split the argument at the
    // commas in the braces.
    QCOMPARE(bar.bandSpacingPerSource(), (std::array<int, 3>{6, 120, 200}));
    QVERIFY(!bar.isLoading());
}

// A table of tool, three mode flags and the page expected. It covers each tool without a mode,
// each mode alone, and the overlaps that show which mode wins.
void TestToolOptionsPanel::pageChoice_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("eyedropper");
    QTest::addColumn<bool>("transform");
    QTest::addColumn<bool>("selectionTransform");
    QTest::addColumn<int>("page");
    // Indexed by the tool's number: tool 7 gives page 2, and tools 1, 2 and 4 have no options and
    // give the empty page 0.
    const int pages[] = {3, 0, 0, 3, 0, 6, 1, 2, 4, 8, 9, 10};
    for (int t = 0; t < 12; ++t)
        QTest::addRow("tool %d", t) << t << false << false << false << pages[t];
    // One past the last tool number: the choice must fall back to page 0 instead of reading beyond
    // its table.
    QTest::newRow("outside the table") << 12 << false << false << false << 0;
    for (int t : {0, 5, 9, 10})
        QTest::addRow("eyedropper alone, tool %d", t) << t << true << false << false << 11;
    // The order of precedence is eyedropper (11), Free Transform (5), selection transform (7),
    // then the tool's own page. With all three flags set and tool 7 chosen, the result is 11 and
    // not 5, 7 or 2.
    QTest::newRow("eyedropper over everything") << 7 << true << true << true << 11;
    QTest::newRow("eyedropper over free transform") << 0 << true << true << false << 11;
    QTest::newRow("eyedropper over selection transform") << 1 << true << false << true << 11;
    QTest::newRow("free transform alone") << 9 << false << true << false << 5;
    QTest::newRow("free transform over selection transform") << 7 << false << true << true << 5;
    QTest::newRow("selection transform alone") << 0 << false << false << true << 7;
    QTest::newRow("selection transform over lasso paint") << 10 << false << false << true << 7;
}

// The page must depend on the state alone and not on which setter was called last, so the same
// four values are given to two bars in opposite order.
void TestToolOptionsPanel::pageChoice() {
    QFETCH(int, tool);
    QFETCH(bool, eyedropper);
    QFETCH(bool, transform);
    QFETCH(bool, selectionTransform);
    QFETCH(int, page);
    ToolOptionsPanel bar;
    bar.setTool(ToolType(tool));
    bar.setEyedropperMode(eyedropper);
    bar.setTransformMode(transform);
    bar.setSelectionTransformMode(selectionTransform);
    QCOMPARE(bar.currentPage(), page);
    // The same state reached the other way round gives the same page.
    ToolOptionsPanel other;
    other.setSelectionTransformMode(selectionTransform);
    other.setTransformMode(transform);
    other.setEyedropperMode(eyedropper);
    other.setTool(ToolType(tool));
    QCOMPARE(other.currentPage(), page);
}

// The bar remembers the tool and each flag separately, so leaving a mode uncovers what lay beneath
// it. With the move tool the pages go 5 for Free Transform, 11 when the eyedropper covers it, back
// to 5 as Free Transform is still on, and then 6 for the tool.
void TestToolOptionsPanel::modesComeAndGo() {
    ToolOptionsPanel bar;
    bar.setTool(ToolType::Brush);
    QCOMPARE(bar.currentPage(), 3);
    bar.setTransformMode(true);
    QCOMPARE(bar.currentPage(), 5);
    bar.setTransformMode(false);
    QCOMPARE(bar.currentPage(), 3);

    bar.setTool(ToolType::Move);
    bar.setTransformMode(true);
    QCOMPARE(bar.currentPage(), 5);
    bar.setEyedropperMode(true);
    QCOMPARE(bar.currentPage(), 11);
    bar.setEyedropperMode(false);
    QCOMPARE(bar.currentPage(), 5);
    bar.setTransformMode(false);
    QCOMPARE(bar.currentPage(), 6);
}

void TestToolOptionsPanel::unchangedModeKeepsPage_data() {
    QTest::addColumn<int>("mode"); // 0 eyedropper, 1 Free Transform, 2 selection transform
    QTest::addColumn<bool>("on");
    // Three modes with both flag values make six rows.
    for (int mode = 0; mode < 3; ++mode)
        for (bool on : {false, true})
            QTest::addRow("mode %d %s", mode, on ? "on" : "off") << mode << on;
}

// A mode setter given the flag it already holds turns no page: the page put up by hand stays.
void TestToolOptionsPanel::unchangedModeKeepsPage() {
    QFETCH(int, mode);
    QFETCH(bool, on);
    ToolOptionsPanel bar;
    bar.setTool(ToolType::Crop);
    // Sends the flag to the one setter the row is about, so that the steps below read the same for
    // all three modes.
    auto set = [&](bool value) {
        if (mode == 0)
            bar.setEyedropperMode(value);
        else if (mode == 1)
            bar.setTransformMode(value);
        else
            bar.setSelectionTransformMode(value);
    };
    set(on);
    const int shown = bar.currentPage();
    // Crop shows page 8, and the modes show 11, 5 and 7. Page 4, put up by hand below, is none of
    // these, so it can stay only if nobody chose a page again.
    QCOMPARE(shown, on ? (mode == 0 ? 11 : mode == 1 ? 5 : 7) : 8);
    bar.pageStack()->setCurrentIndex(4);
    set(on);
    // The flag is the same as before, so the hand-placed page stays.
    QCOMPARE(bar.currentPage(), 4);
    set(!on);
    // Now the flag really changes. For Free Transform with "on" the pages run 5, 4, 4, 8:
    // switching it off leaves the crop page.
    QCOMPARE(bar.currentPage(), on ? 8 : (mode == 0 ? 11 : mode == 1 ? 5 : 7));
    // The tool turns the page even when it is the same tool.
    bar.pageStack()->setCurrentIndex(4);
    // A setter for the mode may return early, but setTool() must always choose again, even for the
    // tool already set.
    bar.setTool(ToolType::Crop);
    QCOMPARE(bar.currentPage(), on ? 8 : (mode == 0 ? 11 : mode == 1 ? 5 : 7));
}

void TestToolOptionsPanel::emptyPageKeepsOneRow_data() {
    QTest::addColumn<int>("tool");
    QTest::newRow("rectangular marquee") << int(ToolType::RectMarquee);
    QTest::newRow("elliptical marquee") << int(ToolType::EllipseMarquee);
    QTest::newRow("polygonal lasso") << int(ToolType::PolygonalLasso);
}

void TestToolOptionsPanel::emptyPageKeepsOneRow() {
    QFETCH(int, tool);
    HostedBar hosted(120);
    ToolOptionsPanel* bar = hosted.bar;
    // The gradient page goes first, so the bar may have grown on its 120 px of width. The empty
    // page must bring it back to one row.
    bar->setTool(ToolType::Gradient);
    bar->setTool(ToolType(tool));
    QCOMPARE(bar->currentPage(), 0);
    // At 40 px only 24 px remain between the side margins. With nothing to wrap, the height still
    // must not change.
    bar->resize(40, bar->height());
    QCOMPARE(bar->height(), 32);
    QCOMPARE(bar->barHeight(), 32);
}

// Ten 60 x 20 widgets on a page (6 px apart, rows 4 px apart): the width left to the page is
// the bar's width less its 8 px side margins, and the bar is the rows' height plus its 2 px
// top and bottom margins, never under 32.
void TestToolOptionsPanel::heightFollowsWrappingPage() {
    // Wide enough that all ten widgets start in a single row.
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 6);
    auto* flow = page->layout();
    for (int i = 0; i < 10; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(60, 20);
        flow->addWidget(w);
    }
    showScratchPage(bar, page);
    QCOMPARE(bar->height(), 32); // one row: 24 px

    // A row of n widgets is 66n - 6 px wide. At 284 px four fit (258) but five do not (324), so
    // there are three rows: 3 x 20 + 2 x 4 + 4 = 72. At 184 px two fit, giving five rows: 100 + 16
    // + 4 = 120. All ten need 654 px.
    const struct {
        int width;
        int height;
    } steps[] = {
        {300, 72},      // 284 px: four a row, three rows
        {200, 120},     // 184 px: two a row, five rows
        {654 + 16, 32}, // exactly one row again
        {654 + 15, 48}, // one pixel short: nine and one
        {900, 32},
    };
    for (const auto& step : steps) {
        bar->resize(step.width, bar->height());
        // The fit may change the height but must leave the width as it was set.
        QCOMPARE(bar->width(), step.width);
        QCOMPARE(bar->height(), step.height);
        QCOMPARE(bar->barHeight(), step.height);
    }

    // A switch to another page fits again: the empty page is one row.
    bar->resize(200, bar->height());
    QCOMPARE(bar->height(), 120);
    bar->setTool(ToolType::RectMarquee);
    QCOMPARE(bar->height(), 32);
    // Coming back to the page must measure it again at the present 200 px, as the empty page has
    // set the height to 32 in between.
    showScratchPage(bar, page);
    QCOMPARE(bar->height(), 120);
}

void TestToolOptionsPanel::styleSheetReachesFrameAndWells() {
    HostedBar hosted(300);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 6);
    QFrame* well = bar->addGroupWell(page->layout());
    // A fixed size gives the picture a known patch of well to read from and leaves bare bar to its
    // right.
    well->setFixedSize(80, 24);
    showScratchPage(bar, page);
    // The layout and the style sheet must have been applied before the picture is taken.
    QApplication::processEvents();
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Positions below are in logical pixels, while the image has more pixels on a scaled screen,
    // so each coordinate is multiplied by the ratio.
    const qreal ratio = image.devicePixelRatio();
    auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    // x = 200 lies to the right of the 80 px well, so this reads the bar's own background. The
    // next check reads the bottom row of pixels, where the border is drawn.
    QCOMPARE(at(200, 10), QColor(0x2b, 0x2b, 0x2b));
    QCOMPARE(at(200, bar->height() - 1), QColor(0x44, 0x44, 0x44));
    // The middle of the 80 x 24 well, translated into the bar's coordinates because the well lies
    // inside the page and the stack.
    const QPoint inWell = well->mapTo(bar, QPoint(40, 12));
    QCOMPARE(at(inWell.x(), inWell.y()), QColor(0x1e, 0x1e, 0x1e));
}

void TestToolOptionsPanel::rowBuilders() {
    ToolOptionsPanel bar;
    QWidget page;
    auto* flow = ui::makeBarFlowLayout(&page, 4);

    // The bar's own pages hold wells already; the builders append to them.
    const qsizetype built = bar.groupWells().size();
    QFrame* well = bar.addGroupWell(flow);
    QCOMPARE(well->objectName(), QStringLiteral("lpGroup"));
    auto* row = qobject_cast<QHBoxLayout*>(well->layout());
    QVERIFY(row);
    QCOMPARE(row->contentsMargins(), QMargins(8, 3, 8, 3));
    QCOMPARE(row->spacing(), 5);
    // addGroupRow() hands back only the layout. Its well is found as the newest entry in the bar's
    // list, and the layout must belong to it.
    QHBoxLayout* second = bar.addGroupRow(flow);
    QVERIFY(second);
    QCOMPARE(bar.groupWells().size(), built + 2);
    QCOMPARE(bar.groupWells()[built], well);
    QCOMPARE(second, bar.groupWells()[built + 1]->layout());
    QCOMPARE(flow->count(), 2);
    QCOMPARE(flow->itemAt(1)->widget(), bar.groupWells()[built + 1]);

    // The separator goes into the flow as the third item but is not a well, so it stands at index
    // 2, after the two wells.
    QFrame* line = bar.addSeparator(flow);
    QCOMPARE(line->frameShape(), QFrame::VLine);
    QCOMPARE(line->styleSheet(), QStringLiteral("color: #444;"));
    QCOMPARE(flow->itemAt(2)->widget(), line);
}

// Positions may be negative, as a frame can start outside the canvas, but a width or height never
// goes below 1.
void TestToolOptionsPanel::pixelSpins_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::newRow("X") << QStringLiteral("X:") << -1000000.0 << 1000000.0;
    QTest::newRow("Y") << QStringLiteral("Y:") << -1000000.0 << 1000000.0;
    QTest::newRow("W") << QStringLiteral("W:") << 1.0 << 1000000.0;
    QTest::newRow("H") << QStringLiteral("H:") << 1.0 << 1000000.0;
}

// The bar's sheet caps spin boxes at 50 px (56 with the frame), yet the crop fields keep 78.
void TestToolOptionsPanel::pixelSpins() {
    QFETCH(QString, label);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    HostedBar hosted(600);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 4);
    auto* flow = page->layout();
    QDoubleSpinBox* spin = bar->addPixelSpin(flow, label, minimum, maximum, QStringLiteral("tip"));
    // An ordinary spin box on the same page serves as the comparison: it shows that the sheet's
    // cap is in force while the pixel field escapes it.
    auto* plain = new QDoubleSpinBox;
    flow->addWidget(plain);
    showScratchPage(bar, page);
    QApplication::processEvents();
    // Style sheet rules take effect when a widget is polished, so the widths mean nothing before
    // that.
    spin->ensurePolished();
    plain->ensurePolished();

    // The builder adds two items, the caption and the field, and the plain spin box is the third.
    QCOMPARE(flow->count(), 3);
    auto* caption = qobject_cast<QLabel*>(flow->itemAt(0)->widget());
    QVERIFY(caption);
    QCOMPARE(caption->text(), label);
    QCOMPARE(flow->itemAt(1)->widget(), spin);
    QCOMPARE(spin->width(), 78);
    QVERIFY2(plain->width() <= 56, qPrintable(QString::number(plain->width())));
    QCOMPARE(spin->toolTip(), QStringLiteral("tip"));
    QCOMPARE(spin->focusPolicy(), Qt::ClickFocus);
    QVERIFY(!spin->keyboardTracking());
    QCOMPARE(spin->decimals(), 0);
    QCOMPARE(spin->suffix(), QStringLiteral(" px"));

    // Values outside the range are cut to it, not refused: 3000000 becomes 1000000, and -3000000
    // below becomes -1000000 for X and Y but 1 for W and H.
    spin->setValue(maximum * 3);
    QCOMPARE(spin->value(), maximum);
    spin->setValue(-3000000.0);
    QCOMPARE(spin->value(), minimum);
    // With no decimals the field rounds the value itself, so value() gives 12 and not the 12.4 put
    // in.
    spin->setValue(12.4);
    QCOMPARE(spin->value(), 12.0);
    QCOMPARE(spin->text(), QStringLiteral("12 px"));
}

void TestToolOptionsPanel::pixelSpinReportsAtEditingFinished() {
    HostedBar hosted(600);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 4);
    QDoubleSpinBox* spin =
        bar->addPixelSpin(page->layout(), QStringLiteral("X:"), -1000000, 1000000, QString());
    showScratchPage(bar, page);
    QSignalSpy changed(spin, &QDoubleSpinBox::valueChanged);
    // Selects the old text so that the typed number replaces it instead of being added to it.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("-250"));
    // With keyboard tracking off, typing "-250" sends no value for the steps -2 and -25 on the
    // way. Return ends the edit and gives the single signal expected below.
    QCOMPARE(changed.count(), 0);
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toDouble(), -250.0);
}

// The real crop page: narrowed until it wraps the bar grows; widened it is one row again. The
// height is set only when it changes: a fit that finds the height it set last leaves the bar
// as it is.
void TestToolOptionsPanel::cropPageHeightFollowsWidth() {
    HostedBar hosted(1200);
    ToolOptionsPanel* bar = hosted.bar;
    bar->setTool(ToolType::Crop);
    QCOMPARE(bar->height(), 32);
    bar->resize(260, bar->height());
    // The wrapped height depends on the font and the style, so it is measured and used as the
    // reference, not written as a number.
    const int wrapped = bar->height();
    QVERIFY2(wrapped > 32, qPrintable(QString::number(wrapped)));
    QCOMPARE(bar->barHeight(), wrapped);
    const auto& fields = bar->cropControls().fields;
    // The last field lies lower than the first, which proves that the row really broke and the bar
    // did not just grow.
    QVERIFY(fields[3]->y() > fields[0]->y());
    bar->resize(1200, bar->height());
    QCOMPARE(bar->height(), 32);
    QCOMPARE(bar->barHeight(), 32);

    bar->resize(260, bar->height());
    QCOMPARE(bar->height(), wrapped);
    // The height is changed behind the bar's back. The fit works out the same wrapped height it
    // set last and therefore does nothing, so the 7 extra pixels stay. This is how the test can
    // tell a skipped setting from a repeated one.
    bar->setFixedHeight(wrapped + 7);
    bar->fitToContents();
    QCOMPARE(bar->height(), wrapped + 7);
}

// The row without stored values expects the defaults, 40 for the length and 8 for the window.
void TestToolOptionsPanel::stabiliserModeSwitchKeepsValues_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("window");
    QTest::newRow("defaults, nothing stored") << false << 40 << 8;
    // A length beyond the window's range must survive the 2..60 range of Moving Average.
    QTest::newRow("long string") << true << 200 << 50;
}

void TestToolOptionsPanel::stabiliserModeSwitchKeepsValues() {
    QFETCH(bool, stored);
    QFETCH(int, length);
    QFETCH(int, window);
    AppSettings& settings = AppSettings::instance();
    settings.setBrushStabiliserMode(1);
    if (stored) {
        settings.setBrushStabiliserStringLength(length);
        settings.setBrushStabiliserWindow(window);
    }
    ToolOptionsPanel bar;
    // The brush page's group and the lasso paint page's, then one of the test's own.
    QCOMPARE(bar.stabiliserGroups().size(), 2);
    QWidget other;
    // Adding a group after the bar was built must join it to the others, so that the loop below
    // covers three groups and not only the bar's own two.
    bar.buildStabiliserRow(ui::makeBarFlowLayout(&other, 6), 90);
    QCOMPARE(bar.stabiliserGroups().size(), 3);

    // The visit to mode 2 is the dangerous step. For the "long string" row the shared spin box
    // goes from 200 to a range ending at 60, and must then show 50. Back in mode 1 it must read
    // 200 again: a length taken from the narrowed control would come back as 60 or less.
    const struct {
        int mode;
        const char* label;
        int minimum;
        int maximum;
        int value;
    } steps[] = {
        {1, "Length (px):", 5, 300, length},
        {2, "Samples:", 2, 60, window},
        {1, "Length (px):", 5, 300, length},
    };
    for (const auto& step : steps) {
        // Only the first group is touched, and the others must follow in mode, caption, range and
        // value.
        bar.stabiliserGroups()[0].mode->setCurrentIndex(step.mode);
        for (const auto& group : bar.stabiliserGroups()) {
            QCOMPARE(group.mode->currentIndex(), step.mode);
            QCOMPARE(group.valueLabel->text(), QLatin1String(step.label));
            QCOMPARE(group.spin->minimum(), step.minimum);
            QCOMPARE(group.spin->maximum(), step.maximum);
            QCOMPARE(group.slider->minimum(), step.minimum);
            QCOMPARE(group.slider->maximum(), step.maximum);
            QCOMPARE(group.spin->value(), step.value);
            QCOMPARE(group.slider->value(), step.value);
        }
        QCOMPARE(bar.stabiliserOptions().mode, step.mode);
        QCOMPARE(settings.brushStabiliserMode(), step.mode);
    }
    QCOMPARE(bar.stabiliserOptions().stringLength, float(length));
    QCOMPARE(bar.stabiliserOptions().window, window);
    QCOMPARE(settings.brushStabiliserStringLength(), length);
    QCOMPARE(settings.brushStabiliserWindow(), window);
    // A mode switch writes the mode alone: showing the other value is no edit of it.
    if (!stored) {
        QVERIFY(!settings.settings.contains(QStringLiteral("input/brushStabiliserStringLength")));
        QVERIFY(!settings.settings.contains(QStringLiteral("input/brushStabiliserWindow")));
        QVERIFY(!settings.settings.contains(QStringLiteral("input/brushStabiliserCatchUp")));
    }
}

void TestToolOptionsPanel::stabiliserOffHidesValueControls() {
    AppSettings::instance().setBrushStabiliserMode(2);
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 6);
    bar->buildStabiliserRow(page->layout(), 90);
    // Gives the five flags in the order mode, label, slider, spin box, catch up. isHidden() is
    // used because the groups lie on pages that are not all in front, where isVisible() would be
    // false anyway.
    auto hidden = [&](const ToolOptionsPanel::StabiliserControls& g) {
        return QList<bool>{g.mode->isHidden(), g.valueLabel->isHidden(), g.slider->isHidden(),
                           g.spin->isHidden(), g.catchUp->isHidden()};
    };
    for (const auto& group : bar->stabiliserGroups())
        QCOMPARE(hidden(group), (QList<bool>{false, false, false, false, false}));

    // Switched off through the second group, to show that any group can lead and not just the
    // first.
    bar->stabiliserGroups()[1].mode->setCurrentIndex(0);
    for (const auto& group : bar->stabiliserGroups()) {
        // The combo box itself must stay, or there would be no way to turn the stabiliser on
        // again.
        QCOMPARE(hidden(group), (QList<bool>{false, true, true, true, true}));
        // The "Stabiliser:" caption stays with its combo box.
        auto* caption = qobject_cast<QLabel*>(group.mode->parentWidget()->layout()->itemAt(0)->widget());
        QVERIFY(caption && !caption->isHidden());
        QCOMPARE(caption->text(), QStringLiteral("Stabiliser:"));
    }
    QCOMPARE(AppSettings::instance().brushStabiliserMode(), 0);

    // The refit follows the group: on a bar too narrow for the whole group, Off is one row.
    bar->stabiliserGroups()[1].mode->setCurrentIndex(1);
    bar->resize(240, bar->height());
    showScratchPage(bar, page);
    QVERIFY(bar->height() > 32);
    // No resize and no page change happens here, so the drop to one row can come only from a refit
    // made by the mode switch itself.
    bar->stabiliserGroups()[1].mode->setCurrentIndex(0);
    QCOMPARE(bar->height(), 32);
}

// A length typed into the second group shows in the first, lands in the store under its one
// key, and the value the other mode uses is not written.
void TestToolOptionsPanel::stabiliserEditShowsInEveryGroup() {
    AppSettings& settings = AppSettings::instance();
    // Mode 1 makes the shared spin box show the length. In mode 2 the same box would edit the
    // window.
    settings.setBrushStabiliserMode(1);
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = addScratchPage(bar, 6);
    bar->buildStabiliserRow(page->layout(), 90);
    showScratchPage(bar, page);
    // A copy of the list. The widget pointers in it stay valid because no page is rebuilt during
    // the test.
    const auto groups = bar->stabiliserGroups();

    QSpinBox* spin = groups[1].spin;
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("123"));
    QCOMPARE(groups[0].spin->value(), 40); // nothing taken while typing
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(groups[0].spin->value(), 123);
    QCOMPARE(groups[0].slider->value(), 123);
    QCOMPARE(groups[1].slider->value(), 123);
    QCOMPARE(bar->stabiliserOptions().stringLength, 123.0f);
    // Reads the raw key and not the getter, to show that the value was really stored.
    QCOMPARE(settings.settings.value(QStringLiteral("input/brushStabiliserStringLength")).toInt(), 123);
    QVERIFY(!settings.settings.contains(QStringLiteral("input/brushStabiliserWindow")));

    // The slider of the first group moves the value too; catch up follows across.
    groups[0].slider->setValue(77);
    // The slider reports without waiting for the end of an edit, so a single setValue() must reach
    // the other group's spin box and the store at once.
    QCOMPARE(groups[1].spin->value(), 77);
    QCOMPARE(settings.brushStabiliserStringLength(), 77);
    groups[1].catchUp->setChecked(false);
    QVERIFY(!groups[0].catchUp->isChecked());
    QVERIFY(!bar->stabiliserOptions().catchUp);
    QCOMPARE(settings.brushStabiliserCatchUp(), false);
}

void TestToolOptionsPanel::barSpinBoxGivesFocusBack_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("typed");
    QTest::newRow("stabiliser length") << int(ToolType::Brush) << QStringLiteral("250");
    QTest::newRow("wand tolerance") << int(ToolType::MagicWand) << QStringLiteral("100");
    QTest::newRow("type size") << int(ToolType::Type) << QStringLiteral("72");
    QTest::newRow("crop width") << int(ToolType::Crop) << QStringLiteral("640");
}

// A spin box of the bar takes the keys only while it is edited: the value lands when editing
// ends, and the focus goes back so that single-key shortcuts reach the canvas again.
void TestToolOptionsPanel::barSpinBoxGivesFocusBack() {
    QFETCH(int, tool);
    QFETCH(QString, typed);
    // The length box accepts 5 to 300 in mode 1, so the typed 250 is valid. In mode 2 its range
    // would end at 60.
    AppSettings::instance().setBrushStabiliserMode(1);
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    bar->setTool(ToolType(tool));
    QAbstractSpinBox* spin = nullptr;
    // One spin box for each kind of page. The default case is the crop tool, where index 2 is the
    // width.
    switch (ToolType(tool)) {
    case ToolType::Brush:
        spin = bar->stabiliserGroups().front().spin;
        break;
    case ToolType::MagicWand:
        spin = bar->wandControls().tolerance;
        break;
    case ToolType::Type:
        spin = bar->textControls().size;
        break;
    default:
        spin = bar->cropControls().fields[2];
        break;
    }
    QCOMPARE(spin->focusPolicy(), Qt::ClickFocus);
    QVERIFY(!spin->keyboardTracking());
    // A widget gets the keyboard focus only in an active window, so the test has to wait for that
    // before setFocus() means anything.
    hosted.host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&hosted.host));
    QVERIFY(spin->isVisible());
    spin->setFocus();
    QVERIFY(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, typed);
    // Typing alone must not give the focus away, or the remaining digits would go to the canvas as
    // shortcuts.
    QVERIFY(spin->hasFocus());
    QTest::keyClick(spin, Qt::Key_Return);
    // Strips the suffix and then the decimals, so that one check suits all rows: "72.0 px" becomes
    // "72.0" and then "72".
    QCOMPARE(spin->text().split(QLatin1Char(' ')).front().split(QLatin1Char('.')).front(), typed);
    QVERIFY(!spin->hasFocus());
}

void TestToolOptionsPanel::contiguousEnablesToleranceOnly() {
    ToolOptionsPanel bar;
    const auto& w = bar.wandControls();
    QCOMPARE(w.toleranceLabel->text(), QStringLiteral("Tolerance:"));
    QCOMPARE(w.contiguous->text(), QStringLiteral("Contiguous"));
    // The first three entries belong to the tolerance, the next two to the range, and the last is
    // the box itself. The range and the box must never be disabled.
    auto enabled = [&] {
        return QList<bool>{w.toleranceLabel->isEnabled(), w.toleranceSlider->isEnabled(),
                           w.tolerance->isEnabled(),      w.rangeSlider->isEnabled(),
                           w.range->isEnabled(),          w.contiguous->isEnabled()};
    };
    QVERIFY(w.contiguous->isChecked());
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true, true}));
    QSignalSpy contiguous(&bar, &ToolOptionsPanel::contiguousChanged);
    // click() toggles the box as a user would, and each click must send one signal with the new
    // state.
    w.contiguous->click();
    QCOMPARE(enabled(), (QList<bool>{false, false, false, true, true, true}));
    w.contiguous->click();
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true, true, true}));
    QCOMPARE(contiguous.count(), 2);
    QCOMPARE(contiguous.at(0).at(0).toBool(), false);
    QCOMPARE(contiguous.at(1).at(0).toBool(), true);
}

// What a painter sees: the Tolerance controls drawn dim while Contiguous is off, and a checked B
// plainly apart from an unchecked I.
void TestToolOptionsPanel::disabledAndCheckedLookTheirState() {
    ToolOptionsPanel bar;
    // The bar is never shown. grab() can still draw the widgets, but they need a bar wide enough
    // to be laid out in.
    bar.resize(900, bar.height());
    const auto& w = bar.wandControls();
    const auto& t = bar.textControls();
    // The mean lightness of a widget's own picture.
    const auto lightness = [](QWidget* widget) {
        const QImage image = widget->grab().toImage();
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qGray(image.pixel(x, y));
        return sum / std::max(1, image.width() * image.height());
    };
    // The pixels of a widget's picture that moved by more than a shade between two looks.
    const auto changed = [](const QImage& a, const QImage& b) {
        int n = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                n += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 30;
        return n;
    };
    // Both pictures are taken while the controls are enabled, before Contiguous is switched off
    // below.
    const QImage liveLabel = w.toleranceLabel->grab().toImage();
    const QImage liveSpin = w.tolerance->grab().toImage();
    w.contiguous->setChecked(false);
    QVERIFY2(changed(liveLabel, w.toleranceLabel->grab().toImage()) > 10, "the label looks enabled");
    QVERIFY2(changed(liveSpin, w.tolerance->grab().toImage()) > 10, "the number field looks enabled");

    t.bold->setChecked(true);
    t.italic->setChecked(false);
    // The two letters have different shapes, so some difference is there anyway. The limit of 25
    // asks for more than that: the checked background has to differ as well.
    const double on = lightness(t.bold), off = lightness(t.italic);
    QVERIFY2(std::abs(on - off) > 25, qPrintable(QStringLiteral("%1 against %2").arg(on).arg(off)));
}

// One value per move, whichever of the pair moves; the canvas reads the spin boxes and the box.
void TestToolOptionsPanel::wandValuesAsTheCanvasReadsThem() {
    ToolOptionsPanel bar;
    const auto& w = bar.wandControls();
    QCOMPARE(bar.magicWandOptions().tolerance, 32);
    QCOMPARE(bar.magicWandOptions().range, 32);
    QVERIFY(bar.magicWandOptions().contiguous);
    QCOMPARE(w.toleranceSlider->width(), 120);
    QCOMPARE(w.rangeSlider->width(), 120);

    QSignalSpy tolerance(&bar, &ToolOptionsPanel::toleranceChanged);
    QSignalSpy range(&bar, &ToolOptionsPanel::rangeChanged);
    // The slider and the spin box set each other. The count of 1 shows that the echo from the spin
    // box is not sent as a second change.
    w.toleranceSlider->setValue(90);
    QCOMPARE(tolerance.count(), 1);
    QCOMPARE(tolerance.at(0).at(0).toInt(), 90);
    QCOMPARE(w.tolerance->value(), 90);
    w.range->setValue(200);
    QCOMPARE(range.count(), 1);
    QCOMPARE(w.rangeSlider->value(), 200);
    // Asked again after the range has moved, as one pair must not send the other's signal.
    QCOMPARE(tolerance.count(), 1);
    w.contiguous->setChecked(false);

    const MagicWandOptions o = bar.magicWandOptions();
    QCOMPARE(o.tolerance, 90);
    QCOMPARE(o.range, 200);
    QVERIFY(!o.contiguous);
    // The spin box cuts 999 to its maximum of 255, and the canvas reads that cut value.
    w.tolerance->setValue(999);
    QCOMPARE(bar.magicWandOptions().tolerance, 255);
}

void TestToolOptionsPanel::typeSignalsFromTheUser() {
    ToolOptionsPanel bar;
    const auto& t = bar.textControls();
    QVERIFY(!t.font->isEditable());
    QCOMPARE(t.font->maximumWidth(), 180);
    QCOMPARE(t.size->value(), 48.0);
    QCOMPARE(t.size->suffix(), QStringLiteral(" px"));
    QCOMPARE(t.size->minimum(), 1.0);
    QCOMPARE(t.size->maximum(), 2000.0);
    QCOMPARE(t.size->decimals(), 1);
    QCOMPARE(t.align->count(), 4);
    QCOMPARE(t.align->itemText(1), QStringLiteral("Centre"));

    QSignalSpy size(&bar, &ToolOptionsPanel::textSizeChanged);
    QSignalSpy bold(&bar, &ToolOptionsPanel::textBoldChanged);
    QSignalSpy italic(&bar, &ToolOptionsPanel::textItalicChanged);
    QSignalSpy align(&bar, &ToolOptionsPanel::textAlignChanged);
    QSignalSpy font(&bar, &ToolOptionsPanel::textFontChanged);
    // None of these equals the value already shown, since a control set to its present value sends
    // nothing.
    t.size->setValue(12.5);
    t.bold->click();
    t.italic->click();
    t.align->setCurrentIndex(3);
    QCOMPARE(size.count(), 1);
    QCOMPARE(size.at(0).at(0).toDouble(), 12.5);
    QCOMPARE(bold.count(), 1);
    QCOMPARE(bold.at(0).at(0).toBool(), true);
    QCOMPARE(italic.count(), 1);
    QCOMPARE(align.count(), 1);
    QCOMPARE(align.at(0).at(0).toInt(), 3);
    // A system may offer a single font family or none, and then there is no other row to choose,
    // so this part is left out.
    if (t.font->count() > 1) {
        // Any row but the current one, because choosing the current row again would send no
        // signal.
        const int row = t.font->currentIndex() == 0 ? 1 : 0;
        t.font->setCurrentIndex(row);
        QCOMPARE(font.count(), 1);
        QCOMPARE(font.at(0).at(0).toString(), t.font->currentFont().family());
    }
}

void TestToolOptionsPanel::textStyleFromCanvasSendsNothing() {
    ToolOptionsPanel bar;
    const auto& t = bar.textControls();
    QSignalSpy font(&bar, &ToolOptionsPanel::textFontChanged);
    QSignalSpy size(&bar, &ToolOptionsPanel::textSizeChanged);
    QSignalSpy bold(&bar, &ToolOptionsPanel::textBoldChanged);
    QSignalSpy italic(&bar, &ToolOptionsPanel::textItalicChanged);
    QSignalSpy align(&bar, &ToolOptionsPanel::textAlignChanged);
    // A different family is used where there is one, so that the font box really changes and has a
    // signal to hold back.
    const QString other =
        t.font->count() > 1 ? t.font->itemText(t.font->currentIndex() == 0 ? 1 : 0) : t.font->currentText();
    bar.setTextStyle(other, 96.0, true, true, 2);
    QCOMPARE(t.font->currentFont().family(), QFont(other).family());
    QCOMPARE(t.size->value(), 96.0);
    QVERIFY(t.bold->isChecked());
    QVERIFY(t.italic->isChecked());
    QCOMPARE(t.align->currentIndex(), 2);
    // Counts cannot be negative, so a sum of 0 means that each of the five signals stayed silent.
    QCOMPARE(font.count() + size.count() + bold.count() + italic.count() + align.count(), 0);
}

// The alignments have the indexes 0 to 3: 7 is cut to 3, Justify, and -1 is raised to 0, Left.
void TestToolOptionsPanel::textAlignClamped_data() {
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("shown");
    QTest::newRow("7") << 7 << QStringLiteral("Justify");
    QTest::newRow("-1") << -1 << QStringLiteral("Left");
    QTest::newRow("2") << 2 << QStringLiteral("Right");
}

void TestToolOptionsPanel::textAlignClamped() {
    QFETCH(int, align);
    QFETCH(QString, shown);
    ToolOptionsPanel bar;
    // Starts from Centre, which no row expects, so a setter that ignored a value out of range
    // would be caught.
    bar.textControls().align->setCurrentIndex(1);
    bar.setTextStyle(QString(), 20.0, false, false, align);
    QCOMPARE(bar.textControls().align->currentText(), shown);
}

// The nearest size offered wins: 7 is 2 away from 5 and 4 away from 11. 8 is 3 away from both, and
// the smaller one is taken. Below 1 and above 101 the end rows are used.
void TestToolOptionsPanel::sampleSizeSnapsWithoutWriteBack_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("7") << 7 << 5;
    QTest::newRow("8, a tie") << 8 << 5;
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-4") << -4 << 1;
    QTest::newRow("200") << 200 << 101;
}

// Through the settings object's signal, as a size chosen elsewhere arrives: the page shows the
// nearest row and the store keeps what was stored.
void TestToolOptionsPanel::sampleSizeSnapsWithoutWriteBack() {
    QFETCH(int, stored);
    QFETCH(int, shown);
    AppSettings& settings = AppSettings::instance();
    // Set before the bar is built, and not the answer of any row, so each row has to move the
    // combo box.
    settings.setEyedropperSampleSize(31);
    ToolOptionsPanel bar;
    QComboBox* combo = bar.eyedropperControls().sampleSize;
    QCOMPARE(combo->currentData().toInt(), 31);
    settings.setEyedropperSampleSize(stored);
    QCOMPARE(combo->currentData().toInt(), shown);
    // The combo box now shows a rounded size. If showing it counted as a choice, 7 would have been
    // replaced by 5 in the store.
    QCOMPARE(settings.eyedropperSampleSize(), stored);
    // The same through the setter, after the user picked 11.
    combo->setCurrentIndex(combo->findData(11));
    // Picking 11 is a choice by the user and has been written, so this is 11. The setter below
    // must move the combo box and leave that number alone.
    const int before = settings.eyedropperSampleSize();
    bar.setSampleSize(stored);
    QCOMPARE(combo->currentData().toInt(), shown);
    QCOMPARE(settings.eyedropperSampleSize(), before);
}

void TestToolOptionsPanel::chosenSampleSizeWrittenOnce() {
    AppSettings& settings = AppSettings::instance();
    ToolOptionsPanel bar;
    QComboBox* combo = bar.eyedropperControls().sampleSize;
    QStringList rows;
    // Joins data and text into one string for each row, so a single comparison covers the order,
    // the sizes and the wording.
    for (int i = 0; i < combo->count(); ++i)
        rows << QStringLiteral("%1=%2").arg(combo->itemData(i).toInt()).arg(combo->itemText(i));
    QCOMPARE(rows,
             (QStringList{"1=Point Sample", "3=3 by 3 Average", "5=5 by 5 Average", "11=11 by 11 Average",
                          "31=31 by 31 Average", "51=51 by 51 Average", "101=101 by 101 Average"}));
    QCOMPARE(combo->focusPolicy(), Qt::NoFocus);
    QCOMPARE(combo->currentData().toInt(), 1);

    // The spy sits on the settings object. Writing the size makes it signal back to the bar, which
    // must not write again, so the count has to stay at 1.
    QSignalSpy written(&settings, &AppSettings::eyedropperSampleSizeChanged);
    combo->setCurrentIndex(combo->findData(11));
    QCOMPARE(written.count(), 1);
    QCOMPARE(written.at(0).at(0).toInt(), 11);
    QCOMPARE(settings.eyedropperSampleSize(), 11);
    QCOMPARE(combo->currentData().toInt(), 11);
}

void TestToolOptionsPanel::sampleAllLayersBox() {
    ToolOptionsPanel bar;
    QCheckBox* box = bar.eyedropperControls().sampleAllLayers;
    QCOMPARE(box->text(), QStringLiteral("Sample All Layers"));
    QCOMPARE(box->focusPolicy(), Qt::NoFocus);
    QSignalSpy changed(&bar, &ToolOptionsPanel::sampleAllLayersChanged);
    // The setter shows the state without sending it. The click below then turns the box off, so
    // the one signal carries false.
    bar.setSampleAllLayers(true);
    QVERIFY(box->isChecked());
    QCOMPARE(changed.count(), 0);
    box->click();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
}

void TestToolOptionsPanel::cropFieldsFromCanvasSendNothing() {
    ToolOptionsPanel bar;
    QSignalSpy edited(&bar, &ToolOptionsPanel::cropGeometryEdited);
    // The height of 0 is below the field's minimum, so the field changes it to 1. Even that
    // correction must not be sent back as an edit.
    bar.setCropGeometry(-12, 30, 640, 0);
    const auto& f = bar.cropControls().fields;
    QCOMPARE(f[0]->value(), -12.0);
    QCOMPARE(f[1]->value(), 30.0);
    QCOMPARE(f[2]->value(), 640.0);
    QCOMPARE(f[3]->value(), 1.0); // the minimum: a zero height cannot be shown
    QCOMPARE(edited.count(), 0);
}

void TestToolOptionsPanel::typedCropWidthSentWhenEditingEnds() {
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    bar->setTool(ToolType::Crop);
    bar->setCropGeometry(10, 20, 300, 200);
    QDoubleSpinBox* w = bar->cropControls().fields[2];
    QSignalSpy edited(bar, &ToolOptionsPanel::cropGeometryEdited);
    // Replaces the 300 set above, and nothing is sent until Return ends the edit.
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w, QStringLiteral("450"));
    QCOMPARE(edited.count(), 0);
    QTest::keyClick(w, Qt::Key_Return);
    QCOMPARE(edited.count(), 1);
    // The signal carries the whole frame and not just the field that was edited: 10, 20 and 200
    // are the values set before, and 450 is the typed width.
    const QList<QVariant> args = edited.at(0);
    QCOMPARE((QList<double>{args[0].toDouble(), args[1].toDouble(), args[2].toDouble(), args[3].toDouble()}),
             (QList<double>{10, 20, 450, 200}));

    const QStringList tips{"Left edge of the crop frame, in pixels", "Top edge of the crop frame, in pixels",
                           "Width of the cropped canvas", "Height of the cropped canvas"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bar->cropControls().fields[i]->toolTip(), tips[i]);
        QCOMPARE(bar->cropControls().fields[i]->width(), 78);
    }
    QCOMPARE(bar->cropControls().fields[2]->minimum(), 1.0);
    QCOMPARE(bar->cropControls().fields[0]->minimum(), -1000000.0);
}

void TestToolOptionsPanel::cropAndZoomButtons() {
    ToolOptionsPanel bar;
    // The signals are kept as SIGNAL() strings, which lets one table hold them for the spy below.
    // The names are checked at run time, so a misspelt one fails through its count and not at
    // compile time.
    const struct {
        QPushButton* button;
        const char* text;
        const char* signal;
    } buttons[] = {
        {bar.cropControls().reset, "Reset", SIGNAL(cropResetRequested())},
        {bar.cropControls().apply, "Crop", SIGNAL(cropApplyRequested())},
        {bar.zoomControls().fitToScreen, "Fit to Screen", SIGNAL(fitToScreenRequested())},
        {bar.zoomControls().actualPixels, "Zoom Actual", SIGNAL(actualPixelsRequested())},
    };
    for (const auto& b : buttons) {
        QSignalSpy spy(&bar, b.signal);
        QCOMPARE(b.button->text(), QLatin1String(b.text));
        // The buttons must not take the keyboard focus, so that shortcuts keep reaching the canvas
        // after a click.
        QCOMPARE(b.button->focusPolicy(), Qt::NoFocus);
        b.button->click();
        QCOMPARE(spy.count(), 1);
    }
    QCOMPARE(bar.cropControls().reset->toolTip(), QStringLiteral("Resets to the whole canvas again (Esc)"));
    QCOMPARE(bar.cropControls().apply->toolTip(),
             QStringLiteral("Apply the crop (Enter, or double-click inside the frame)"));
}

void TestToolOptionsPanel::zoomTooltipsKeepTheirKey() {
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    const QKeySequence fit = registry.binding(QStringLiteral("view.fitWindow"));
    // Without a key bound to the command the tooltip would have no hint in it, and the comparison
    // below would test nothing.
    QVERIFY(!fit.isEmpty());
    ToolOptionsPanel bar;
    const QString tip = bar.zoomControls().fitToScreen->toolTip();
    QCOMPARE(tip, QStringLiteral("Fit the whole canvas in the window (%1)")
                      .arg(fit.toString(QKeySequence::NativeText)));
    QCOMPARE(bar.zoomControls().actualPixels->toolTip(),
             ShortcutRegistry::withShortcutHint(QStringLiteral("100% zoom, anchored on the view centre"),
                                                QStringLiteral("view.actualPixels")));
    registry.setBinding(QStringLiteral("view.fitWindow"), QKeySequence(QStringLiteral("Ctrl+Alt+F9")));
    // The tooltip was made when the page was built, so it still shows the old key after the
    // binding has changed.
    QCOMPARE(bar.zoomControls().fitToScreen->toolTip(), tip);
    // The registry is shared by the whole process, so the binding is put back for the tests that
    // follow.
    registry.setBinding(QStringLiteral("view.fitWindow"), fit);
}

// The combo box in the test holds "text", 7, 5, 7 and -3 on rows 0 to 4 and starts on row 2. A
// value found moves it to the first match, and a value not found leaves it on row 2.
void TestToolOptionsPanel::selectComboItemByIntData_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("row");
    QTest::newRow("first of two rows with it") << 7 << 1;
    QTest::newRow("the last") << -3 << 4;
    QTest::newRow("held by no row") << 8 << 2;
    // Reading "text" as a number gives 0 with a failure flag. Row 0 would be chosen wrongly if the
    // flag were ignored, so row 2 must stay.
    QTest::newRow("data that reads as no int") << 0 << 2;
}

void TestToolOptionsPanel::selectComboItemByIntData() {
    QFETCH(int, value);
    QFETCH(int, row);
    QComboBox combo;
    combo.addItem(QStringLiteral("a"), QStringLiteral("text"));
    combo.addItem(QStringLiteral("b"), 7);
    combo.addItem(QStringLiteral("c"), 5);
    combo.addItem(QStringLiteral("d"), 7);
    combo.addItem(QStringLiteral("e"), -3);
    combo.setCurrentIndex(2);
    ui::selectComboItemByIntData(&combo, value);
    QCOMPARE(combo.currentIndex(), row);
    ui::selectComboItemByIntData(nullptr, value); // nothing to change, nothing to crash
}

void TestToolOptionsPanel::wellFrame() {
    QWidget parent;
    QFrame* well = ui::makeWellFrame(&parent);
    QCOMPARE(well->parentWidget(), &parent);
    QCOMPARE(well->objectName(), QStringLiteral("tpWell"));
    // The selector names the object, so the rule reaches this frame and not the frames placed
    // inside it. It works only while the object name above stays the same as in the sheet.
    QCOMPARE(well->styleSheet(), QStringLiteral("QFrame#tpWell { background: #1e1e1e; border: none; }"));
    auto* box = qobject_cast<QVBoxLayout*>(well->layout());
    QVERIFY(box);
    // No margins and no spacing, so what is put into the well fills it to its edges.
    QCOMPARE(box->contentsMargins(), QMargins());
    QCOMPARE(box->spacing(), 0);
}

QTEST_MAIN(TestToolOptionsPanel)
#include "test_tool_options_panel.moc"
