// The live stroke preview on the offscreen platform: the sample stroke rendered pixel by pixel,
// the sample curve, and the strip itself (its fills, its timer, its numbered deliveries, its
// backdrops and the panel going away while a worker renders).
#include "settings/app_settings.h"
#include "brush/brush_settings.h"
#include "brush/round_brush_tip.h"
#include "brush/stroke_texture.h"
#include "brush/texture_asset.h"
#include "panels/library_panels_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/brushes/brush_stroke_preview.h"

#include <QDoubleSpinBox>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

const Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};
const Colour kBlue{0.0f, 0.0f, 1.0f, 1.0f};
const Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

BrushSettings roundBrush(float size) {
    BrushSettings s;
    s.size = size;
    s.minSizePx = size * 0.4f;
    return s;
}

int paintedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

// The widget's own pixels, as a painter sees them.
QImage grabbed(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestBrushStrokePreview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void nothingIsPaintedForTinyAreasOrImportedTips_data();
    void nothingIsPaintedForTinyAreasOrImportedTips();
    void aLargeBrushIsCappedAtSixtyPercentOfTheHeight();
    void aSmudgeBrushSmearsTwoBands();
    void opacityScalesAlphaUnlessCloneStamp();
    void strokePassesRunOverTheFinishedStroke_data();
    void strokePassesRunOverTheFinishedStroke();
    void colourChannelsArePackedAsArgb();
    void theCallersTipIsNeverWritten();
    void sampleCurveEndsAndMiddle_data();
    void sampleCurveEndsAndMiddle();

    void beforeSettingsOnlyTheWhiteFillAndBorderShow();
    void aBurstOfEditsStartsOneRendering();
    void anOlderRenderingIsDropped();
    void theButtonCyclesTheFourBackdrops();
    void canvasBackdropsCoverTheStripFromTheMiddle();
    void canvasBackdropWithoutASampleIsDark_data();
    void canvasBackdropWithoutASampleIsDark();
    void destroyingThePreviewDuringARenderingIsSafe();
    void destroyingThePanelDuringARenderingIsSafe();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<test::ScopedHome> home_;
};

void TestBrushStrokePreview::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    home_ = std::make_unique<test::ScopedHome>();
}

void TestBrushStrokePreview::nothingIsPaintedForTinyAreasOrImportedTips_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<uint>("simulatedTip");
    QTest::newRow("7 wide") << 7 << 80 << 0u;
    QTest::newRow("7 high") << 120 << 7 << 0u;
    QTest::newRow("imported tip") << 120 << 60 << 3u;
}

void TestBrushStrokePreview::nothingIsPaintedForTinyAreasOrImportedTips() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(uint, simulatedTip);
    BrushSettings s = roundBrush(20.0f);
    s.simulatedTip = simulatedTip;
    const QImage image = BrushPanel::renderStrokePreview(s, w, h, kRed, kWhite);
    QCOMPARE(image.size(), QSize(w, h));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(paintedPixels(image), 0);
}

// A size-500 brush in an 80-pixel strip paints as a brush of 48 made by hand, its minimum
// size shrunk by the same factor; the uncapped brush would cover the whole strip.
void TestBrushStrokePreview::aLargeBrushIsCappedAtSixtyPercentOfTheHeight() {
    const BrushSettings large = roundBrush(500.0f);
    BrushSettings byHand = roundBrush(48.0f);
    byHand.minSizePx = large.minSizePx * 48.0f / 500.0f;
    const QImage capped = BrushPanel::renderStrokePreview(large, 160, 80, kRed, kWhite);
    const QImage expected = BrushPanel::renderStrokePreview(byHand, 160, 80, kRed, kWhite);
    QVERIFY(paintedPixels(expected) > 500);
    VESK_COMPARE_IMAGES(capped, expected, 1, 0, QStringLiteral("capped_brush"));

    // With the minimum left at its own size, the thin ends of the stroke come out fat.
    BrushSettings minimumKept = byHand;
    minimumKept.minSizePx = large.minSizePx;
    const QImage fatEnds = BrushPanel::renderStrokePreview(minimumKept, 160, 80, kRed, kWhite);
    QVERIFY(paintedPixels(fatEnds) > paintedPixels(expected));
}

