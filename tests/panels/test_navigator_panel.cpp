// The navigator on the offscreen platform: the view-mode button, the wheel, the zoom value's
// presses and presets, the border options that follow the settings, and the picture with its
// camera rendered into an image and read at a few pixels.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

const QColor kBorder(255, 0, 0);
const QColor kLeft(0, 200, 0);
const QColor kRight(0, 0, 200);

QSlider* zoomSlider(NavigatorPanel& panel) {
    for (QSlider* s : panel.findChildren<QSlider*>())
        if (s->maximum() == 1000)
            return s;
    return nullptr;
}

QSlider* widthSlider(NavigatorPanel& panel) {
    for (QSlider* s : panel.findChildren<QSlider*>())
        if (s->maximum() == 8)
            return s;
    return nullptr;
}

QLabel* zoomLabel(NavigatorPanel& panel) {
    for (QLabel* l : panel.findChildren<QLabel*>())
        if (l->toolTip().startsWith("Zoom - click"))
            return l;
    return nullptr;
}

QAction* optionAction(NavigatorPanel& panel, const QString& text) {
    for (QMenu* m : panel.findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

// Left half kLeft, right half kRight: shows which way the picture is drawn.
QImage halves(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, x < w / 2 ? kLeft : kRight);
    return image;
}

QImage renderOf(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

struct Pixel {
    QPoint at;
    QColor colour;
};
using Pixels = QList<Pixel>;

// Counts the context-menu events a widget receives, its children's passed on to it included.
struct ContextMenuCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::ContextMenu;
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Pixels)

class TestNavigatorPanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void init() { AppSettings::instance().settings.clear(); }

    void modeButtonCycles() {
        NavigatorPanel panel;
        QToolButton* mode = nullptr;
        for (QToolButton* b : panel.findChildren<QToolButton*>())
            if (b->text() == "Img")
                mode = b;
        QVERIFY(mode);
        QCOMPARE(mode->toolTip(), QStringLiteral("Navigator view: painting (click to cycle)"));
        QSignalSpy spy(&panel, &NavigatorPanel::refreshRequested);
        const QStringList expected{"Grey", "Heat", "Ovr", "OvrG", "Split", "Img"};
        for (int i = 0; i < expected.size(); ++i) {
            QTest::mouseClick(mode, Qt::LeftButton);
            QCOMPARE(mode->text(), expected[i]);
            QCOMPARE(spy.size(), i + 1);
            QCOMPARE(panel.viewMode(), (i + 1) % 6);
        }
        QCOMPARE(mode->toolTip(), QStringLiteral("Navigator view: painting (click to cycle)"));
    }

    void wheelMovesTheSlider_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("end");
        QTest::newRow("notch up clamps at the top") << 990 << 120 << 1000;
        QTest::newRow("notch down clamps at the bottom") << 10 << -120 << 0;
        QTest::newRow("one notch is 30 steps") << 500 << 120 << 530;
        QTest::newRow("two notches down") << 500 << -240 << 440;
        QTest::newRow("half a notch") << 500 << 60 << 515;
        QTest::newRow("a sliver truncates to nothing") << 500 << 3 << 500;
    }
    void wheelMovesTheSlider() {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, end);
        NavigatorPanel panel;
        QSlider* slider = zoomSlider(panel);
        slider->setValue(start);
        QSignalSpy spy(&panel, &NavigatorPanel::zoomChanged);
        QWheelEvent wheel(QPointF(10, 10), panel.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&panel, &wheel);
        QVERIFY(wheel.isAccepted());
        QCOMPARE(slider->value(), end);
        QCOMPARE(spy.size(), end == start ? 0 : 1);
        if (end != start)
            QCOMPARE(spy.at(0).at(0).toFloat(), NavigatorPanel::zoomForSliderValue(end));
    }

    void zoomScaleIsLogarithmic() {
        QCOMPARE(NavigatorPanel::sliderValueForZoom(0.01f), 0);
        QCOMPARE(NavigatorPanel::sliderValueForZoom(64.0f), 1000);
        QCOMPARE(NavigatorPanel::sliderValueForZoom(1000.0f), 1000);
        QCOMPARE(NavigatorPanel::sliderValueForZoom(0.0001f), 0);
        QVERIFY(qAbs(NavigatorPanel::zoomForSliderValue(500) - 0.8f) < 0.001f);
        for (int v : {1, 250, 733, 999})
            QVERIFY(qAbs(NavigatorPanel::sliderValueForZoom(NavigatorPanel::zoomForSliderValue(v)) - v) <= 1);
    }

    void zoomLabelPresses() {
        NavigatorPanel panel;
        panel.resize(260, 200);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QLabel* label = zoomLabel(panel);
        QVERIFY(label);
        // The label takes the right button for its menu: no context menu may travel on to the
        // panel (and from there to the dock and the window, which would open theirs).
        ContextMenuCounter counter;
        panel.installEventFilter(&counter);
        QSignalSpy zooms(&panel, &NavigatorPanel::zoomChanged);
        QWindow* window = panel.windowHandle();
        const QPoint inWindow = label->mapTo(&panel, label->rect().center());

        // Through the window, as a real press arrives: the left button cycles to the next preset.
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow);
        QCOMPARE(label->text(), QStringLiteral("150%"));
        QCOMPARE(zooms.size(), 1);
        QCOMPARE(zooms.at(0).at(0).toFloat(), 1.5f);

        // The right button opens the presets at the pointer, 150 % checked.
        QStringList entries;
        QString checked;
        QPoint menuAt;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuAt = menu->pos();
            for (QAction* a : menu->actions()) {
                entries << a->text();
                if (a->isChecked())
                    checked = a->text();
            }
            menu->actions().at(0)->trigger();
            menu->close();
        });
        QTest::mouseClick(window, Qt::RightButton, {}, inWindow);
        QCOMPARE(entries, (QStringList{"25%", "50%", "75%", "100%", "150%", "200%"}));
        QCOMPARE(checked, QStringLiteral("150%"));
        QCOMPARE(menuAt, panel.mapToGlobal(inWindow));
        QCOMPARE(label->text(), QStringLiteral("25%"));
        QCOMPARE(counter.count, 0);
    }

    void presetCycle_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("100 to 150") << 100 << 150;
        QTest::newRow("150 to 200") << 150 << 200;
        QTest::newRow("200 wraps to 25") << 200 << 25;
        QTest::newRow("past 200 wraps") << 400 << 25;
        QTest::newRow("between presets") << 90 << 100;
        QTest::newRow("25 to 50") << 25 << 50;
    }
    void presetCycle() {
        QFETCH(int, from);
        QFETCH(int, to);
        NavigatorPanel panel;
        panel.applyZoomPreset(from);
        QSignalSpy spy(&panel, &NavigatorPanel::zoomChanged);
        panel.cycleZoomPreset();
        // One request: moving its own slider asks for nothing more.
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toFloat(), float(to) / 100.0f);
        QCOMPARE(zoomLabel(panel)->text(), QStringLiteral("%1%").arg(to));
        QCOMPARE(zoomSlider(panel)->value(), NavigatorPanel::sliderValueForZoom(float(to) / 100.0f));
    }

    // Shown at the floating navigator's size: the slider keeps travel enough that a short drag
    // is a short zoom, and + and - are buttons that step it by one notch.
    void signButtonsStepAndTheSliderHasTravel_data() {
        QTest::addColumn<QString>("sign");
        QTest::addColumn<int>("steps");
        QTest::newRow("+") << "+" << NavigatorPanel::kZoomStep;
        QTest::newRow("-") << "-" << -NavigatorPanel::kZoomStep;
    }

    void signButtonsStepAndTheSliderHasTravel() {
        QFETCH(QString, sign);
        QFETCH(int, steps);
        NavigatorPanel panel;
        panel.resize(260, 240);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSlider* slider = zoomSlider(panel);
        QVERIFY2(slider->width() >= NavigatorPanel::kZoomSliderMinWidth,
                 qPrintable(QString::number(slider->width())));
        // 25 px of travel is at most a third of the range (evenly over the zoom's logarithm),
        // not the whole of it.
        QVERIFY(25.0 / slider->width() <= 1.0 / 3.0);

        QToolButton* button = sign == QLatin1String("+") ? panel.zoomInButton() : panel.zoomOutButton();
        QVERIFY(button && button->isVisible());
        slider->setValue(500);
        QSignalSpy zooms(&panel, &NavigatorPanel::zoomChanged);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(slider->value(), 500 + steps);
        QCOMPARE(zooms.size(), 1);
        QCOMPARE(zooms.first().first().toFloat(), NavigatorPanel::zoomForSliderValue(500 + steps));
    }

    void hiddenBorderDisablesItsControls() {
        NavigatorPanel panel;
        QAction* show = optionAction(panel, "Show Camera Border");
        QAction* colour = optionAction(panel, "Border Colour...");
        QVERIFY(show && colour && widthSlider(panel));
        QVERIFY(show->isChecked() && colour->isEnabled() && widthSlider(panel)->isEnabled());
        QSignalSpy changes(&AppSettings::instance(), &AppSettings::navigatorBorderChanged);
        show->setChecked(false);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!AppSettings::instance().navigatorCameraBorderVisible());
        QVERIFY(!colour->isEnabled());
        QVERIFY(!widthSlider(panel)->isEnabled());
        QVERIFY(!panel.thumbnail()->borderVisible());
        AppSettings::instance().setNavigatorCameraBorderVisible(true);
        QVERIFY(show->isChecked() && colour->isEnabled() && widthSlider(panel)->isEnabled());
        QCOMPARE(changes.size(), 2); // the sync wrote nothing back
    }

    void widthSliderWritesTheSetting() {
        NavigatorPanel panel;
        QSignalSpy changes(&AppSettings::instance(), &AppSettings::navigatorBorderChanged);
        widthSlider(panel)->setValue(3);
        QCOMPARE(AppSettings::instance().navigatorCameraBorderThickness(), 3);
        QCOMPARE(panel.thumbnail()->borderWidth(), 3);
        QCOMPARE(changes.size(), 1);
        QVERIFY(panel.findChildren<QLabel*>().size() > 0);
        bool labelled = false;
        for (QLabel* l : panel.findChildren<QLabel*>())
            labelled |= l->text() == "3 px";
        QVERIFY(labelled);
    }

    void settingsFromOutsideRepaint() {
        NavigatorPanel panel;
        NavigatorThumbnail* t = panel.thumbnail();
        t->setParent(nullptr);
        t->resize(204, 104);
        t->setImage(halves(200, 100));
        t->setCanvasSize(200, 100);
        t->setCamera(50, 20, 60, 40);
        QCOMPARE(renderOf(*t).pixelColor(53, 40), QColor(0x35, 0x35, 0x35));
        AppSettings::instance().setNavigatorCameraBorderColour(kBorder);
        QCOMPARE(renderOf(*t).pixelColor(53, 40), kBorder);
        delete t;
    }

    void flipOptionReachesTheThumbnail() {
        NavigatorPanel panel;
        QVERIFY(panel.thumbnail()->flipWhenMirrored());
        QSignalSpy changes(&AppSettings::instance(), &AppSettings::navigatorBorderChanged);
        optionAction(panel, "Flip When Mirrored")->setChecked(false);
        QVERIFY(!panel.thumbnail()->flipWhenMirrored());
        QVERIFY(!AppSettings::instance().navigatorFlipWhenMirrored());
        QCOMPARE(changes.size(), 0);
    }

    void painting_data() {
        QTest::addColumn<QSize>("widget");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QRectF>("camera");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("round");
        QTest::addColumn<QSize>("splitPart"); // empty: a single picture
        QTest::addColumn<bool>("visible");
        QTest::addColumn<Pixels>("exact");
        QTest::addColumn<Pixels>("blended"); // partly border: neither the border nor the picture
        // A 200 x 100 picture in 204 x 104 lands at (2, 2) at scale 1.
        const QSize w(204, 104), pic(200, 100);
        const QRectF cam(50.3, 20.3, 60, 40);
        QTest::newRow("inside, width 1 snapped")
            << w << pic << pic << cam << 1 << false << true << false << QSize() << true
            << Pixels{{{53, 40}, kBorder}, {{52, 40}, kLeft},   {{54, 40}, kLeft}, {{111, 40}, kBorder},
                      {{112, 40}, kRight}, {{80, 23}, kBorder}, {{80, 22}, kLeft}, {{80, 61}, kBorder},
                      {{80, 62}, kLeft},   {{80, 40}, kLeft}}
            << Pixels{};
        // Unsnapped, the 2-pixel pen covers part of the columns either side of its middle one.
        QTest::newRow("inside, width 2 unsnapped")
            << w << pic << pic << cam << 2 << false << true << false << QSize() << true
            << Pixels{{{53, 40}, kBorder}} << Pixels{{{52, 40}, kLeft}, {{54, 40}, kLeft}};
        QTest::newRow("partly outside is clipped")
            << w << pic << pic << QRectF(150, -20, 100, 60) << 1 << false << true << false << QSize() << true
            << Pixels{{{153, 20}, kBorder}, {{170, 3}, kBorder}, {{201, 20}, kBorder},
                      {{170, 41}, kBorder}, {{170, 42}, kRight}, {{170, 20}, kRight}}
            << Pixels{};
        QTest::newRow("border hidden") << w << pic << pic << cam << 1 << false << true << false << QSize()
                                       << false << Pixels{{{53, 40}, kLeft}, {{80, 23}, kLeft}} << Pixels{};
        QTest::newRow("mirrored and flipped")
            << w << pic << pic << QRectF(0, 0, 50, 50) << 1 << true << true << false << QSize() << true
            << Pixels{{{20, 50}, kRight},
                      {{180, 50}, kLeft},
                      {{200, 30}, kBorder},
                      {{152, 30}, kBorder},
                      {{3, 30}, kRight}}
            << Pixels{};
        QTest::newRow("mirrored, flip off")
            << w << pic << pic << QRectF(0, 0, 50, 50) << 1 << true << false << false << QSize() << true
            << Pixels{{{20, 60}, kLeft},
                      {{180, 50}, kRight},
                      {{3, 30}, kBorder},
                      {{51, 30}, kBorder},
                      {{200, 30}, kRight}}
            << Pixels{};
        // The painting is the left 100 x 100 of the picture; the heat map beside it is never
        // flipped over and never carries the camera.
        QTest::newRow("split, mirrored")
            << w << pic << QSize(100, 100) << QRectF(0, 0, 50, 50) << 1 << true << true << false
            << QSize(100, 100) << true
            << Pixels{{{10, 60}, kLeft},   {{150, 60}, kRight}, {{3, 30}, kBorder},
                      {{51, 30}, kBorder}, {{151, 30}, kRight}, {{103, 30}, kRight}}
            << Pixels{};
        QTest::newRow("round canvas") << QSize(204, 204) << QSize(200, 200) << QSize(200, 200) << QRectF()
                                      << 1 << false << true << true << QSize() << true
                                      << Pixels{{{4, 4}, QColor(40, 40, 40)},
                                                {{199, 199}, QColor(40, 40, 40)},
                                                {{4, 199}, QColor(40, 40, 40)},
                                                {{60, 102}, kLeft},
                                                {{140, 102}, kRight}}
                                      << Pixels{};
    }
    void painting() {
        QFETCH(QSize, widget);
        QFETCH(QSize, picture);
        QFETCH(QSize, canvas);
        QFETCH(QRectF, camera);
        QFETCH(int, width);
        QFETCH(bool, mirrored);
        QFETCH(bool, flip);
        QFETCH(bool, round);
        QFETCH(QSize, splitPart);
        QFETCH(bool, visible);
        QFETCH(Pixels, exact);
        QFETCH(Pixels, blended);
        NavigatorThumbnail t;
        t.resize(widget);
        t.setImage(halves(picture.width(), picture.height()));
        t.setCanvasSize(canvas.width(), canvas.height());
        t.setCamera(float(camera.x()), float(camera.y()), float(camera.width()), float(camera.height()));
        t.setCameraBorder(kBorder, width, visible);
        t.setFlipWhenMirrored(flip);
        t.setMirrored(mirrored);
        t.setRoundCanvas(round);
        if (!splitPart.isEmpty())
            t.setSideBySide(true, splitPart.width(), splitPart.height());
        const QImage image = renderOf(t);
        image.save(QStringLiteral("%1/navigator_%2.png")
                       .arg(qEnvironmentVariable("VESK_TEST_ARTIFACTS", QDir::tempPath()),
                            QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',')));
        for (const Pixel& p : exact)
            QVERIFY2(image.pixelColor(p.at) == p.colour,
                     qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                    .arg(p.at.x())
                                    .arg(p.at.y())
                                    .arg(image.pixelColor(p.at).name(), p.colour.name())));
        for (const Pixel& p : blended) {
            const QColor c = image.pixelColor(p.at);
            QVERIFY2(c != kBorder && c != p.colour && c.red() > 20,
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(p.at.x()).arg(p.at.y()).arg(c.name())));
        }
    }

    void panToCanvasPoints_data() {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QPointF>("canvas");
        // A 200 x 100 picture drawn at (2, 2) in the 204 x 104 thumbnail, for a 400 x 200 canvas.
        QTest::newRow("plain") << QPointF(52, 42) << false << true << false << QPointF(100, 80);
        QTest::newRow("far corner") << QPointF(202, 102) << false << true << false << QPointF(400, 200);
        QTest::newRow("mirrored: left edge is the right edge")
            << QPointF(2, 2) << true << true << false << QPointF(400, 0);
        QTest::newRow("mirrored, flip off: left edge stays left")
            << QPointF(2, 2) << true << false << false << QPointF(0, 0);
        QTest::newRow("flip on, not mirrored") << QPointF(2, 2) << false << true << false << QPointF(0, 0);
        QTest::newRow("outside the picture pans outside")
            << QPointF(0, 103) << false << true << false << QPointF(-4, 202);
        QTest::newRow("split clamps the same point into the canvas")
            << QPointF(0, 103) << false << true << true << QPointF(0, 200);
        QTest::newRow("split clamps, mirrored without a flip")
            << QPointF(150, 103) << true << true << true << QPointF(400, 200);
    }
    void panToCanvasPoints() {
        QFETCH(QPointF, click);
        QFETCH(bool, mirrored);
        QFETCH(bool, flip);
        QFETCH(bool, split);
        QFETCH(QPointF, canvas);
        NavigatorThumbnail t;
        t.resize(204, 104);
        t.setImage(halves(200, 100));
        t.setCanvasSize(400, 200);
        t.setMirrored(mirrored);
        t.setFlipWhenMirrored(flip);
        if (split)
            t.setSideBySide(true, 100, 100);
        QSignalSpy spy(&t, &NavigatorThumbnail::panRequested);
        QTest::mousePress(&t, Qt::LeftButton, {}, click.toPoint());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toFloat(), float(canvas.x()));
        QCOMPARE(spy.at(0).at(1).toFloat(), float(canvas.y()));
    }

    // The slider's 525 is a zoom of 99.6 %: the readout, the preset menu and the cycle all
    // round it to 100 %.
    void nearlyOneHundredPercentCountsAsIt() {
        NavigatorPanel panel;
        QSignalSpy zooms(&panel, &NavigatorPanel::zoomChanged);
        zoomSlider(panel)->setValue(525);
        QCOMPARE(zooms.size(), 1);
        QVERIFY2(qAbs(panel.zoom() - 0.996f) < 0.0005f, qPrintable(QString::number(panel.zoom())));
        QCOMPARE(zoomLabel(panel)->text(), QStringLiteral("100%"));

        QStringList checked;
        QTimer::singleShot(0, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->isChecked())
                    checked << a->text();
            menu->close();
        });
        panel.showZoomPresetMenu(QPoint(100, 100));
        QCOMPARE(checked, QStringList{"100%"});
        QCOMPARE(zooms.size(), 1);

        panel.cycleZoomPreset();
        QCOMPARE(zooms.size(), 2);
        QCOMPARE(zooms.at(1).at(0).toFloat(), 1.5f);
        QCOMPARE(zoomLabel(panel)->text(), QStringLiteral("150%"));
    }

    void presetEmitsOnce() {
        NavigatorPanel panel;
        QSignalSpy zooms(&panel, &NavigatorPanel::zoomChanged);
        panel.applyZoomPreset(150);
        QCOMPARE(zooms.size(), 1);
        QCOMPARE(zooms.at(0).at(0).toFloat(), 1.5f);
        QCOMPARE(zoomSlider(panel)->value(), NavigatorPanel::sliderValueForZoom(1.5f));
    }

    // Mirroring and the flip option change the picture only together, so only then is it
    // drawn again.
    void repaintsOnlyWhatShows_data() {
        QTest::addColumn<bool>("toggleMirror"); // else the flip option is toggled
        QTest::addColumn<bool>("flip");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("mirror with flip on") << true << true << false << true;
        QTest::newRow("mirror with flip off") << true << false << false << false;
        QTest::newRow("flip while mirrored") << false << false << true << true;
        QTest::newRow("flip while not mirrored") << false << false << false << false;
    }
    void repaintsOnlyWhatShows() {
        QFETCH(bool, toggleMirror);
        QFETCH(bool, flip);
        QFETCH(bool, mirrored);
        QFETCH(bool, repaint);
        NavigatorThumbnail t;
        t.resize(204, 104);
        t.setImage(halves(200, 100));
        t.setCanvasSize(400, 200);
        t.setFlipWhenMirrored(flip);
        t.setMirrored(mirrored);
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QCoreApplication::processEvents();
        struct PaintCounter : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                count += e->type() == QEvent::Paint;
                return false;
            }
        } paints;
        t.installEventFilter(&paints);
        if (toggleMirror)
            t.setMirrored(!mirrored);
        else
            t.setFlipWhenMirrored(!flip);
        QCoreApplication::processEvents();
        QCOMPARE(paints.count > 0, repaint);
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestNavigatorPanel)
#include "test_navigator_panel.moc"
