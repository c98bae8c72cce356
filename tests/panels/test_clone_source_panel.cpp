// The clone source panel on the offscreen platform, driven through its real interface: the
// callbacks a fake owner installs record every call. The slider pause, Reset, "Sample bg", the
// narrow layouts, and the view rendered into an image with its click mapping.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/clone_source_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <memory>
#include <vector>

using namespace vesk;

namespace {

struct HsbCall {
    float h, s, b;
};

// The owner's side: what the panel fetches, and every change it passes back.
struct FakeOwner {
    // Null unless a test sets it, so by default the owner offers a status but no picture.
    QImage sample;
    QString status = QStringLiteral("Sample 4 x 4 at canvas (0, 0)");
    CloneSourceOverlay overlay;
    std::vector<HsbCall> hsb;
    // Counts calls of fetchSample alone; the tests read it as the number of times the panel has
    // refreshed.
    int fetches = 0;
    int resamples = 0;
    std::vector<bool> fits;
    std::vector<bool> alphas;

    // Installing fetches nothing by itself, so counts start at 0 on a hidden panel. The callbacks
    // keep a pointer to this owner, which must therefore stay where it is for as long as the panel
    // may call them.
    void install(CloneSourcePanel& panel) {
        panel.fetchSample = [this] {
            ++fetches;
            return sample;
        };
        panel.fetchStatus = [this] { return status; };
        panel.fetchOverlay = [this] { return overlay; };
        panel.applyHsb = [this](float h, float s, float b) { hsb.push_back({h, s, b}); };
        panel.resample = [this] { ++resamples; };
        panel.setFit = [this](bool on) { fits.push_back(on); };
        panel.setSourceAlpha = [this](bool on) { alphas.push_back(on); };
    }
};

// Searches all descendants, not just direct children, for an exact text and returns the first
// match, or null when there is none. The type matters: a label and a button with the same text are
// told apart by T.
template <class T> T* byText(QWidget& w, const QString& text) {
    for (T* c : w.findChildren<T*>())
        if (c->text() == text)
            return c;
    return nullptr;
}

// Sliders carry no text, so their tool tip serves as the name. Null when none matches.
QSlider* slider(QWidget& w, const QString& tip) {
    for (QSlider* s : w.findChildren<QSlider*>())
        if (s->toolTip() == tip)
            return s;
    return nullptr;
}

// Painting runs synchronously here, without the widget being shown. The image is cleared first
// because a new QImage holds arbitrary pixels, and with DrawChildren as the only flag the window
// background is not asked for.
QImage renderOf(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Each pixel's colour says where it came from in the sample.
QImage coordinateSample(int w, int h) {
    // Red holds the column and green the row, both modulo 256. In the 300-wide sample, column 256
    // therefore looks like column 0 again; the pixels the tests probe stay below that.
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x % 256, y % 256, 90));
    return image;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int count = 0;
    explicit PaintCounter(QWidget& w) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false lets the event go on to the widget, which still paints as usual while
        // being counted. The filter sits on this one widget, so paints of its children are not
        // counted.
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A position in the rendered view and the exact colour expected there.
struct Pixel {
    QPoint at;
    QColor colour;
};
using Pixels = QList<Pixel>;

} // namespace

// Test columns store their values through Qt's meta-type system, so both types have to be declared
// to it. The macro specialises a Qt template and must stand outside any namespace.
Q_DECLARE_METATYPE(Pixels)
Q_DECLARE_METATYPE(vesk::CloneSourceOverlay)

class TestCloneSourcePanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // Runs before each test function and each data row, so a setting stored by one test, such as
    // the sample background, is gone when the next one builds its panel.
    void init() { AppSettings::instance().settings.clear(); }

    // No owner is installed here. Fit starts off and Src alpha starts on, so both calls really
    // toggle the box and reach the place where the panel would use its callback.
    void emptyCallbacksAreSkipped() {
        CloneSourcePanel panel;
        panel.refresh();
        QTest::mouseClick(byText<QPushButton>(panel, "Resample"), Qt::LeftButton);
        QTest::mouseClick(byText<QPushButton>(panel, "Reset"), Qt::LeftButton);
        byText<QCheckBox>(panel, "Fit")->setChecked(true);
        byText<QCheckBox>(panel, "Src alpha")->setChecked(false);
        QVERIFY(byText<QLabel>(panel, "No clone source"));
        QVERIFY(panel.view()->image().isNull());
    }

    void sliderDragAppliesOnceAfterAPause() {
        CloneSourcePanel panel;
        FakeOwner owner;
        owner.install(panel);
        QSlider* hue = slider(panel, "Hue shift (degrees)");
        QVERIFY(hue);
        // Nine values, 10 to 90, arrive about 5 ms apart. Each change has to start the pause
        // again, or a call with an earlier value would be recorded before the loop ends.
        for (int v = 10; v <= 90; v += 10) {
            hue->setValue(v);
            QTest::qWait(5);
        }
        QCOMPARE(owner.hsb.size(), size_t(0));
        // Taken before the pause runs out. The panel is hidden and does not poll, so a higher
        // count afterwards comes from the refresh that follows the applied change.
        const int fetchesBefore = owner.fetches;
        QTRY_COMPARE_WITH_TIMEOUT(owner.hsb.size(), size_t(1), 1000);
        QCOMPARE(owner.hsb[0].h, 90.0f);
        QCOMPARE(owner.hsb[0].s, 0.0f);
        QCOMPARE(owner.hsb[0].b, 0.0f);
        QVERIFY(owner.fetches > fetchesBefore); // applied, then shown
        // The hue slider passes its value on in degrees, 90 as 90.0, while this one is in
        // hundredths: -50 arrives as -0.5.
        slider(panel, "Saturation offset")->setValue(-50);
        QTRY_COMPARE_WITH_TIMEOUT(owner.hsb.size(), size_t(2), 1000);
        QCOMPARE(owner.hsb[1].s, -0.5f);
        // Time for a repeating timer to fire again; the count staying at 2 shows that one change
        // gives one call.
        QTest::qWait(100);
        QCOMPARE(owner.hsb.size(), size_t(2));
    }

    void resetAppliesZerosOnce() {
        CloneSourcePanel panel;
        FakeOwner owner;
        owner.install(panel);
        // Two sliders moved within one pause are applied together, hence a single call below.
        slider(panel, "Hue shift (degrees)")->setValue(40);
        slider(panel, "Brightness offset")->setValue(20);
        QTRY_COMPARE_WITH_TIMEOUT(owner.hsb.size(), size_t(1), 1000);
        QTest::mouseClick(byText<QPushButton>(panel, "Reset"), Qt::LeftButton);
        // Compared straight after the click, with no waiting: Reset applies at once and does not
        // go through the pause.
        QCOMPARE(owner.hsb.size(), size_t(2));
        QCOMPARE(owner.hsb[1].h, 0.0f);
        QCOMPARE(owner.hsb[1].b, 0.0f);
        for (const char* tip : {"Hue shift (degrees)", "Saturation offset", "Brightness offset"})
            QCOMPARE(slider(panel, tip)->value(), 0);
        // Setting the sliders back to 0 changes two of their values, which could start the pause
        // again and apply the zeros a second time. The wait would let that call show.
        QTest::qWait(100);
        QCOMPARE(owner.hsb.size(), size_t(2)); // nothing more through the timer
    }

    void optionsReachTheOwner() {
        CloneSourcePanel panel;
        FakeOwner owner;
        owner.install(panel);
        // The panel is never shown, so its timer adds no fetches and the counts below can be
        // exact.
        const int fetches = owner.fetches;
        byText<QCheckBox>(panel, "Fit")->setChecked(true);
        QCOMPARE(owner.fits, std::vector<bool>{true});
        QCOMPARE(owner.fetches, fetches + 1);
        byText<QCheckBox>(panel, "Src alpha")->setChecked(false);
        QCOMPARE(owner.alphas, std::vector<bool>{false});
        // Unchanged since Fit: switching Src alpha tells the owner but does not fetch the sample
        // again, whereas Fit and Resample each fetch once.
        QCOMPARE(owner.fetches, fetches + 1);
        QTest::mouseClick(byText<QPushButton>(panel, "Resample"), Qt::LeftButton);
        QCOMPARE(owner.resamples, 1);
        QCOMPARE(owner.fetches, fetches + 2);
        // Chequer and 1:1 concern the display, so they are checked on the view itself.
        byText<QCheckBox>(panel, "Chequer")->setChecked(false);
        QVERIFY(!panel.view()->chequer());
        byText<QCheckBox>(panel, "1:1")->setChecked(true);
        QVERIFY(panel.view()->actualSize());
    }

    void sampleBackgroundWritesOnlyAChange() {
        AppSettings& settings = AppSettings::instance();
        CloneSourcePanel panel;
        QCheckBox* box = byText<QCheckBox>(panel, "Sample bg");
        QVERIFY(!box->isChecked());
        QSignalSpy spy(&settings, &AppSettings::cloneSampleBackgroundChanged);
        {
            // Ticks the box without its toggled signal, leaving it out of step with the stored
            // value, which is still off. The inner scope ends the blocking before the next call;
            // otherwise that call would be silent too and the test would prove nothing.
            const QSignalBlocker block(box);
            box->setChecked(true);
        }
        box->setChecked(false); // back to the stored value
        QCOMPARE(spy.size(), 0);
        // The key must be absent altogether, as writing the default value would also count as a
        // write.
        QVERIFY(!settings.settings.contains(QStringLiteral("brush/cloneSampleBackground")));
        box->setChecked(true);
        QCOMPARE(spy.size(), 1);
        QVERIFY(settings.cloneSampleBackground());
    }

    // A change made elsewhere is shown and never written back: the one signal is the setter's.
    void sampleBackgroundFollowsTheSetting() {
        AppSettings& settings = AppSettings::instance();
        CloneSourcePanel panel;
        CloneSourcePanel other;
        QCheckBox* box = byText<QCheckBox>(panel, "Sample bg");
        QSignalSpy spy(&settings, &AppSettings::cloneSampleBackgroundChanged);
        // Counts the box's own signal. It stays at 0 although the box becomes ticked, so the panel
        // updates it with signals blocked and cannot write the value back.
        QSignalSpy toggles(box, &QCheckBox::toggled);
        settings.setCloneSampleBackground(true);
        QVERIFY(box->isChecked());
        QVERIFY(byText<QCheckBox>(other, "Sample bg")->isChecked());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(toggles.size(), 0);
        // Toggled on one panel: the other follows, and still only one signal per change.
        byText<QCheckBox>(other, "Sample bg")->setChecked(false);
        QVERIFY(!box->isChecked());
        // One signal for the setter's change and one for this toggle; an echo from the following
        // panel would make it more.
        QCOMPARE(spy.size(), 2);
        QVERIFY(!settings.cloneSampleBackground());
    }

    void timerPollsOnlyWhileVisible() {
        CloneSourcePanel panel;
        FakeOwner owner;
        owner.install(panel);
        // Long enough for a running timer to have polled; nothing calls refresh here, so any fetch
        // would be the timer's.
        QTest::qWait(500);
        QCOMPARE(owner.fetches, 0);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(owner.fetches > 0, 1000);
        QVERIFY(byText<QLabel>(panel, owner.status));
    }

    // Behind another tab of its dock the panel is visible to Qt but not on screen: each refresh
    // there would only make the window compose itself again for nothing.
    void timerWaitsBehindAnotherTab() {
        QMainWindow window;
        auto* cloneDock = new QDockWidget(QStringLiteral("Clone Source"), &window);
        auto* panel = new CloneSourcePanel(cloneDock);
        cloneDock->setWidget(panel);
        auto* layersDock = new QDockWidget(QStringLiteral("Layers"), &window);
        layersDock->setWidget(new QLabel(QStringLiteral("layers"), layersDock));
        window.addDockWidget(Qt::RightDockWidgetArea, cloneDock);
        window.tabifyDockWidget(cloneDock, layersDock);
        window.resize(600, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        layersDock->raise();
        // The owner is installed only once the panel is fully covered. Polls made while its tab
        // was still in front are thus left out of the count.
        QTRY_VERIFY(panel->visibleRegion().isEmpty());
        FakeOwner owner;
        owner.install(*panel);
        QTest::qWait(900);
        QCOMPARE(owner.fetches, 0);
        // Bringing the tab forward must start the fetches again without any call to refresh.
        cloneDock->raise();
        QTRY_VERIFY_WITH_TIMEOUT(owner.fetches > 0, 1000);
    }

    // The panel polls: a poll that brings the same sample and marker repaints nothing.
    void unchangedSampleRepaintsNothing() {
        CloneSourceView view;
        view.resize(120, 90);
        view.show();
        // A widget that is not exposed gets no paint events, and a count of 0 would then mean
        // nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage sample = coordinateSample(16, 12);
        CloneSourceOverlay overlay;
        overlay.valid = 1;
        overlay.radius = 3.0f;
        view.setImage(sample);
        view.setOverlay(overlay);
        // Delivers the repaint asked for by the first image and marker before counting starts.
        QCoreApplication::processEvents();
        PaintCounter paints(view);
        // A deep copy has its own buffer and cache key, so the view stays quiet only if it
        // compares the pixels and not the image's identity.
        view.setImage(sample.copy()); // the same pixels in another image
        view.setOverlay(overlay);
        QTest::qWait(50);
        QCOMPARE(paints.count, 0);
        // Moving the marker alone, with the same picture, must repaint.
        overlay.x = 2.0f;
        view.setOverlay(overlay);
        QTRY_VERIFY(paints.count > 0);
        const int afterMarker = paints.count;
        QImage changed = sample.copy();
        // A single differing pixel is enough to count as a new sample.
        changed.setPixelColor(0, 0, Qt::red);
        view.setImage(changed);
        QTRY_VERIFY(paints.count > afterMarker);
        QCOMPARE(view.image(), changed);
    }

    void narrowPanelsMoveRows() {
        // In a dock the panel can be narrower than its layout would like; a child of a plain
        // host gets exactly the width it is given.
        QWidget host;
        host.resize(320, 520);
        CloneSourcePanel panel(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QPushButton* reset = byText<QPushButton>(panel, "Reset");
        QPushButton* resample = byText<QPushButton>(panel, "Resample");
        QCheckBox* chequer = byText<QCheckBox>(panel, "Chequer");
        QCheckBox* fit = byText<QCheckBox>(panel, "Fit");
        QCheckBox* sampleBg = byText<QCheckBox>(panel, "Sample bg");
        QCheckBox* srcAlpha = byText<QCheckBox>(panel, "Src alpha");
        // Positions are mapped to the panel, so they can be compared whatever parent each widget
        // has.
        auto topIn = [&](QWidget* w) { return w->mapTo(&panel, QPoint(0, 0)).y(); };
        auto leftIn = [&](QWidget* w) { return w->mapTo(&panel, QPoint(0, 0)).x(); };
        struct Step {
            int width;
            bool buttonsBelow;
            bool sampleBgBelow;
        };
        // At 300 everything fits beside its neighbours, at 250 the two buttons drop to a row
        // below, and at 220 Sample bg does as well. The last step widens the panel again to check
        // that the rows move back.
        for (const Step& step : {Step{300, false, false}, Step{250, true, false}, Step{220, true, true},
                                 Step{300, false, false}}) {
            panel.setGeometry(0, 0, step.width, 500);
            QApplication::processEvents();
            // A resize can leave layout work pending. Activating the layout and handling events on
            // both sides of it settles the geometry before positions are read.
            panel.layout()->activate();
            QApplication::processEvents();
            const QString where = QStringLiteral("at width %1").arg(step.width);
            QVERIFY2(reset->isVisible() && resample->isVisible() && sampleBg->isVisible(), qPrintable(where));
            // Below means more than half the check box's height under its top, so small
            // differences of alignment within one row do not count. With a top of 10 and a height
            // of 20, a button at 12 shares the row and one at 34 does not.
            QVERIFY2((topIn(reset) > topIn(chequer) + chequer->height() / 2) == step.buttonsBelow,
                     qPrintable(where));
            // The buttons move as a pair: on either row they share a top, with Resample to the
            // right of Reset.
            QVERIFY2(topIn(resample) == topIn(reset) && leftIn(resample) > leftIn(reset), qPrintable(where));
            QVERIFY2((topIn(sampleBg) > topIn(fit) + fit->height() / 2) == step.sampleBgBelow,
                     qPrintable(where));
            if (!step.sampleBgBelow)
                QVERIFY2(leftIn(sampleBg) > leftIn(srcAlpha), qPrintable(where));
        }
    }

    // Every row is drawn in a view of 140 x 140. The drawn column is the sample's rectangle in
    // view coordinates, which may reach outside the view, and the pixels are probes in and around
    // it.
    void viewRendering_data() {
        QTest::addColumn<QImage>("sample");
        QTest::addColumn<bool>("actualSize");
        QTest::addColumn<bool>("chequer");
        QTest::addColumn<CloneSourceOverlay>("marker");
        QTest::addColumn<QRect>("drawn");
        QTest::addColumn<Pixels>("pixels");
        // The scale is 140 / 20 = 7. The drawn sample starts at x = 66, so x = 65 is the one-pixel
        // border and x = 64 the background. The probes are on row 10, well away from the marker,
        // whose centre is on row 70.
        QImage thin(1, 20, QImage::Format_ARGB32);
        thin.fill(QColor(200, 0, 0));
        // Fitted: 1 x 20 becomes 7 x 140, centred at x = 69 - 3.
        QTest::newRow("one pixel wide")
            << thin << false << true << CloneSourceOverlay{1, 0, 0.5f, 10.0f, 0.5f} << QRect(66, 0, 7, 140)
            << Pixels{{{68, 10}, QColor(200, 0, 0)},
                      {{64, 10}, QColor(0x19, 0x19, 0x19)},
                      {{65, 10}, QColor(0x5a, 0x5a, 0x5a)}};
        // The offsets are (140 - 300) / 2 = -80 and (140 - 200) / 2 = -30, so view pixel (0, 0)
        // shows sample pixel (80, 30) and (139, 139) shows (219, 169).
        const QImage big = coordinateSample(300, 200);
        QTest::newRow("1:1 larger than the view is centred and cropped")
            << big << true << true << CloneSourceOverlay{} << QRect(-80, -30, 300, 200)
            << Pixels{{{0, 0}, big.pixelColor(80, 30)},
                      {{139, 139}, big.pixelColor(219, 169)},
                      {{70, 5}, big.pixelColor(150, 35)}};
        QImage clear(13, 9, QImage::Format_ARGB32);
        clear.fill(Qt::transparent);
        // A square is light when its column and row numbers add up to an even number. Pixel (71,
        // 72) is 8 right and 7 down from the corner, square (1, 0), so dark; (75, 73) is 12 right
        // and 8 down, square (1, 1), so light.
        const QColor light(0x69, 0x69, 0x69), dark(0x46, 0x46, 0x46);
        // 13 x 9 at (63, 65): squares of 8 from the corner, the last ones cut short.
        QTest::newRow("chequer on an odd size")
            << clear << true << true << CloneSourceOverlay{} << QRect(63, 65, 13, 9)
            << Pixels{{{63, 65}, light},
                      {{70, 72}, light},
                      {{71, 72}, dark},
                      {{75, 65}, dark},
                      {{70, 73}, dark},
                      {{75, 73}, light},
                      {{76, 73}, QColor(0x5a, 0x5a, 0x5a)},
                      {{75, 74}, QColor(0x5a, 0x5a, 0x5a)},
                      {{77, 73}, QColor(0x19, 0x19, 0x19)}};
        // With the chequer off, a transparent sample shows one flat colour, the same at both ends
        // of the rectangle.
        QTest::newRow("no chequer") << clear << true << false << CloneSourceOverlay{} << QRect(63, 65, 13, 9)
                                    << Pixels{{{63, 65}, QColor(0x28, 0x28, 0x28)},
                                              {{75, 73}, QColor(0x28, 0x28, 0x28)}};
        // The two probes, the middle and a point five pixels from the top, must keep the sample's
        // grey: the marker outlines the sample and does not tint it.
        QImage grey(40, 40, QImage::Format_ARGB32);
        grey.fill(QColor(128, 128, 128));
        // Fitted 140 x 140: the whole-sample frame sits one pixel inside.
        QTest::newRow("fit marker frames the sample")
            << grey << false << true << CloneSourceOverlay{1, 1, 0, 0, 0} << QRect(0, 0, 140, 140)
            << Pixels{{{70, 70}, QColor(128, 128, 128)}, {{70, 5}, QColor(128, 128, 128)}};
    }
    void viewRendering() {
        QFETCH(QImage, sample);
        QFETCH(bool, actualSize);
        QFETCH(bool, chequer);
        QFETCH(CloneSourceOverlay, marker);
        QFETCH(QRect, drawn);
        QFETCH(Pixels, pixels);
        CloneSourceView view;
        view.resize(140, 140);
        view.setImage(sample);
        view.setActualSize(actualSize);
        view.setChequer(chequer);
        view.setOverlay(marker);
        // Has to come before drawnRect is read, as the view works out that rectangle while
        // painting.
        const QImage image = renderOf(view);
        QCOMPARE(view.drawnRect(), drawn);
        for (const Pixel& p : pixels)
            QVERIFY2(image.pixelColor(p.at) == p.colour,
                     qPrintable(QStringLiteral("(%1, %2) is %3, not %4")
                                    .arg(p.at.x())
                                    .arg(p.at.y())
                                    .arg(image.pixelColor(p.at).name(), p.colour.name())));
        if (marker.valid) {
            // The marker's blue shows: on the cross of a point marker, on the frame of a fit one.
            const QPoint probe = marker.wholeSample ? QPoint(70, 1) : QPoint(drawn.left() + 3 + 2, 70);
            QVERIFY2(image.pixelColor(probe).blue() > 120, qPrintable(image.pixelColor(probe).name()));
        }
    }

    void clicksMapToSamplePixels_data() {
        QTest::addColumn<QImage>("sample");
        QTest::addColumn<bool>("actualSize");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QPointF>("pixel");
        const QImage big = coordinateSample(300, 200);
        const QImage wide = coordinateSample(100, 50); // fitted 140 x 70 at (0, 35)
        // At 1:1 the sample starts at (-80, -30), so the click maps to 10.5 + 80 = 90.5 and 20.25
        // + 30 = 50.25.
        QTest::newRow("1:1, cropped")
            << big << true << QPointF(10.5, 20.25) << Qt::LeftButton << true << QPointF(90.5, 50.25);
        // The scale is 140 / 100 = 1.4, so the click maps to 70 / 1.4 = 50 and (52.5 - 35) / 1.4 =
        // 12.5.
        QTest::newRow("fitted") << wide << false << QPointF(70, 52.5) << Qt::LeftButton << true
                                << QPointF(50, 12.5);
        // Row 20 lies in the empty band above the sample, which starts at row 35.
        QTest::newRow("outside the sample")
            << wide << false << QPointF(70, 20) << Qt::LeftButton << false << QPointF();
        QTest::newRow("right button")
            << wide << false << QPointF(70, 52.5) << Qt::RightButton << false << QPointF();
        QTest::newRow("no sample") << QImage() << false << QPointF(70, 70) << Qt::LeftButton << false
                                   << QPointF();
    }
    void clicksMapToSamplePixels() {
        QFETCH(QImage, sample);
        QFETCH(bool, actualSize);
        QFETCH(QPointF, click);
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, picked);
        QFETCH(QPointF, pixel);
        CloneSourceView view;
        view.resize(140, 140);
        view.setImage(sample);
        view.setActualSize(actualSize);
        std::vector<QPointF> picks;
        view.pickAt = [&](float x, float y) { picks.emplace_back(x, y); };
        const QImage image = renderOf(view); // the drawn rectangle comes from painting
        if (sample.isNull()) {
            QVERIFY(!view.drawnRect().isValid());
            // The two-line message is drawn in the middle of the view.
            int ink = 0;
            // Without a sample there is only background and text, so any pixel that differs from
            // the background belongs to the message.
            for (int y = 40; y < 100; ++y)
                for (int x = 0; x < 140; ++x)
                    ink += image.pixelColor(x, y) != QColor(0x19, 0x19, 0x19);
            QVERIFY(ink > 50);
        }
        // Built by hand because QTest::mouseClick takes whole pixels, while these clicks have
        // fractions. The press alone must pick, and sendEvent returns after it has been handled,
        // so the picks can be compared at once.
        QMouseEvent press(QEvent::MouseButtonPress, click, view.mapToGlobal(click), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &press);
        QCOMPARE(picks.size(), size_t(picked ? 1 : 0));
        if (picked) {
            // The picks arrive as floats and are compared as doubles with a very small tolerance.
            // The expected values, such as 90.5 and 12.5, are exact in both types; a value like
            // 0.1 would not match.
            QCOMPARE(picks[0].x(), pixel.x());
            QCOMPARE(picks[0].y(), pixel.y());
        }
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestCloneSourcePanel)
#include "test_clone_source_panel.moc"
