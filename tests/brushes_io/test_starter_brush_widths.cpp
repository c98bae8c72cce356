// The soft starter brushes of the pack the build wrote, measured: a straight stroke of each at
// size 30 across a white canvas, read back across its middle. A soft brush's line is about as
// wide as its size with a soft edge, not a thin spike of its rim's falloff.
#include "brush/brush_engine.h"
#include "brush/brush_settings.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "library/pack_io.h"

#include <QtTest>

#include <cmath>
#include <memory>

using namespace vesk;

namespace {

constexpr int kW = 220;
constexpr int kH = 100;
constexpr float kSize = 30.0f;
constexpr int kRow = 50;
constexpr int kColumn = 110;

TabletInput sample(float x, float pressure, int64_t time) {
    TabletInput s;
    s.x = x;
    s.y = float(kRow) + 0.5f;
    s.pressure = pressure;
    s.timestamp = time;
    s.buttons = 1;
    return s;
}

// How much of each pixel of the column the stroke changed, 0..1: the ink laid on a clear
// layer over the white paper, or for an eraser the share of a white layer it took away.
struct Profile {
    std::vector<float> amount;
    float peak = 0.0f;
    // Rows whose amount is above share of 1 (or of the peak, for the relative widths).
    int rowsAbove(float level) const {
        int n = 0;
        for (float a : amount)
            n += a > level;
        return n;
    }
};

Profile strokeProfile(const BrushPreset& preset) {
    Document doc(kW, kH, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
    doc.backgroundColour = Colour{1.0f, 1.0f, 1.0f, 1.0f};
    TiledCanvas& pixels = *doc.layers->activeLayer()->pixels;
    const bool eraser = preset.brushType == BrushType::Eraser;
    if (eraser)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels.setPixel(x, y, Colour{1.0f, 1.0f, 1.0f, 1.0f});

    BrushEngine engine(77u);
    engine.settings = BrushSettings::fromPreset(preset);
    // The size in hand, as the size slider sets it: the minimum keeps its share.
    const float ratio = engine.settings.size > 0.0f ? engine.settings.minSizePx / engine.settings.size : 0.0f;
    engine.settings.size = kSize;
    engine.settings.minSizePx = ratio * kSize;
    engine.settings.applyLimits();
    engine.eraseMode = eraser;
    engine.colour = Colour{0.0f, 0.0f, 0.0f, 1.0f};
    engine.foregroundColour = engine.colour;

    // A steady hand at full pressure, a sample every 2 px as a pen reports them.
    int64_t time = 1000;
    doc.beginStroke(engine, sample(30.0f, 1.0f, time));
    for (float x = 32.0f; x <= 190.0f; x += 2.0f)
        doc.continueStroke(engine, sample(x, 1.0f, time += 4), 1.0f);
    doc.commitStrokeBuffer();
    doc.endStroke(engine);

    Profile profile;
    for (int y = 0; y < kH; ++y) {
        const float alpha = pixels.pixelAt(kColumn, y).a;
        const float amount = eraser ? 1.0f - alpha : alpha;
        profile.amount.push_back(amount);
        profile.peak = std::max(profile.peak, amount);
    }
    return profile;
}

} // namespace

class TestStarterBrushWidths : public QObject {
    Q_OBJECT

private slots:
    void softBrushesPaintAsWideAsTheirSize_data();
    void softBrushesPaintAsWideAsTheirSize();
};

void TestStarterBrushWidths::softBrushesPaintAsWideAsTheirSize_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("airbrush") << "Soft Airbrush";
    QTest::newRow("eraser") << "Soft Eraser";
}

void TestStarterBrushWidths::softBrushesPaintAsWideAsTheirSize() {
    QFETCH(QString, name);
    const PackContents pack = PackIO::importPack(QStringLiteral(VESK_STARTER_PACK_FILE));
    QVERIFY2(pack.ok, pack.error.c_str());
    const BrushPreset* preset = nullptr;
    for (const BrushPreset& p : pack.brushes)
        if (QString::fromStdString(p.name) == name)
            preset = &p;
    QVERIFY(preset);

    const Profile profile = strokeProfile(*preset);
    // Painted: above a tenth; the core: above nine tenths of the line's own darkest.
    const int painted = profile.rowsAbove(0.1f);
    const int half = profile.rowsAbove(0.5f * profile.peak);
    const int core = profile.rowsAbove(0.9f * profile.peak);
    qInfo().noquote() << QStringLiteral("%1 at size %2: %3 px painted (above 10 %), %4 px at half its "
                                        "darkest, %5 px core (above 90 % of it), darkest %6 %")
                             .arg(name)
                             .arg(double(kSize))
                             .arg(painted)
                             .arg(half)
                             .arg(core)
                             .arg(double(profile.peak) * 100.0, 0, 'f', 0);
    // As wide as the size promises, give or take the rim where a soft tip fades out.
    QVERIFY2(painted >= int(kSize * 0.6f) && painted <= int(kSize), qPrintable(QString::number(painted)));
    // Soft: half strength a third of the radius out or beyond, and no hard core across it.
    QVERIFY2(half >= int(kSize / 3.0f), qPrintable(QString::number(half)));
    QVERIFY2(core * 2 <= painted, qPrintable(QString::number(core)));
    // Dark enough to be seen as a line of its colour at full pressure.
    QVERIFY2(profile.peak >= 0.6f, qPrintable(QString::number(double(profile.peak))));
}

QTEST_MAIN(TestStarterBrushWidths)
#include "test_starter_brush_widths.moc"
