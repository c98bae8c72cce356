// The tiling panel, the screencast keys and the modifier panel used as a painter uses them, in
// the real main window under Xvfb with the GPU renderer: read back from the X server.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "main_window_test_util.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/modifier_panel_content.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_screencast.h"
#include "ui/overlays/overlay_seamless_panel.h"
#include "ui/overlays/overlay_toast.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabScreen(QWidget* window) {
    return window->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

// Mean grey of a 9 x 9 square around a screen point.
int greyAround(const QImage& img, QPoint at) {
    int sum = 0;
    for (int y = -4; y <= 4; ++y)
        for (int x = -4; x <= 4; ++x)
            sum += qGray(img.pixel(at + QPoint(x, y)));
    return sum / 81;
}

void sendAt(QWidget* w, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
            Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press, two moves and a release, the moves in the widget's coordinates at the press.
void drag(QWidget* w, QPoint from, QPoint to) {
    const QPoint global = w->mapToGlobal(from);
    sendAt(w, QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton);
    const QPoint half = (to - from) / 2;
    sendAt(w, QEvent::MouseMove, from + half, global + half, Qt::NoButton, Qt::LeftButton);
    sendAt(w, QEvent::MouseMove, to, global + (to - from), Qt::NoButton, Qt::LeftButton);
    sendAt(w, QEvent::MouseButtonRelease, to, global + (to - from), Qt::LeftButton, Qt::NoButton);
}

QRect sliderHandle(QSlider* slider) {
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = slider->sliderPosition();
    opt.sliderValue = slider->value();
    opt.subControls = QStyle::SC_All;
    return slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
}

// A small editor of the hosting contract, as a live filter or fill editor is built.
class TestEditor : public QWidget, public ModifierPanelContent {
public:
    TestEditor() {
        auto* form = new QFormLayout(this);
        form->addRow(QStringLiteral("Radius"), new QSlider(Qt::Horizontal));
        form->addRow(QStringLiteral("Strength"), new QSlider(Qt::Horizontal));
        form->addRow(new QLabel(QStringLiteral("Changes apply as you drag.")));
    }
    std::shared_ptr<Layer> state() const override { return nullptr; }
    void flush() override { ++flushes; }
    void syncFromLayer() override {}
    bool close() override {
        ++closes;
        return false;
    }
    int flushes = 0;
    int closes = 0;
};

} // namespace

class TestFixedOverlaysGl : public QObject {
    Q_OBJECT
private slots:
    void usedInTheWindow();
};