// With no pickup the smudge brush moves nothing: the two bands stay as painted, the top one
// of the foreground colour on rows 0 to h/2 - 1.
void TestBrushStrokePreview::aSmudgeBrushSmearsTwoBands() {
    BrushSettings s = roundBrush(20.0f);
    s.blendMethod = BlendMethod::Smudge;
    s.blending = 0.0f;
    const int w = 100, h = 41;
    const QImage image = BrushPanel::renderStrokePreview(s, w, h, Colour{1.0f, 0.0f, 0.0f, 0.3f},
                                                         Colour{0.0f, 0.0f, 1.0f, 0.5f});
    for (int x = 0; x < w; ++x) {
        QCOMPARE(image.pixel(x, 0), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(x, h / 2 - 1), qRgba(255, 0, 0, 255));
        QCOMPARE(image.pixel(x, h / 2), qRgba(0, 0, 255, 255));
        QCOMPARE(image.pixel(x, h - 1), qRgba(0, 0, 255, 255));
    }
}

void TestBrushStrokePreview::opacityScalesAlphaUnlessCloneStamp() {
    const BrushSettings full = roundBrush(16.0f);
    BrushSettings half = full;
    half.opacity = 0.5f;
    BrushSettings clone = half;
    clone.cloneStamp = true;
    const QImage a = BrushPanel::renderStrokePreview(full, 120, 48, kRed, kWhite);
    const QImage b = BrushPanel::renderStrokePreview(half, 120, 48, kRed, kWhite);
    const QImage c = BrushPanel::renderStrokePreview(clone, 120, 48, kRed, kWhite);
    QVERIFY(paintedPixels(a) > 300);
    int solid = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int alpha = qAlpha(a.pixel(x, y));
            solid += alpha == 255;
            QVERIFY2(std::abs(qAlpha(b.pixel(x, y)) - alpha / 2) <= 1,
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            QCOMPARE(qAlpha(c.pixel(x, y)), alpha);
        }
    QVERIFY(solid > 0);
}

// A pattern and a second tip applied once over the finished stroke: the stroke differs from
// the same brush with the section off.
void TestBrushStrokePreview::strokePassesRunOverTheFinishedStroke_data() {
    QTest::addColumn<bool>("texture");
    QTest::newRow("texture") << true;
    QTest::newRow("dual brush") << false;
}

void TestBrushStrokePreview::strokePassesRunOverTheFinishedStroke() {
    QFETCH(bool, texture);
    const BrushSettings plain = roundBrush(24.0f);
    BrushSettings withPass = plain;
    if (texture) {
        withPass.texture.enabled = true;
        withPass.texture.asset = makeTextureAsset(test::stripes(Qt::black, Qt::white, 32), false);
        withPass.texture.start = TextureStart::Canvas;
        QVERIFY(stroketex::stateFor(withPass).on);
    } else {
        withPass.dual.enabled = true;
        withPass.dual.size = 6.0f;
        withPass.dual.spacing = 2.0f; // far apart, so gaps open between the second tips
    }
    const QImage off = BrushPanel::renderStrokePreview(plain, 160, 60, kRed, kWhite);
    const QImage on = BrushPanel::renderStrokePreview(withPass, 160, 60, kRed, kWhite);
    QVERIFY(paintedPixels(off) > 500);
    int lower = 0;
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            lower += qAlpha(on.pixel(x, y)) + 8 < qAlpha(off.pixel(x, y));
    QVERIFY2(lower > 100, qPrintable(QString::number(lower)));
}

void TestBrushStrokePreview::colourChannelsArePackedAsArgb() {
    BrushSettings s = roundBrush(20.0f);
    s.tip = makeRoundBrushTip();
    static_cast<RoundBrushTip*>(s.tip.get())->setHardness(1.0f);
    const QImage image = BrushPanel::renderStrokePreview(s, 120, 48, kRed, kBlue);
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] >> 24 != 255)
                continue;
            ++solid;
            QCOMPARE(line[x], 0xFFFF0000u);
        }
    }
    QVERIFY(solid > 100);
}

// Renderings run on workers while the panel and other workers hold copies of the same settings:
// the dab radius the engine sets per dab goes to a tip of the rendering's own.
void TestBrushStrokePreview::theCallersTipIsNeverWritten() {
    const BrushSettings s = roundBrush(20.0f);
    const auto* tip = dynamic_cast<const RoundBrushTip*>(s.tip.get());
    QVERIFY(tip);
    const float radius = tip->radiusPx;
    const float edge = tip->edgeAAPx;
    QVERIFY(paintedPixels(BrushPanel::renderStrokePreview(s, 120, 48, kRed, kWhite)) > 100);
    QCOMPARE(tip->radiusPx, radius);
    QCOMPARE(tip->edgeAAPx, edge);
}

