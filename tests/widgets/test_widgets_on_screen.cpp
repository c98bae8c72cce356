// One of each shared widget in a real X window, read back from the X server, and the
// modal dimmer over the program's main window. Xvfb runs no compositor, so window opacity
// cannot be seen: the dimmer is checked by geometry and visibility, and its covers show as
// plain black. Screenshots go to the test's artefact folder.
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "support/blank_painting_start.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/widgets/blend_mode_picker.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/drag_ghost.h"
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/flow_layout.h"
#include "ui/widgets/modal_dimmer.h"
#include "ui/widgets/reset_buttons.h"
#include "ui/widgets/scrub_slider.h"
#include "ui/widgets/section_header.h"
#include "ui/widgets/slider_group_block.h"
#include "ui/widgets/textured_background.h"
#include "ui/widgets/textured_group_box.h"
#include "ui/widgets/transparent_grip.h"
#include "ui/widgets/trim_slider.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

int runCount(const QImage& image, int y, int x0, int x1, const QColor& colour) {
    int runs = 0;
    bool inRun = false;
    for (int x = x0; x <= x1; ++x) {
        const bool hit = image.pixelColor(x, y).rgb() == colour.rgb();
        runs += hit && !inRun;
        inRun = hit;
    }
    return runs;
}

double meanLightness(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += image.pixelColor(x, y).lightness();
    return sum / double(area.width() * area.height());
}

QPixmap thumbnail() {
    QPixmap pixmap(200, 150);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 200, 150);
    g.setColorAt(0, QColor(40, 120, 160));
    g.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(pixmap.rect(), g);
    return pixmap;
}

QWidget* visibleWindowOfType(Qt::WindowType type) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == type)
            return w;
    return nullptr;
}

// Dims the application while shown, the way the program's dialogs use the dimmer.
class DimmingDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::unique_ptr<ModalDimmer> dimmer;

protected:
    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        dimmer = std::make_unique<ModalDimmer>(this);
    }
    void hideEvent(QHideEvent* event) override {
        dimmer.reset();
        QDialog::hideEvent(event);
    }
};

} // namespace

class TestWidgetsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneOfEachWidget();
    void blendComboPopup();
    void dimmerOverTheMainWindow();
};

void TestWidgetsOnScreen::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the pixels are read back from the X server");
    applyTheme(0);
}

