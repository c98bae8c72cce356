// The gradient tool's drag and its commit into the edit target, over a recording host.

#include <QtTest>

#include <cmath>
#include <memory>

#include "core/parallel_for.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tiled_canvas.h"
#include "support/recording_tool_host.h"
#include "support/test_settings.h"
#include "tools/gradient_tool.h"

using namespace vesk;

namespace {

constexpr uint8_t kRgba8 = 0;

// Hands out a copy of s at each request, so a test may change options.s right up to the drag that
// reads it.
struct Options : GradientToolOptions {
    GradientSettings s;
    GradientSettings gradientSettings() const override { return s; }
};

// A 96 x 40 painting of one transparent layer in 32-pixel tiles, a black-to-white tool
// without dither, and a host that shows it.
struct Fixture {
    // Members are built from top to bottom and destroyed in reverse, so the tool goes before the
    // host it was given, and the host before the document it points at. Keep that order when
    // adding a member.
    test::ScopedSettingsStore store;
    std::unique_ptr<Document> doc = std::make_unique<Document>(96, 40, 32, kRgba8, CanvasShape::Rectangle);
    test::RecordingToolHost host;
    Options options;
    GradientTool tool{host};

    // The host receives plain addresses of this fixture's members, so a Fixture has to stay where
    // it was built.
    Fixture() {
        host.doc = doc.get();
        host.gradientOptions = &options;
        options.s.dither = 0;
    }
    TiledCanvas& pixels() { return *doc->layers->layerAt(0)->pixels; }
    // Plays a whole gesture: press, one move to the midpoint, release. The move never reaches the
    // final point, so the commit has to use the one handed to dragEnd.
    void drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        tool.dragBegin(from, mods);
        tool.dragMove((from + to) / 2, mods);
        tool.dragEnd(to, mods);
    }
    // The ramp's colour at t as the commit stores it over a transparent pixel.
    uint32_t expected(float t) const {
        // Reads the options and host colours at the time of the call. Set them before the drag and
        // leave them alone until the comparison is done.
        const GradientRamp ramp = options.s.resolveRamp(host.foreground, host.background);
        return ramp.bake().at(t).toRgba8();
    }
};

// Packing to 8 bits a channel lets tests compare for equality without float noise from the
// read-back.
uint32_t pixel(const TiledCanvas& c, int x, int y) {
    return c.pixelAt(x, y).toRgba8();
}

QImage imageOf(const TiledCanvas& c) {
    return c.copyRectToImage(Rect{0, 0, c.width(), c.height()});
}

} // namespace

