// The tool options bar's frame on the offscreen platform: which page each tool and mode shows,
// the height that follows a wrapping page, the look its style sheet gives and the row builders.
#include "app/settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/widgets/bar_flow_layout.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// The bar as a child of a plain window, so that its resizes are delivered at once.
struct HostedBar {
    QWidget host;
    ToolOptionsPanel* bar = nullptr;

    explicit HostedBar(int width) {
        host.resize(width + 40, 200);
        bar = new ToolOptionsPanel(&host);
        bar->setGeometry(0, 0, width, ToolOptionsPanel::kMinimumHeight);
        host.show();
    }
};

} // namespace

class TestToolOptionsPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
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

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestToolOptionsPanel::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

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
    QCOMPARE(bar.minimumHeight(), 32);
    QCOMPARE(bar.maximumHeight(), 32);
    auto* box = qobject_cast<QHBoxLayout*>(bar.layout());
    QVERIFY(box);
    QCOMPARE(box->contentsMargins(), QMargins(8, 2, 8, 2));
    QCOMPARE(box->spacing(), 8);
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
        auto* flow = dynamic_cast<BarFlowLayout*>(bar.pageStack()->widget(f.page)->layout());
        QVERIFY2(flow, qPrintable(QStringLiteral("page %1").arg(f.page)));
        QCOMPARE(flow->horizontalSpacing(), f.spacing);
        QCOMPARE(flow->contentsMargins(), QMargins());
    }
    QVERIFY(!bar.pageStack()->widget(0)->layout());

    // Read once, when the bar was built.
    QCOMPARE(bar.stabiliserValues().mode, 2);
    QCOMPARE(bar.stabiliserValues().stringLength, 120.0f);
    QCOMPARE(bar.stabiliserValues().window, 30);
    QCOMPARE(bar.stabiliserValues().catchUp, false);

    const auto& stops = bar.customGradientStops();
    QCOMPARE(stops.size(), size_t(2));
    QCOMPARE(stops[0].position, 0.0f);
    QVERIFY(stops[0].colour == (Colour{0.0f, 0.0f, 0.0f, 1.0f}));
    QCOMPARE(stops[1].position, 1.0f);
    QVERIFY(stops[1].colour == (Colour{1.0f, 1.0f, 1.0f, 1.0f}));
    QCOMPARE(stops[0].midpoint, 0.5f);
    QCOMPARE(stops[1].midpoint, 0.5f);
    QCOMPARE(bar.bandSpacingPerSource(), (std::array<int, 3>{6, 120, 200}));
    QVERIFY(!bar.isLoading());
}

void TestToolOptionsPanel::pageChoice_data() {
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("eyedropper");
    QTest::addColumn<bool>("transform");
    QTest::addColumn<bool>("selectionTransform");
    QTest::addColumn<int>("page");
    const int pages[] = {3, 0, 0, 3, 0, 6, 1, 2, 4, 8, 9, 10};
    for (int t = 0; t < 12; ++t)
        QTest::addRow("tool %d", t) << t << false << false << false << pages[t];
    QTest::newRow("outside the table") << 12 << false << false << false << 0;
    for (int t : {0, 5, 9, 10})
        QTest::addRow("eyedropper alone, tool %d", t) << t << true << false << false << 11;
    QTest::newRow("eyedropper over everything") << 7 << true << true << true << 11;
    QTest::newRow("eyedropper over free transform") << 0 << true << true << false << 11;
    QTest::newRow("eyedropper over selection transform") << 1 << true << false << true << 11;
    QTest::newRow("free transform alone") << 9 << false << true << false << 5;
    QTest::newRow("free transform over selection transform") << 7 << false << true << true << 5;
    QTest::newRow("selection transform alone") << 0 << false << false << true << 7;
    QTest::newRow("selection transform over lasso paint") << 10 << false << false << true << 7;
}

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
    QCOMPARE(shown, on ? (mode == 0 ? 11 : mode == 1 ? 5 : 7) : 8);
    bar.pageStack()->setCurrentIndex(4);
    set(on);
    QCOMPARE(bar.currentPage(), 4);
    set(!on);
    QCOMPARE(bar.currentPage(), on ? 8 : (mode == 0 ? 11 : mode == 1 ? 5 : 7));
    // The tool turns the page even when it is the same tool.
    bar.pageStack()->setCurrentIndex(4);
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
    bar->setTool(ToolType::Gradient);
    bar->setTool(ToolType(tool));
    QCOMPARE(bar->currentPage(), 0);
    bar->resize(40, bar->height());
    QCOMPARE(bar->height(), 32);
    QCOMPARE(bar->barHeight(), 32);
}