void TestWidgetsOnScreen::oneOfEachWidget() {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Shared widgets"));
    window.setGeometry(40, 40, 760, 420);
    const QColor background = window.palette().color(QPalette::Window);

    auto* slider = new ScrubSlider(QStringLiteral("Size"), 0.0f, 100.0f, 40.0f, false, 0, &window);
    slider->setGeometry(20, 20, 216, 30); // 200 px track from x 8: the value 40 sits at x 88
    auto* hue = new ScrubSlider(QStringLiteral("Hue"), -180.0f, 180.0f, 0.0f, true, 0, &window);
    hue->trackKind = 1;
    hue->setGeometry(20, 56, 216, 30);
    auto* centred = new ScrubSlider(QStringLiteral("Cyan"), -100.0f, 100.0f, 0.0f, true, 1, &window);
    centred->setValue(-35.5f);
    centred->setGeometry(20, 92, 216, 30);

    auto* trim = new TrimSlider(&window);
    trim->setRange(0, 9);
    trim->setValue(4);
    trim->setMarks(1, 8, {3, 4, 5, 9}, {7}, false);
    trim->setGeometry(20, 132, 300, trim->sizeHint().height());

    auto* ghost = new DragGhost(&window);
    ghost->setPixmap(thumbnail());
    ghost->setCount(12);
    ghost->setGeometry(380, 20, 150, 120);
    auto* single = new DragGhost(&window);
    single->setPixmap(thumbnail());
    single->setGeometry(560, 20, 150, 120);
    auto* empty = new DragGhost(&window);
    empty->setCount(3);
    empty->setGeometry(560, 150, 150, 120);

    auto* header = new SectionHeader(QStringLiteral("Lifetime"), &window);
    header->setGeometry(20, 180, 400, 40);

    auto* label = new ElidingLabel(&window);
    label->setGeometry(20, 226, 150, 20);
    label->setFullText(QStringLiteral("Sunset over the harbour, final pass"), QStringLiteral(" (12)"));

    // The program's gallery picture taken away, to see the flat fill drawn in its place.
    ui::setTexturedBackgroundPicture(QPixmap());
    auto* box = new TexturedGroupBox(QStringLiteral("Textured"), &window);
    box->setGeometry(380, 150, 160, 100);

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    auto* rowH = new QSlider(Qt::Horizontal);
    auto* rowS = new QSlider(Qt::Horizontal);
    rowsLayout->addWidget(rowH);
    rowsLayout->addWidget(rowS);
    auto* block = new SliderGroupBlock(QStringLiteral("HSV"), rows,
                                       {{QStringLiteral("H"), rowH}, {QStringLiteral("S"), rowS}}, &window);
    block->setLocked(false);
    block->setGeometry(20, 256, 220, 60);

    auto* resetSlider = new QSlider(Qt::Horizontal, &window);
    resetSlider->setRange(0, 100);
    resetSlider->setValue(70);
    resetSlider->setGeometry(260, 270, 120, 20);
    QToolButton* reset = ui::makeSliderResetButton(&window, resetSlider, 50);
    reset->setParent(&window);
    reset->move(390, 271);

    auto* tiles = new QWidget(&window);
    auto* flow = new FlowLayout(tiles, 0, 0, 0);
    flow->minCellWidth = 40;
    flow->rowHeight = 24;
    flow->mode = 1;
    for (int i = 0; i < 6; ++i)
        flow->addWidget(new QToolButton);
    tiles->setGeometry(420, 280, 130, 60);

    auto* grip = new TransparentGrip(&window);
    grip->setGeometry(window.width() - 20, window.height() - 20, 20, 20);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    QImage shot = grabOf(&window);
    save(shot, QStringLiteral("widgets.png"));

    // The scrub slider: handle on the value, bar to its left, track to its right.
    QCOMPARE(shot.pixelColor(20 + 88, 20 + 22), QColor(0xe4, 0xe4, 0xee));
    QCOMPARE(shot.pixelColor(20 + 40, 20 + 22), QColor(0x5c, 0x96, 0xe6));
    QCOMPARE(shot.pixelColor(20 + 150, 20 + 22), QColor(0x22, 0x22, 0x2a));

    // The trim strip: kept 1..8 split by the hidden 3..5, hidden 9 outside the kept part,
    // mirrored 7 shown in its own colour.
    const int stripY = trim->y() + trim->height() - 4;
    QCOMPARE(runCount(shot, stripY, 20, 320, QColor(0xa8, 0x3b, 0x3b)), 1);
    QCOMPARE(runCount(shot, stripY, 20, 320, QColor(0x3f, 0x7d, 0x8c)), 1);
    QCOMPARE(runCount(shot, stripY, 20, 320, QColor(0xe0, 0xa4, 0x58)), 3);
    QCOMPARE(runCount(shot, stripY, 20, 320, QColor(0x3a, 0x3a, 0x3e)), 2);

    // The ghost of 12 items: its badge, and two cards stacked up and to the left.
    // The badge lies at 0.9 opacity over the card's picture (or the dark card without one).
    const QColor badge(0xe8, 0xb2, 0x5c);
    QVERIFY(countNear(shot, ghost->geometry(), badge, 20) > 60);
    QCOMPARE(countNear(shot, single->geometry(), badge, 20), 0);
    QVERIFY(countNear(shot, empty->geometry(), badge, 30) > 60); // no picture, still a badge
    // The stacked cards show as outlines beyond the card's top and left edges.
    auto edgeOutlines = [&](const QWidget* w) {
        int n = 0;
        for (int y = w->y(); y < w->y() + w->height(); ++y)
            for (int x = w->x(); x < w->x() + w->width(); ++x) {
                const bool edge = x < w->x() + 3 || y < w->y() + 3;
                n += edge && shot.pixelColor(x, y).lightness() > 90;
            }
        return n;
    };
    QVERIFY2(edgeOutlines(ghost) > edgeOutlines(single) + 20,
             qPrintable(QStringLiteral("%1 vs %2").arg(edgeOutlines(ghost)).arg(edgeOutlines(single))));

    // The header's rules: warm, brightest beside the title, fading toward the edge.
    const int ruleY = header->y() + header->height() / 2;
    const int tw = QFontMetrics(header->font()).horizontalAdvance(header->title());
    const int titleLeft = header->x() + header->width() / 2 - tw / 2;
    const QColor inner = shot.pixelColor(titleLeft - 16, ruleY);
    const QColor outer = shot.pixelColor(header->x() + 6, ruleY);
    QVERIFY2(inner.red() > background.red() + 40 && inner.red() > inner.blue(), qPrintable(inner.name()));
    QVERIFY2(near(outer, background, 6), qPrintable(outer.name()));

    // The textured group box without the gallery picture: the flat fill.
    QCOMPARE(shot.pixelColor(box->geometry().center() + QPoint(0, 10)), QColor(0x1a, 0x1a, 0x1d));
    // The reset button beside a changed slider is blue.
    QVERIFY(countNear(shot, reset->geometry(), QColor(80, 140, 230), 20) > 5);

    // The grip, hovered and not.
    const QRect gripArea = grip->geometry().adjusted(10, 10, 0, 0); // inside the triangle
    const double idle = meanLightness(shot, gripArea);
    QCursor::setPos(grip->mapToGlobal(QPoint(15, 15)));
    QTRY_VERIFY(grip->isHovered());
    QTest::qWait(50);
    shot = grabOf(&window);
    save(shot, QStringLiteral("widgets_grip_hovered.png"));
    QVERIFY2(meanLightness(shot, gripArea) > idle + 20,
             qPrintable(QStringLiteral("%1 -> %2").arg(idle).arg(meanLightness(shot, gripArea))));
    QCursor::setPos(window.mapToGlobal(QPoint(300, 60)));
    QTRY_VERIFY(!grip->isHovered());
}