void TestFixedOverlaysGl::usedInTheWindow() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    test::ScopedSettingsStore store;
    MainWindow window;
    auto doc = MainWindow::makeBlankDocument(300, 200);
    // A red square for the repeats to show, and a step for Undo to take back.
    test::paintStrokeStep(*doc);
    window.addDocument(doc, QString(), true);
    window.resize(1500, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CanvasWidget* canvas = window.canvasWidget();
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    // After the first fit of the painting, zoomed out so the repeats show around it.
    QTest::qWait(300);
    canvas->setZoom(0.5f);
    window.setWrapAround(true);
    OverlaySeamlessPanel* tiling = window.seamlessPanel();
    QVERIFY(tiling->isVisible());
    // The wrap-around notice out of the way of the screenshots.
    window.toast()->setClock([] { return int64_t(1) << 40; });
    window.toast()->onTick();
    QTest::qWait(300);

    // The repeat to the right of the painting and the painting itself, on the screen.
    const QPoint repeat = canvas->mapToGlobal(canvas->canvasToView(QPointF(300 * 1.5, 100)).toPoint());
    const QPoint painting = canvas->mapToGlobal(canvas->canvasToView(QPointF(150, 100)).toPoint());
    const QImage before = grabScreen(&window);
    before.save(test::artifactDir() + QStringLiteral("/tiling_undimmed.png"));
    QVERIFY2(qAbs(greyAround(before, repeat) - greyAround(before, painting)) < 10,
             "the repeat is drawn like the painting before dimming");

    // The painter drags the Dim handle most of the way.
    QSlider* slider = tiling->slider();
    const QRect handle = sliderHandle(slider);
    drag(slider, handle.center(), QPoint(slider->width() * 4 / 5, handle.center().y()));
    const int value = slider->value();
    QVERIFY2(value > 50, qPrintable(QString::number(value)));
    QCOMPARE(doc->wrapRepeatDim, float(value) / 100.0f);
    QCOMPARE(tiling->valueLabel()->text(), QString::number(value) + QLatin1Char('%'));
    QTest::qWait(300);
    const QImage after = grabScreen(&window);
    after.save(test::artifactDir() + QStringLiteral("/tiling_dimmed.png"));
    QVERIFY2(greyAround(after, repeat) < greyAround(before, repeat) - 60,
             qPrintable(
                 QStringLiteral("%1 -> %2").arg(greyAround(before, repeat)).arg(greyAround(after, repeat))));
    QVERIFY(qAbs(greyAround(after, painting) - greyAround(before, painting)) < 4);

    // The screencast keys: View > Screencast Keys, then Ctrl+Z on the canvas.
    window.commandMenuActions().screencastKeys->trigger();
    OverlayScreencast* keys = window.screencast();
    QVERIFY(keys->isVisible());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    canvas->setFocus();
    QTest::qWait(100);
    const QImage noKeys = grabScreen(&window);
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(keys->rows().size(), 1);
    QCOMPARE(keys->rows()[0].text, QStringLiteral("Ctrl+Z"));
    QCOMPARE(keys->rows()[0].label, QStringLiteral("Undo"));
    // The Undo entry ran once.
    QCOMPARE(keys->rows()[0].repeatCount, 1);
    QCOMPARE(doc->history->undoCount(), 0);
    QTest::qWait(200);
    const QImage withKeys = grabScreen(&window);
    withKeys.save(test::artifactDir() + QStringLiteral("/screencast_ctrl_z.png"));
    const QRect row(keys->mapToGlobal(QPoint(12, 0)), QSize(keys->rows()[0].width - 24, keys->rowHeight()));
    int changed = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (withKeys.pixel(x, y) != noKeys.pixel(x, y))
                ++changed;
    QVERIFY2(changed > row.width() * row.height() / 4, qPrintable(QString::number(changed)));
    window.commandMenuActions().screencastKeys->trigger();
    QVERIFY(!keys->isVisible());

    // The test editor beside the painting, widened by its right border.
    OverlayModifierPanel* modifier = window.modifierPanel();
    auto* editor = new TestEditor;
    modifier->setContent(editor, QStringLiteral("Test Editor"));
    QVERIFY(modifier->isVisible());
    QTest::qWait(200);
    const QRect hosted = modifier->geometry();
    drag(modifier, QPoint(hosted.width() - 2, hosted.height() / 2),
         QPoint(hosted.width() - 2 + 120, hosted.height() / 2));
    QCOMPARE(modifier->width(), hosted.width() + 120);
    QCOMPARE(modifier->height(), hosted.height());
    QTest::qWait(300);
    const QImage resized = grabScreen(&window);
    resized.save(test::artifactDir() + QStringLiteral("/modifier_resized.png"));
    // The frame reaches the new right edge: inside it the panel's fill, past it the canvas.
    const QPoint inside = modifier->mapToGlobal(QPoint(modifier->width() - 20, modifier->height() / 2));
    const QPoint beyond = modifier->mapToGlobal(QPoint(modifier->width() + 20, modifier->height() / 2));
    QVERIFY2(qAbs(greyAround(resized, inside) - greyAround(resized, beyond)) > 15,
             qPrintable(
                 QStringLiteral("%1 %2").arg(greyAround(resized, inside)).arg(greyAround(resized, beyond))));
    QTest::mouseClick(modifier->closeButton(), Qt::LeftButton);
    QVERIFY(!modifier->isVisible());
}

QTEST_MAIN(TestFixedOverlaysGl)
#include "test_fixed_overlays_gl.moc"
