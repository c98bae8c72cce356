// What a painter sees of the clone source panel: fed from a real canvas widget whose clone
// sample was frozen from a painted document, in a real X window read back from the X server.
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "canvas/clone_source_status.h"
#include "canvas/image_pane_renderer.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/panels/clone_source_panel.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Sky, sun and hill, so the sample shows a picture.
QImage landscape(int w, int h) {
    // QImage leaves its pixels uninitialised, so the sky has to cover the whole rectangle before
    // anything else is drawn.
    QImage image(w, h, QImage::Format_RGBA8888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    // For the 600 x 400 picture used below, the sun is centred at (360, 140) with radius 40.
    p.drawEllipse(QPointF(w * 0.6, h * 0.35), h * 0.1, h * 0.1);
    p.setBrush(QColor(60, 140, 70));
    // At 600 x 400 the ellipse spans x from -120 to 720 and y from 220 to 580, so the sides and
    // the bottom run off the picture and only the top of the curve shows as a hill.
    p.drawEllipse(QRectF(-w * 0.2, h * 0.55, w * 1.4, h * 0.9));
    return image;
}

// Counts the pixels whose red, green and blue each lie within tolerance of the colour, the limit
// included. The area is clipped to the image first, so no pixel outside it is read, and an area
// that misses the image gives 0.
int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance &&
                 std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

} // namespace

class TestCloneSourceOnCanvasGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
        // Set before the first canvas is made, so that the canvas below gets this renderer. It
        // takes its pictures from a static map keyed by the document view's address.
        CanvasWidget::setRendererFactory([] { return std::make_unique<test::ImagePaneRenderer>(); });
    }

    void frozenSampleInThePanel() {
        const QImage picture = landscape(600, 400);
        auto doc =
            std::make_shared<Document>(600, 400, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        doc->layers->activeLayer()->pixels->loadFromImage(picture);
        CanvasWidget canvas;
        canvas.resize(320, 240);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        auto view = canvasDocumentFor(doc);
        // The picture is registered under the view's address before the canvas is given that view,
        // and erased at the end, as the key is a raw pointer that would outlive the view.
        test::ImagePaneRenderer::images()[view.get()] = picture;
        canvas.setDocument(view);
        BrushEngine& engine = canvas.engine();
        engine.settings.size = 40.0f;
        // The fractions tell cutting from rounding: the status expected below says (300, 200),
        // while rounding 200.6 would give 201.
        engine.cloneSource = Point2D{300.4f, 200.6f};
        engine.cloneSourceSet = true;
        // Brush size, source point and the set flag are all in place before this call freezes the
        // sample from the document.
        canvas.sampleCloneSource();
        // A reference into the canvas's engine, which the panel's callbacks also capture. The
        // canvas is declared before the panel and so is destroyed after it.
        const PickupCache& sample = engine.cloneCache;
        QVERIFY(sample.valid);

        CloneSourcePanel panel;
        panel.setWindowTitle(QStringLiteral("Clone Source"));
        panel.fetchSample = [&sample] {
            // This QImage constructor only wraps the cache's buffer, with rows of width * 4 bytes.
            // The copy gives the panel pixels of its own, independent of the cache.
            return QImage(sample.pixels.data(), sample.width, sample.height, sample.width * 4,
                          QImage::Format_RGBA8888)
                .copy();
        };
        panel.fetchStatus = [&canvas] { return cloneSourceStatusText(&canvas); };
        panel.fetchOverlay = [&engine, &sample] {
            // The source point is moved from canvas to sample coordinates by taking off the
            // sample's corner: with a corner at x = 270, 300.4 would become 30.4. The radius is
            // half the brush size, here 20.
            return CloneSourceOverlay{1, 0, engine.cloneSource.x - float(sample.x),
                                      engine.cloneSource.y - float(sample.y), engine.settings.size / 2};
        };
        panel.refresh();
        panel.resize(300, 460);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(150); // let the X server finish drawing before reading it back
        const QImage shot =
            panel.screen()->grabWindow(panel.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // Saved ahead of the colour checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(shot.save(test::artifactDir() + QStringLiteral("/clone_source_panel_canvas.png")));

        QLabel* status = nullptr;
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (label->text().startsWith(QLatin1String("Sample ")))
                status = label;
        QVERIFY(status);
        QCOMPARE(status->text(), QStringLiteral("Sample %1 x %2 at canvas (%3, %4)\nSource point (300, 200)")
                                     .arg(sample.width)
                                     .arg(sample.height)
                                     .arg(sample.x)
                                     .arg(sample.y));
        // The panel is the grabbed window itself, so the view's place within the panel is also its
        // place in the shot. Text and controls around the view stay out of the counts.
        const QRect area(panel.view()->mapTo(&panel, QPoint(0, 0)), panel.view()->size());
        QVERIFY(countNear(shot, area, QColor(60, 140, 70), 12) > 200); // the hill
        QVERIFY(countNear(shot, area, QColor(250, 210, 60), 12) > 50); // the sun
        QVERIFY(countNear(shot, area, QColor(0, 180, 255), 40) > 20);  // the brush marker
        test::ImagePaneRenderer::images().erase(view.get());
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestCloneSourceOnCanvasGl)
#include "test_clone_source_on_canvas_gl.moc"