void TestWidgetsOnScreen::blendComboPopup() {
    QWidget window;
    window.setGeometry(40, 40, 300, 80);
    auto* combo = new QComboBox(&window);
    combo->setGeometry(20, 20, 200, 26);
    ui::populateBlendModeCombo(combo);
    QVERIFY(ui::selectComboItemByData(combo, BlendMode::Normal));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QWidget* popup = view->window();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QTest::qWait(100);
    const QImage shot = grabOf(popup);
    save(shot, QStringLiteral("blend_combo_popup.png"));

    auto rowRect = [&](int row) {
        const QRect r = view->visualRect(combo->model()->index(row, 0));
        return QRect(view->viewport()->mapTo(popup, r.topLeft()), r.size());
    };
    // The current colour group's highlight: separator rows are disabled, and the popup may be
    // drawn active or inactive.
    const QColor activeHighlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactiveHighlight = view->palette().color(QPalette::Inactive, QPalette::Highlight);
    auto rowOf = [&](const QString& text) { return combo->findText(text); };

    const QRect classic = rowRect(0);
    QCOMPARE(shot.pixelColor(classic.left() + 3, classic.center().y()), QColor(51, 45, 37));
    const int extraRow = rowOf(QStringLiteral("Extra"));
    QVERIFY(extraRow > 0);
    const QRect extra = rowRect(extraRow);
    QCOMPARE(shot.pixelColor(extra.left() + 3, extra.center().y()), QColor(90, 70, 110));
    // Header text drawn centred in its own colour.
    QVERIFY(countNear(shot, extra.adjusted(extra.width() / 3, 0, -extra.width() / 3, 0),
                      QColor(200, 200, 200), 40) > 3);

    // Separators: 3 px rows with a highlight-coloured line, not full-height empty rows.
    const QRect separator = rowRect(2);
    QCOMPARE(separator.height(), 3);
    const int middle = (separator.top() + separator.bottom()) / 2;
    const QColor disabledHighlight = view->palette().color(QPalette::Disabled, QPalette::Highlight);
    const QRgb line = shot.pixel(separator.center().x(), middle);
    QVERIFY2(line == activeHighlight.rgb() || line == inactiveHighlight.rgb() ||
                 line == disabledHighlight.rgb(),
             qPrintable(QColor(line).name()));
    QVERIFY(shot.pixel(separator.left() + 1, middle) != line);
    QVERIFY(shot.pixel(separator.center().x(), middle - 1) != line);

    // An extra mode row keeps its tint.
    const QRect grain = rowRect(rowOf(QStringLiteral("Grain Extract")));
    QCOMPARE(shot.pixelColor(grain.right() - 3, grain.center().y()), QColor(42, 37, 51));
    combo->hidePopup();
}