// Ten 60 x 20 widgets on the stabiliser page (6 px apart, rows 4 px apart): the width left
// to the page is the bar's width less its 8 px side margins, and the bar is the rows' height
// plus its 2 px top and bottom margins, never under 32.
void TestToolOptionsPanel::heightFollowsWrappingPage() {
    HostedBar hosted(900);
    ToolOptionsPanel* bar = hosted.bar;
    auto* flow = bar->pageStack()->widget(3)->layout();
    for (int i = 0; i < 10; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(60, 20);
        flow->addWidget(w);
    }
    bar->setTool(ToolType::Brush);
    QCOMPARE(bar->height(), 32); // one row: 24 px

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
        QCOMPARE(bar->width(), step.width);
        QCOMPARE(bar->height(), step.height);
        QCOMPARE(bar->barHeight(), step.height);
    }

    // A switch to another page fits again: the empty page is one row.
    bar->resize(200, bar->height());
    QCOMPARE(bar->height(), 120);
    bar->setTool(ToolType::RectMarquee);
    QCOMPARE(bar->height(), 32);
    bar->setTool(ToolType::Lasso);
    QCOMPARE(bar->height(), 120);
}

void TestToolOptionsPanel::styleSheetReachesFrameAndWells() {
    HostedBar hosted(300);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = bar->pageStack()->widget(3);
    QFrame* well = bar->addGroupWell(page->layout());
    well->setFixedSize(80, 24);
    bar->setTool(ToolType::Brush);
    QApplication::processEvents();
    const QImage image = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    auto at = [&](int x, int y) { return image.pixelColor(int(x * ratio), int(y * ratio)); };
    QCOMPARE(at(200, 10), QColor(0x2b, 0x2b, 0x2b));
    QCOMPARE(at(200, bar->height() - 1), QColor(0x44, 0x44, 0x44));
    const QPoint inWell = well->mapTo(bar, QPoint(40, 12));
    QCOMPARE(at(inWell.x(), inWell.y()), QColor(0x1e, 0x1e, 0x1e));
}

void TestToolOptionsPanel::rowBuilders() {
    ToolOptionsPanel bar;
    QWidget page;
    auto* flow = ui::makeBarFlowLayout(&page, 4);

    QFrame* well = bar.addGroupWell(flow);
    QCOMPARE(well->objectName(), QStringLiteral("lpGroup"));
    auto* row = qobject_cast<QHBoxLayout*>(well->layout());
    QVERIFY(row);
    QCOMPARE(row->contentsMargins(), QMargins(8, 3, 8, 3));
    QCOMPARE(row->spacing(), 5);
    QHBoxLayout* second = bar.addGroupRow(flow);
    QVERIFY(second);
    QCOMPARE(bar.groupWells().size(), 2);
    QCOMPARE(bar.groupWells()[0], well);
    QCOMPARE(second, bar.groupWells()[1]->layout());
    QCOMPARE(flow->count(), 2);
    QCOMPARE(flow->itemAt(1)->widget(), bar.groupWells()[1]);

    QFrame* line = bar.addSeparator(flow);
    QCOMPARE(line->frameShape(), QFrame::VLine);
    QCOMPARE(line->styleSheet(), QStringLiteral("color: #444;"));
    QCOMPARE(flow->itemAt(2)->widget(), line);
}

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
    QWidget* page = bar->pageStack()->widget(8);
    auto* flow = ui::makeBarFlowLayout(page, 4);
    QDoubleSpinBox* spin = bar->addPixelSpin(flow, label, minimum, maximum, QStringLiteral("tip"));
    auto* plain = new QDoubleSpinBox;
    flow->addWidget(plain);
    bar->setTool(ToolType::Crop);
    QApplication::processEvents();
    spin->ensurePolished();
    plain->ensurePolished();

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

    spin->setValue(maximum * 3);
    QCOMPARE(spin->value(), maximum);
    spin->setValue(-3000000.0);
    QCOMPARE(spin->value(), minimum);
    spin->setValue(12.4);
    QCOMPARE(spin->value(), 12.0);
    QCOMPARE(spin->text(), QStringLiteral("12 px"));
}

void TestToolOptionsPanel::pixelSpinReportsAtEditingFinished() {
    HostedBar hosted(600);
    ToolOptionsPanel* bar = hosted.bar;
    QWidget* page = bar->pageStack()->widget(8);
    QDoubleSpinBox* spin =
        bar->addPixelSpin(ui::makeBarFlowLayout(page, 4), QStringLiteral("X:"), -1000000, 1000000, QString());
    bar->setTool(ToolType::Crop);
    QSignalSpy changed(spin, &QDoubleSpinBox::valueChanged);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QStringLiteral("-250"));
    QCOMPARE(changed.count(), 0);
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toDouble(), -250.0);
}

QTEST_MAIN(TestToolOptionsPanel)
#include "test_tool_options_panel.moc"