class TestGradientTool : public QObject {
    Q_OBJECT

private slots:
    void positionsFollowTheFormulas_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("linear") << 0;
        QTest::newRow("radial") << 1;
    }
    void positionsFollowTheFormulas() {
        QFETCH(int, style);
        Fixture f;
        f.options.s.style = uint8_t(style);
        const QPointF s(20, 12), e(68, 30);
        f.drag(s, e);
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Gradient")});
        const double dx = e.x() - s.x(), dy = e.y() - s.y();
        for (const QPoint p :
             {QPoint(0, 0), QPoint(20, 12), QPoint(33, 20), QPoint(50, 5), QPoint(70, 31), QPoint(95, 39)}) {
            // Pixels are sampled at their centres, hence the half. Pixel (20, 12) lies on the
            // start point, yet its offset is (0.5, 0.5) and its linear t is 33 / 2628, about
            // 0.013.
            const double cx = p.x() + 0.5 - s.x(), cy = p.y() + 0.5 - s.y();
            // Radial divides the distance from the start by the drag length; linear projects the
            // offset onto the drag. For pixel (50, 5) the linear value is (30.5 * 48 - 6.5 * 18) /
            // 2628, about 0.51.
            const double t = style == 1 ? std::hypot(cx, cy) / std::hypot(dx, dy)
                                        : (cx * dx + cy * dy) / (dx * dx + dy * dy);
            // Beyond the ends the ramp holds its end colours. In the linear row pixel (0, 0) gives
            // about -0.43 and is clamped to 0, and pixel (95, 39) gives about 1.57 and is clamped
            // to 1.
            QCOMPARE(pixel(f.pixels(), p.x(), p.y()), f.expected(float(std::clamp(t, 0.0, 1.0))));
        }
    }

    void radialReachesTheEndColourAtTheDragLength() {
        Fixture f;
        f.options.s.style = 1;
        // Starting on the centre of pixel (0, 0) makes the distance to a pixel in row 0 equal to
        // its x, so pixel 30 is at exactly 30 / 60.
        f.drag(QPointF(0.5, 0.5), QPointF(60.5, 0.5));
        // Half way out the ramp is half way; 60 px and beyond hold the end colour.
        QCOMPARE(pixel(f.pixels(), 30, 0), f.expected(0.5f));
        // Without this, a ramp of one flat colour would satisfy all the other comparisons.
        QVERIFY(f.expected(0.5f) != f.expected(1.0f));
        QCOMPARE(pixel(f.pixels(), 60, 0), f.expected(1.0f));
        QCOMPARE(pixel(f.pixels(), 90, 30), f.expected(1.0f));
    }

    void shortDragsAreRefused_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<bool>("painted");
        QTest::newRow("1 px") << 1.0 << false;
        QTest::newRow("1.4 px") << 1.4 << false;
        // The limit lies above 1.4 px and no higher than 1.5 px, since this length already paints.
        QTest::newRow("1.5 px") << 1.5 << true;
    }
    // A refusal may leave nothing but its message: no undo step, no completed stroke and no count
    // in the statistics. An accepted drag gives one of each and no message.
    void shortDragsAreRefused() {
        QFETCH(double, length);
        QFETCH(bool, painted);
        Fixture f;
        f.drag(QPointF(40, 20), QPointF(40 + length, 20));
        QCOMPARE(f.doc->history->undoCount(), painted ? 1 : 0);
        QCOMPARE(f.host.messages.contains(QStringLiteral("Drag further to draw a gradient.")), !painted);
        QCOMPARE(f.host.strokesCompleted, painted ? 1 : 0);
        QCOMPARE(f.doc->stats.gradients, uint64_t(painted ? 1 : 0));
        QVERIFY(!f.tool.drag().dragging); // the release ends the drag either way
    }

    void shiftSnapsTo45Degrees_data() {
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPointF>("snapped");
        QTest::addColumn<QString>("label");
        // Snapping turns the drag to the nearest multiple of 45 degrees and keeps its length:
        // sqrt(181) = 13.4536, and divided by sqrt(2) that is 9.5131 on each axis. The label's
        // angle is negative because canvas y grows downwards.
        QTest::newRow("down-right") << QPointF(10, 9) << QPointF(9.5131, 9.5131)
                                    << QStringLiteral("-45.0\u00b0  13 px");
        QTest::newRow("nearly up") << QPointF(2, -20) << QPointF(0, -20.0998)
                                   << QStringLiteral("90.0\u00b0  20 px");
        // Straight left is labelled -180.0 and not 180.0; the sign is part of the compared text.
        QTest::newRow("left") << QPointF(-30, 4) << QPointF(-30.2655, 0)
                              << QStringLiteral("-180.0\u00b0  30 px");
    }
    void shiftSnapsTo45Degrees() {
        QFETCH(QPointF, end);
        QFETCH(QPointF, snapped);
        QFETCH(QString, label);
        Fixture f;
        f.tool.dragBegin(QPointF(0, 0), Qt::ShiftModifier);
        f.tool.dragMove(end, Qt::ShiftModifier);
        const QPointF got = f.tool.drag().constrainedEnd();
        // The table gives the snapped points to four decimals, so they are compared within a
        // tolerance and not for equality.
        QVERIFY2(std::abs(got.x() - snapped.x()) < 1e-3 && std::abs(got.y() - snapped.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(got.x()).arg(got.y())));
        QCOMPARE(f.tool.hudLabel(), label);
        // Without Shift the end is the pointer.
        f.tool.dragMove(end, Qt::NoModifier);
        // The drag began with Shift held, so it is the modifiers of the latest move that decide,
        // and the snapped point has not replaced the real one.
        QCOMPARE(f.tool.drag().constrainedEnd(), end);
    }

    void ditheredCommitsAreRepeatable() {
        Fixture a, b;
        // Two separate documents and tools must dither alike, so the pattern may not depend on a
        // clock or on a random generator that carries on between drags.
        a.options.s.dither = b.options.s.dither = 1;
        a.drag(QPointF(3, 3), QPointF(90, 35));
        b.drag(QPointF(3, 3), QPointF(90, 35));
        QCOMPARE(imageOf(a.pixels()), imageOf(b.pixels()));
    }

    void selectionScalesAndBoundsTheStep() {
        Fixture f;
        // One byte per pixel, row after row at the canvas width. Only a block 10 wide and 8 high
        // gets 128; the rest stays unselected.
        std::vector<uint8_t> bytes(96 * 40, 0);
        for (int y = 4; y < 12; ++y)
            for (int x = 40; x < 50; ++x)
                bytes[size_t(y) * 96 + size_t(x)] = 128;
        QVERIFY(f.doc->selection->adopt(96, 40, bytes));
        // Equal colours make the ramp flat, so any difference between pixels comes from the
        // selection alone.
        f.host.foreground = f.host.background = Colour{1, 0, 0, 1};
        f.drag(QPointF(0, 0), QPointF(96, 0));
        const Colour inside = f.pixels().pixelAt(45, 8);
        // The opaque ramp over a clear pixel leaves just the selection's weight as alpha, 128 /
        // 255 or about 0.502.
        QVERIFY2(std::abs(inside.a - 128.0f / 255.0f) < 0.01f, qPrintable(QString::number(inside.a)));
        // These two pixels sit directly beside the block: column 39 left of it and row 12 below
        // it.
        QCOMPARE(f.pixels().pixelAt(39, 8).a, 0.0f);
        QCOMPARE(f.pixels().pixelAt(45, 12).a, 0.0f);
        // Columns 40..49 meet tiles 1 only; rows 4..11 tile 0.
        const HistoryEntry* step = f.doc->history->undoTop();
        QVERIFY(step);
        // The drag runs across the full width, but the undo step holds only the tile that the
        // selection touches: 40 / 32 and 49 / 32 both give column 1.
        QCOMPARE(step->tiles.size(), size_t(1));
        QCOMPARE(step->tiles[0].key.tx, 1);
        QCOMPARE(step->tiles[0].key.ty, 0);
    }

    // Over a half-covered selection a partly transparent pixel takes the ramp "over" itself:
    // the new alpha is old + cover (1 - old), and the old colour counts with its own alpha.
    void blendsOverPartlyTransparentPixels() {
        Fixture f;
        std::vector<uint8_t> bytes(96 * 40, 128);
        QVERIFY(f.doc->selection->adopt(96, 40, bytes));
        Layer& layer = *f.doc->layers->layerAt(0);
        const Colour old = Colour::fromRgba8(0x99ff0000u); // blue at 153/255
        // Colours are not premultiplied: blue reads as 1 although alpha is 0.6. The formulas below
        // rely on that.
        QCOMPARE(old.b, 1.0f);
        layer.pixels->setPixel(45, 8, old);
        f.host.foreground = f.host.background = Colour{1, 0, 0, 1};
        f.drag(QPointF(0, 0), QPointF(96, 0));
        const double cover = 128.0 / 255.0, a = 153.0 / 255.0;
        // With these numbers 0.6 + 0.502 * 0.4 gives about 0.801.
        const double outA = a + cover * (1.0 - a);
        // Each colour's share of the coverage is divided by the new alpha, giving about 0.627 red
        // and 0.373 blue, which add up to 1.
        const double red = cover / outA, blue = a * (1.0 - cover) / outA;
        const Colour got = layer.pixels->pixelAt(45, 8);
        const QString seen = QStringLiteral("%1 %2 %3 %4").arg(got.r).arg(got.g).arg(got.b).arg(got.a);
        // One and a half 8-bit steps leave room for the rounding of the selection, the old pixel
        // and the stored result.
        QVERIFY2(std::abs(got.a - outA) < 1.5 / 255.0, qPrintable(seen));
        QVERIFY2(std::abs(got.r - red) < 1.5 / 255.0, qPrintable(seen));
        QVERIFY2(std::abs(got.b - blue) < 1.5 / 255.0, qPrintable(seen));
        QCOMPARE(got.g, 0.0f);
        // A clear pixel under the same selection takes the ramp at the selection's weight.
        QVERIFY(std::abs(layer.pixels->pixelAt(46, 8).a - cover) < 1.5 / 255.0);
    }

    void alphaLockKeepsTransparentPixels() {
        Fixture f;
        Layer& layer = *f.doc->layers->layerAt(0);
        layer.pixels->setPixel(10, 10, Colour{0, 0, 1, 0.5f});
        layer.alphaLock = true;
        f.host.foreground = f.host.background = Colour{1, 0, 0, 1};
        f.drag(QPointF(0, 0), QPointF(96, 0));
        // The neighbour had no alpha, so under the lock the ramp leaves it clear.
        QCOMPARE(layer.pixels->pixelAt(11, 10).a, 0.0f);
        const Colour kept = layer.pixels->pixelAt(10, 10);
        QVERIFY(std::abs(kept.a - 0.5f) < 0.01f);
        // The lock holds alpha only: the colour goes over to the ramp's red completely, with no
        // blue left in the mix.
        QVERIFY(kept.r > 0.99f && kept.b < 0.01f);
    }

    void masksTakeGreyWithTheStopsAlpha_data() {
        QTest::addColumn<bool>("quickMask");
        QTest::newRow("layer mask") << false;
        QTest::newRow("quick mask") << true;
    }
    // Runs the same drag on either mask. The label, the mask notification and the grey values must
    // not depend on which of the two is being edited.
    void masksTakeGreyWithTheStopsAlpha() {
        QFETCH(bool, quickMask);
        Fixture f;
        Layer& layer = *f.doc->layers->layerAt(0);
        TiledCanvas* mask = nullptr;
        if (quickMask) {
            layer.locked = true; // the quick mask is painted whatever the layer's lock
            f.doc->enterQuickMask();
            mask = f.doc->quickMaskCanvas.get();
        } else {
            layer.addWhiteMask();
            mask = layer.mask.get();
        }
        QVERIFY(mask);
        // Makes this pixel white in both rows, whatever the mask began with, because the last
        // pixel check expects white to show through here.
        mask->setPixel(95, 5, Colour{1, 1, 1, 1});
        f.options.s.preset = 1; // foreground to transparent
        f.host.foreground = Colour{1, 0, 0, 1};
        f.tool.dragBegin(QPointF(0, 0), Qt::NoModifier);
        // Lets time pass between press and release, so there is a duration that the colour
        // statistics could have been given.
        QTest::qWait(5);
        f.tool.dragEnd(QPointF(96, 0), Qt::NoModifier);
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Gradient (Mask)")});
        QCOMPARE(f.host.maskChanges, 1);
        const Colour start = mask->pixelAt(0, 5);
        // A mask stores grey, so pure red becomes its luminance weight of 0.2126 in all three
        // channels. Pixel 0 is at t = 0.5 / 96, where the stop's alpha is still about 0.995.
        QVERIFY2(std::abs(start.r - 0.2126f) < 0.01f && start.r == start.g && start.g == start.b,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(start.r).arg(start.g).arg(start.b)));
        // Towards the far end the stop's alpha runs out and the white beneath shows through.
        const Colour end = mask->pixelAt(95, 5);
        // Pixel 95 is at t = 95.5 / 96, so only about 0.005 of the grey is laid over the white.
        // The mask itself stays opaque.
        QVERIFY2(end.r > 0.98f && end.a == 1.0f, qPrintable(QString::number(end.r)));
        // No tile in the layer means that the paint went to the mask alone.
        QCOMPARE(layer.pixels->tileCount(), size_t(0));
        QCOMPARE(f.doc->stats.colourUses.size(), size_t(0)); // masks count no colours
        QCOMPARE(f.doc->stats.gradients, uint64_t(1));
    }

    void spentChallengeTimeRefusesSilently() {
        Fixture f;
        LimitedMode limits;
        limits.limitTime = true;
        limits.timeLimitSeconds = 60;
        limits.timerStartMs = challengeClockMs() - 60 * 1000 - 500; // the whole minute spent
        f.doc->setLimitedMode(limits);
        f.drag(QPointF(0, 0), QPointF(96, 0));
        QCOMPARE(f.doc->history->undoCount(), 0);
        // Unlike a drag that is too short or a locked layer, this refusal shows no message; it can
        // only be told by the missing undo step and tiles.
        QVERIFY(f.host.messages.isEmpty());
        QCOMPARE(f.pixels().tileCount(), size_t(0));
        // With the clock not yet started the whole limit is left.
        limits.timerStartMs = 0;
        f.doc->setLimitedMode(limits);
        // The same tool repeats the same drag, so the earlier refusal must not have left it in a
        // state that blocks the next one.
        f.drag(QPointF(0, 0), QPointF(96, 0));
        QCOMPARE(f.doc->history->undoCount(), 1);
    }

    void refusals_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << 0 << QStringLiteral("Layer is locked.");
        QTest::newRow("no pixels")
            << 1 << QStringLiteral("This layer has no pixels to fill. Pick a normal layer, or its mask.");
    }
    void refusals() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Fixture f;
        Layer& layer = *f.doc->layers->layerAt(0);
        if (kind == 0)
            layer.locked = true;
        else
            layer.fill.kind = FillKind::Solid; // a fill layer: generated pixels
        f.drag(QPointF(0, 0), QPointF(96, 0));
        // Compares the whole list, so a second message or a repeated one fails as well.
        QCOMPARE(f.host.messages, QStringList{message});
        QCOMPARE(f.doc->history->undoCount(), 0);
        QCOMPARE(f.doc->stats.gradients, uint64_t(0));
    }

    void threadsGiveTheSameBytes() {
        Fixture a, b;
        a.options.s.dither = b.options.s.dither = 1;
        a.options.s.style = b.options.s.style = 1;
        // The two tools differ in this setting alone, so a differing byte can only come from how
        // the work is divided.
        a.tool.maxThreads = 1;
        b.tool.maxThreads = 0;
        // A partly transparent pixel brings the blend over existing paint into the comparison, not
        // just writes to clear pixels.
        a.pixels().setPixel(5, 5, Colour{0, 1, 0, 0.7f});
        b.pixels().setPixel(5, 5, Colour{0, 1, 0, 0.7f});
        a.drag(QPointF(48, 20), QPointF(70, 3));
        b.drag(QPointF(48, 20), QPointF(70, 3));
        QCOMPARE(imageOf(a.pixels()), imageOf(b.pixels()));
    }

    void undoIsByteExact() {
        Fixture f;
        f.pixels().setPixel(33, 7, Colour{0.2f, 0.4f, 0.6f, 0.8f});
        const QImage before = imageOf(f.pixels());
        // The image cannot tell a clear tile from an absent one, so the tile count is kept as
        // well.
        const size_t tilesBefore = f.pixels().tileCount();
        f.options.s.opacity = 0.6f;
        f.drag(QPointF(0, 0), QPointF(96, 40));
        // A drag that painted nothing would make the undo comparison below pass for no reason.
        QVERIFY(imageOf(f.pixels()) != before);
        int32_t target = -1;
        std::vector<TileKey> keys;
        f.doc->history->undoTileStep(f.pixels(), &target, &keys);
        QCOMPARE(imageOf(f.pixels()), before);
        QCOMPARE(f.pixels().tileCount(), tilesBefore);
    }

    void statisticsShareThePressTime() {
        Fixture f;
        f.host.foreground = Colour{1, 0, 0, 1};
        f.host.background = Colour{0, 0, 1, 1};
        f.tool.dragBegin(QPointF(0, 0), Qt::NoModifier);
        QTest::qWait(25);
        f.tool.dragEnd(QPointF(96, 0), Qt::NoModifier);
        QCOMPARE(f.doc->stats.gradients, uint64_t(1));
        const uint32_t red = uint32_t(colourUsageKey(1, 0, 0)), blue = uint32_t(colourUsageKey(0, 0, 1));
        // One gradient counts as one use of each stop's colour, however many pixels it covers.
        QCOMPARE(f.doc->stats.colourUses[red], uint64_t(1));
        QCOMPARE(f.doc->stats.colourUses[blue], uint64_t(1));
        // 25 ms over two stops is 12.5 each, which a whole number may hold as 12.
        QVERIFY(f.doc->stats.colourWeight[red] >= 12); // 25 ms or more, in two shares
        // The shares are equal to the unit, so no remainder goes to one of the stops.
        QCOMPARE(f.doc->stats.colourWeight[red], f.doc->stats.colourWeight[blue]);
        QVERIFY(f.doc->heatMap.painted);
    }
};

QTEST_MAIN(TestGradientTool)
#include "test_gradient_tool.moc"