void TestWidgetsOnScreen::dimmerOverTheMainWindow() {
    test::ScopedSettingsStore store;
    // A grey desktop behind everything, so the black covers show in the screenshots; as a
    // splash screen it gets no cover of its own.
    QWidget desktop(nullptr, Qt::SplashScreen);
    desktop.setAutoFillBackground(true);
    QPalette grey = desktop.palette();
    grey.setColor(QPalette::Window, QColor(0x6a, 0x6a, 0x70));
    desktop.setPalette(grey);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desktop));
    desktop.lower();

    std::unique_ptr<QWidget> window = createMainWindow();
    vesk::test::startOnBlankPainting(window.get());
    window->setGeometry(60, 60, 1000, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window's own floating dock would get a cover of its own: the one floating panel here
    // is the test's.
    if (auto* navigator = window->findChild<QDockWidget*>(QStringLiteral("NavigatorDock")))
        navigator->hide();

    QWidget tool(window.get(), Qt::Tool);
    tool.setWindowTitle(QStringLiteral("Floating panel"));
    auto* toolLayout = new QVBoxLayout(&tool);
    toolLayout->addWidget(new QSlider(Qt::Horizontal));
    tool.setGeometry(1200, 80, 300, 200);
    tool.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tool));

    QTest::qWait(100);
    const QRect toolSample(tool.geometry().center(), QSize(20, 20));
    const QRect windowSample(window->geometry().topLeft() + QPoint(20, 300), QSize(20, 20));
    const QImage undimmed = grabScreen();
    const double toolLightness = meanLightness(undimmed, toolSample);
    const double windowLightness = meanLightness(undimmed, windowSample);
    QVERIFY(windowLightness > 10);

    // Popups and tooltips get no cover. Showing a dialog closes open popups, so a dimmer for
    // a dialog not yet shown looks at them while they are up.
    {
        QMenu menu;
        menu.addAction(QStringLiteral("Popup entry"));
        menu.popup(QPoint(1300, 700));
        QTRY_VERIFY(menu.isVisible());
        // Focus changes close a tooltip, so it comes last.
        QToolTip::showText(QPoint(1300, 600), QStringLiteral("A tooltip"), nullptr, QRect(), 60000);
        QTRY_VERIFY(visibleWindowOfType(Qt::ToolTip));
        const QPointer<QWidget> tooltip = visibleWindowOfType(Qt::ToolTip);
        QDialog pending(window.get());
        ModalDimmer probe(&pending);
        QVERIFY(menu.isVisible());
        QVERIFY(tooltip && tooltip->isVisible());
        QCOMPARE(probe.children().size(), qsizetype(1));
        QCOMPARE(probe.children().first()->parentWidget(), &tool);
        QVERIFY(!menu.findChild<DimChild*>());
        QVERIFY(!desktop.findChild<DimChild*>());
        QVERIFY(!tooltip->findChild<DimChild*>());
        QTest::qWait(100);
        save(grabScreen(), QStringLiteral("dimmer_with_popup.png"));
        QToolTip::hideText();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!tool.findChild<DimChild*>());

    DimmingDialog dialog(window.get());
    dialog.setWindowTitle(QStringLiteral("Dialog"));
    auto* dialogLayout = new QVBoxLayout(&dialog);
    dialogLayout->addWidget(new QLabel(QStringLiteral("A dialog over the dimmed window")));
    dialog.resize(320, 180);
    ui::centreDialogOnParentWindow(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.dimmer);
    ModalDimmer* dimmer = dialog.dimmer.get();
    const QPointer<DimOverlay> overlay = dimmer->overlay();
    QVERIFY(overlay);
    QTRY_VERIFY(overlay->isVisible());
    // Painted inside the window, so no compositor is needed for it to be see-through.
    QVERIFY(!overlay->isWindow());
    QCOMPARE(overlay->parentWidget(), window.get());
    QVERIFY(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(overlay->target(), window.get());
    QCOMPARE(overlay->geometry(), window->rect());

    // The floating panel gets its own cover; the dialog and the overlay none.
    const QList<DimChild*> covers = dimmer->children();
    QCOMPARE(covers.size(), qsizetype(1));
    QCOMPARE(covers.first()->parentWidget(), &tool);
    QTRY_VERIFY(covers.first()->isVisible());
    QVERIFY(!dialog.findChild<DimChild*>());
    QVERIFY(!desktop.findChild<DimChild*>());
    QVERIFY(!overlay->findChild<DimChild*>());

    QTest::qWait(100);
    QImage shot = grabScreen();
    save(shot, QStringLiteral("dimmer.png"));
    // No compositor: the window shows through its dimmer, darkened but not black, and the
    // cover darkens the floating panel.
    const double dimmedShare = meanLightness(shot, windowSample) / windowLightness;
    QVERIFY2(dimmedShare > 0.2 && dimmedShare < 0.8, qPrintable(QString::number(dimmedShare)));
    QVERIFY(meanLightness(shot, toolSample) < toolLightness - 15);
    // The dialog itself stays above its dark cover.
    QVERIFY(meanLightness(shot, QRect(dialog.geometry().topLeft() + QPoint(10, 10), QSize(20, 20))) > 20);

    // The cover follows the window moved, resized, maximised and restored.
    window->move(160, 140);
    QTest::qWait(50);
    QCOMPARE(overlay->geometry(), window->rect());
    QCOMPARE(window->frameGeometry().topLeft(), QPoint(160, 140));
    // Taller than the stacked docks of either column need at their smallest.
    window->resize(800, 900);
    QTRY_COMPARE(overlay->geometry(), window->rect());
    QCOMPARE(overlay->size(), QSize(800, 900));
    window->showMaximized();
    QTRY_VERIFY(window->isMaximized());
    QTRY_COMPARE(overlay->geometry(), window->rect());
    window->showNormal();
    QTRY_COMPARE(overlay->geometry(), window->rect());
    QTest::qWait(100);
    shot = grabScreen();
    save(shot, QStringLiteral("dimmer_moved.png"));
    const QRect cornerSample(window->geometry().bottomRight() - QPoint(40, 40), QSize(20, 20));
    const double dimmedCorner = meanLightness(shot, cornerSample);

    // Gone with the dialog: hidden at once, deleted through the event loop.
    const QPointer<DimChild> cover = covers.first();
    dialog.hide();
    QVERIFY(!dialog.dimmer);
    QVERIFY(!overlay->isVisible());
    QVERIFY(!cover->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!overlay);
    QVERIFY(!cover);
    QVERIFY(!tool.findChild<DimChild*>());
    QTest::qWait(100);
    shot = grabScreen();
    save(shot, QStringLiteral("dimmer_gone.png"));
    QVERIFY(shot.pixelColor(window->geometry().topLeft() + QPoint(20, 300)) != QColor(Qt::black));
    const double cornerShare = dimmedCorner / std::max(1.0, meanLightness(shot, cornerSample));
    QVERIFY2(cornerShare > 0.2 && cornerShare < 0.8, qPrintable(QString::number(cornerShare)));
    QVERIFY(qAbs(meanLightness(shot, toolSample) - toolLightness) < 3);
}

QTEST_MAIN(TestWidgetsOnScreen)
#include "test_widgets_on_screen.moc"