void TestBrushStrokePreview::sampleCurveEndsAndMiddle_data() {
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<float>("pressure");
    QTest::newRow("first sample") << 0.0f << 0.06f << 0.60f << 0.08f;
    QTest::newRow("last sample") << 1.0f << 0.94f << 0.40f << 0.08f;
    QTest::newRow("middle") << 0.5f << 0.5f << 0.5f << 1.0f;
}

void TestBrushStrokePreview::sampleCurveEndsAndMiddle() {
    QFETCH(float, t);
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(float, pressure);
    const strokepreview::CurvePoint p = strokepreview::curvePoint(t);
    QVERIFY2(std::abs(p.x - x) < 1e-5f, qPrintable(QString::number(p.x)));
    QVERIFY2(std::abs(p.y - y) < 1e-5f, qPrintable(QString::number(p.y)));
    QVERIFY2(std::abs(p.pressure - pressure) < 1e-5f, qPrintable(QString::number(p.pressure)));
    // The stroke dips toward the top edge first and toward the bottom edge second.
    QVERIFY(strokepreview::curvePoint(0.25f).y < 0.5f);
    QVERIFY(strokepreview::curvePoint(0.75f).y > 0.5f);
}

void TestBrushStrokePreview::beforeSettingsOnlyTheWhiteFillAndBorderShow() {
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(200, 80);
    preview.show();
    QTRY_VERIFY(!preview.timer()->isActive());
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(preview.generation(), uint64_t(0));
    const QImage shot = grabbed(preview);
    const QRect button = preview.backdropButton()->geometry();
    QCOMPARE(button, QRect(200 - 20 - 4, 4, 20, 20));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (button.contains(x, y))
                continue;
            const bool edge = x == 0 || y == 0 || x == shot.width() - 1 || y == shot.height() - 1;
            QCOMPARE(shot.pixel(x, y), edge ? qRgb(60, 60, 60) : qRgb(245, 245, 245));
        }
}

void TestBrushStrokePreview::aBurstOfEditsStartsOneRendering() {
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(200, 80);
    preview.show();
    QTRY_VERIFY(!preview.timer()->isActive());
    for (int i = 0; i < 10; ++i)
        preview.setSettings(roundBrush(10.0f + float(i)));
    QVERIFY(preview.timer()->isActive());
    QCOMPARE(preview.timer()->interval(), 60);
    QTRY_VERIFY(!preview.stroke().isNull());
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(preview.generation(), uint64_t(1));
    QCOMPARE(preview.stroke().size(), QSize(200, 80));
    // The last of the ten brushes is the one shown.
    VESK_COMPARE_IMAGES(preview.stroke(),
                        BrushPanel::renderStrokePreview(roundBrush(19.0f), 200, 80, preview.foreground(),
                                                        preview.background()),
                        0, 0, QStringLiteral("burst_last_brush"));
}

void TestBrushStrokePreview::anOlderRenderingIsDropped() {
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(160, 64);
    preview.show();
    preview.setSettings(roundBrush(12.0f));
    QTRY_VERIFY(!preview.stroke().isNull());
    const uint64_t g = preview.generation();
    const qint64 shown = preview.stroke().cacheKey();

    QImage late(160, 64, QImage::Format_ARGB32);
    late.fill(Qt::green);
    preview.deliver(late, g - 1);
    QCOMPARE(preview.stroke().cacheKey(), shown);
    // The same image under the newest number is taken.
    preview.deliver(late, g);
    QCOMPARE(preview.stroke().cacheKey(), late.cacheKey());
}

void TestBrushStrokePreview::theButtonCyclesTheFourBackdrops() {
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(160, 64);
    preview.show();
    QToolButton* button = preview.backdropButton();
    QCOMPARE(preview.backdropMode(), 1);
    QCOMPARE(button->text(), QStringLiteral("W"));
    QCOMPARE(button->toolTip(), QStringLiteral("Background: white"));
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("C"), QStringLiteral("Background: canvas sample")},
        {QStringLiteral("B"), QStringLiteral("Background: canvas sample, blurred")},
        {QStringLiteral("D"), QStringLiteral("Background: dark (matches UI)")},
        {QStringLiteral("W"), QStringLiteral("Background: white")},
    };
    for (const auto& [text, toolTip] : expected) {
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->toolTip(), toolTip);
        QVERIFY(preview.timer()->isActive());
    }
    QCOMPARE(preview.backdropMode(), 1);
}

// A wide sample, red on its left half and blue on its right, scaled to cover a strip of 200 x 80
// and cut from its middle: the colours meet in the middle of the strip.
void TestBrushStrokePreview::canvasBackdropsCoverTheStripFromTheMiddle() {
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(200, 80);
    preview.show();
    QImage sample(400, 100, QImage::Format_RGB32);
    sample.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            sample.setPixel(x, y, qRgb(0, 0, 255));
    int calls = 0;
    preview.setBackdropSource([&] {
        ++calls;
        return sample;
    });
    BrushSettings s = roundBrush(10.0f);
    s.opacity = 0.0f; // only the backdrop shows
    preview.setSettings(s);
    preview.cycleBackdrop(); // "C"
    // The backdrop changes with the next accepted rendering, not with the click.
    QVERIFY(preview.backdrop().isNull());
    QTRY_VERIFY(!preview.backdrop().isNull());
    QCOMPARE(calls, 1);
    QImage cut = preview.backdrop().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(cut.size(), QSize(200, 80));
    QCOMPARE(cut.pixel(90, 40), qRgb(255, 0, 0));
    QCOMPARE(cut.pixel(110, 40), qRgb(0, 0, 255));
    QCOMPARE(grabbed(preview).pixel(50, 40), qRgb(255, 0, 0));

    preview.cycleBackdrop(); // "B": the seam is blurred over about eight pixels each way
    QTRY_COMPARE(calls, 2);
    cut = preview.backdrop().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(cut.size(), QSize(200, 80));
    QVERIFY(qRed(cut.pixel(98, 40)) < 250 && qBlue(cut.pixel(98, 40)) > 5);
    QVERIFY(qRed(cut.pixel(30, 40)) > 250);
}

void TestBrushStrokePreview::canvasBackdropWithoutASampleIsDark_data() {
    QTest::addColumn<bool>("installSource");
    QTest::newRow("no source") << false;
    QTest::newRow("no document") << true;
}

void TestBrushStrokePreview::canvasBackdropWithoutASampleIsDark() {
    QFETCH(bool, installSource);
    QThreadPool pool;
    BrushStrokePreview preview(&pool);
    preview.resize(160, 64);
    preview.show();
    if (installSource)
        preview.setBackdropSource([] { return QImage(); });
    preview.cycleBackdrop();
    QCOMPARE(preview.backdrop().isNull(), true);
    preview.setSettings(roundBrush(12.0f));
    QTRY_VERIFY(!preview.stroke().isNull());
    QVERIFY(preview.backdrop().isNull());
    const QImage shot = grabbed(preview);
    QCOMPARE(shot.pixel(2, 2), qRgb(28, 28, 28));
    QCOMPARE(shot.pixel(80, shot.height() - 3), qRgb(28, 28, 28));
}

// The pool outlives the strip here: a worker that finishes after the widget went has nobody to
// hand its image to.
void TestBrushStrokePreview::destroyingThePreviewDuringARenderingIsSafe() {
    QThreadPool pool;
    auto preview = std::make_unique<BrushStrokePreview>(&pool);
    preview->resize(1600, 96);
    preview->show();
    preview->setSettings(roundBrush(3000.0f));
    QTRY_VERIFY(preview->generation() > 0);
    preview.reset();
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

// The panel waits for its workers before its widgets go; a result still queued is dropped with
// the strip.
void TestBrushStrokePreview::destroyingThePanelDuringARenderingIsSafe() {
    auto panel = std::make_unique<BrushPanel>();
    BrushStrokePreview* preview = panel->strokePreview();
    QVERIFY(preview);
    QCOMPARE(preview->parentWidget(), panel->settingsEditor());
    QVERIFY(preview->hasSettings()); // given at construction
    panel->tipControls().size->setValue(3000.0);
    QCOMPARE(preview->settings().size, 3000.0f);
    preview->resize(1600, 96);
    QTRY_VERIFY(preview->generation() > 0);
    QPointer<BrushStrokePreview> watch(preview);
    panel.reset();
    QVERIFY(watch.isNull());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

QTEST_MAIN(TestBrushStrokePreview)
#include "test_brush_stroke_preview.moc"
