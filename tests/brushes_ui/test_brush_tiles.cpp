// The quick brush tile and the brush preset tile: their pictures of a preset, their painting
// in every view, their badges, and their mouse rules under sent events.
#include "brush/brush_preset.h"
#include "support/widget_events.h"
#include "tools/lasso_paint_settings.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/brushes/quick_brush_tile.h"
#include "widgets/widget_render.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace vesk;
using test::renderOf;
using test::sendMouse;

namespace {

// Builds a preset whose tip thumbnail is one level throughout, so scaling leaves the centre pixel
// predictable. The id "b1" is what the click, drop and menu logs are compared with, so changing it
// breaks those tests.
BrushPreset greyPreset(uint8_t level, uint32_t highlight = 0) {
    BrushPreset p;
    p.id = "b1";
    p.name = "Soft Round";
    p.highlight = highlight;
    p.tipThumbnail.assign(BrushPreset::kTipThumbnailBytes, level);
    return p;
}

// The colour counterpart of greyPreset: it fills only the texture thumbnail, with one colour
// repeated as R, G, B, A, and leaves the tip thumbnail empty. A tile that shows a picture of this
// preset must have read the colour bytes.
BrushPreset colourPreset(QColor c, uint32_t highlight = 0) {
    BrushPreset p;
    p.id = "b2";
    p.name = "Colour Tip";
    p.highlight = highlight;
    // The constant counts bytes and a pixel takes four of them, hence the division.
    for (size_t i = 0; i < BrushPreset::kTextureThumbnailBytes / 4; ++i)
        p.textureThumbnail.insert(p.textureThumbnail.end(), {uint8_t(c.red()), uint8_t(c.green()),
                                                             uint8_t(c.blue()), uint8_t(c.alpha())});
    return p;
}

// The tolerance is inclusive and applies to each channel separately. Alpha is ignored unless
// withAlpha is set, so a caller whose expected value lives in the alpha has to ask for it.
bool near(const QColor& a, const QColor& b, int tolerance, bool withAlpha = false) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           (!withAlpha || std::abs(a.alpha() - b.alpha()) <= tolerance);
}

// Counts the pixels of r that pass the test. The box is first cut to the image, so one that
// reaches past the edge is fine, and a null or fully outside box gives 0.
int countIn(const QImage& image, const QRect& r, const std::function<bool(QColor)>& test) {
    int n = 0;
    const QRect clipped = r & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

// The tolerance of 2 is tight on purpose: the quick tile's (30, 30, 30) background and the preset
// tile's (28, 28, 28) placeholder are both dark greys and must not count as plate.
bool isPlate(QColor c) {
    return c.alpha() > 200 && near(c, QColor(24, 24, 26), 2);
}
// Blue is left out, so yellowish pixels count as well as white ones. It tells an icon from its
// surroundings only where no bright thumbnail or highlight lies in the box.
bool isBright(QColor c) {
    return c.alpha() > 100 && c.red() > 150 && c.green() > 150;
}
// The limit on blue keeps white and light grey out, which would pass the red and green tests.
bool isGold(QColor c) {
    return c.red() > 200 && c.green() > 150 && c.blue() < 110;
}
// Compares channels with each other rather than with fixed levels, so a grey of any brightness
// fails: its differences are 0. Gold can pass too, which is why texturedMarkAndStar subtracts the
// star's box.
bool isTexturedMark(QColor c) {
    return c.red() > 110 && c.red() - c.blue() > 60 && c.green() - c.blue() > 25;
}

// Serves failure messages and also exact comparisons: comparing two of these strings with QCOMPARE
// checks all four channels and prints both colours when they differ.
QString rgba(const QColor& c) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Every signal of either tile kind as a line of a log, in arrival order.
struct TileHarness {
    // Owns the tile under test. A test that lets a signal handler delete the tile has to release
    // it from here first.
    std::unique_ptr<QWidget> tile;
    QStringList log;

    // Positions are dropped from the lines, since the tests check which signals come and in what
    // order. The recents flag is written as 0 or 1, so a click on a favourite reads
    // "clicked:b1:0".
    void watch(QuickBrushTile* t) {
        QObject::connect(t, &QuickBrushTile::clicked, t, [this](const QString& uuid, bool recents) {
            log << QStringLiteral("clicked:%1:%2").arg(uuid).arg(recents);
        });
        QObject::connect(t, &QuickBrushTile::rightClicked, t, [this](const QString& uuid, QPoint) {
            log << QStringLiteral("right:%1").arg(uuid);
        });
        QObject::connect(t, &QuickBrushTile::dragStarted, t,
                         [this](const QString& uuid) { log << QStringLiteral("dragStarted:%1").arg(uuid); });
        QObject::connect(t, &QuickBrushTile::dragMovedTo, t,
                         [this](QPoint) { log << QStringLiteral("moved"); });
        QObject::connect(t, &QuickBrushTile::dragDroppedAt, t, [this](const QString& uuid, QPoint) {
            log << QStringLiteral("dropped:%1").arg(uuid);
        });
        QObject::connect(t, &QuickBrushTile::dragFinished, t, [this] { log << QStringLiteral("finished"); });
    }
    // Writes the same words as the quick tile's overload, so one test body can count events of
    // either kind. A click carries the index and the modifiers as a number: "clicked:5:0" is index
    // 5 with no key held.
    void watch(BrushPresetWidget* t) {
        QObject::connect(t, &BrushPresetWidget::clicked, t, [this](int index, Qt::KeyboardModifiers m) {
            log << QStringLiteral("clicked:%1:%2").arg(index).arg(int(m));
        });
        QObject::connect(t, &BrushPresetWidget::doubleClicked, t,
                         [this](int index) { log << QStringLiteral("double:%1").arg(index); });
        QObject::connect(t, &BrushPresetWidget::contextMenuRequested, t,
                         [this](int index, QPoint) { log << QStringLiteral("menu:%1").arg(index); });
        QObject::connect(t, &BrushPresetWidget::dragStarted, t,
                         [this] { log << QStringLiteral("dragStarted"); });
        QObject::connect(t, &BrushPresetWidget::dragMovedTo, t,
                         [this](QPoint) { log << QStringLiteral("moved"); });
        QObject::connect(t, &BrushPresetWidget::dragDroppedAt, t, [this](const QString& uuid, QPoint) {
            log << QStringLiteral("dropped:%1").arg(uuid);
        });
        QObject::connect(t, &BrushPresetWidget::dragFinished, t,
                         [this] { log << QStringLiteral("finished"); });
    }
    // Matches by prefix because the two tile kinds add different details: the quick tile logs
    // "dragStarted:b1", the preset tile plain "dragStarted", and both count for "dragStarted".
    int count(const QString& prefix) const {
        int n = 0;
        for (const QString& e : log)
            n += e.startsWith(prefix);
        return n;
    }
};

// "favourite": a draggable quick tile; "recents": a quick tile of a recents row; "empty": an
// empty slot; "preset" and "presetSelected": a preset tile at index 5 in the List view.
TileHarness makeTile(const QString& kind) {
    TileHarness h;
    if (kind == "favourite" || kind == "recents") {
        auto* t = new QuickBrushTile(greyPreset(200), kind == "favourite", kind == "recents");
        // Only the favourite is made draggable; the recents tile keeps false, so its 12 pixel row
        // in pressMoveRelease expects no drag.
        t->draggable = kind == "favourite";
        h.watch(t);
        h.tile.reset(t);
    } else if (kind == "empty") {
        auto* t = new QuickBrushTile(nullptr);
        // Draggable is switched on so that the empty slot's refusal to drag comes from its having
        // no preset and not from this flag.
        t->draggable = true;
        h.watch(t);
        h.tile.reset(t);
    } else {
        auto* t = new BrushPresetWidget(greyPreset(200), 5);
        // The mode has to be set before applySizeMode, which takes the limits from it, and both
        // before the resize: under the Thumbnails minimum of 52 x 64 a height of 22 would be
        // raised to 64.
        t->viewMode = 3;
        t->applySizeMode();
        t->resize(196, 22);
        t->selected = kind == "presetSelected";
        h.watch(t);
        h.tile.reset(t);
    }
    return h;
}

} // namespace

// Each test builds its own tiles, so the rows share no fields. What they do share is
// application-wide: the start-drag distance set once at the beginning, and the override cursor,
// which every drag test checks is gone at its end. A slot ending in _data fills the table that its
// namesake is run over.
class TestBrushTiles : public QObject {
    Q_OBJECT

private slots:
    // Pins a value that otherwise comes from the platform; the 9 and 10 pixel rows of
    // pressMoveRelease sit exactly on either side of it.
    void initTestCase() { QApplication::setStartDragDistance(10); }

    void tintedPixels_data();
    void tintedPixels();
    void thumbnailFromPresetBytes_data();
    void thumbnailFromPresetBytes();
    void lassoPreviewIsTakenAsRgba_data();
    void lassoPreviewIsTakenAsRgba();
    void previewFollowsTheDeviceRatio();
    void badgePlateShape();
    void quickTileBadges_data();
    void quickTileBadges();
    void quickTileHighlightIsOpaque();
    void quickTileOutlineAndStar_data();
    void quickTileOutlineAndStar();
    void pressMoveRelease_data();
    void pressMoveRelease();
    void rightClick_data();
    void rightClick();
    void doubleClickOnPresetTile();
    void dropHandlerMayDeleteTheTile_data();
    void dropHandlerMayDeleteTheTile();
    void elideName_data();
    void elideName();
    void sizeLimits_data();
    void sizeLimits();
    void texturedMarkAndStar_data();
    void texturedMarkAndStar();
    void veilAndFrame_data();
    void veilAndFrame();
    void storedPreview_data();
    void storedPreview();
    void strokeNeededOncePerTile();
    void stampBadgeHasAShadowDownAndRight();
    void presetTileBadges_data();
    void presetTileBadges();
    void highlightGradient_data();
    void highlightGradient();
};

// The one tinting rule of both tiles: the quick tile's preview and the preset tile's tinted
// thumbnail, each read at its centre.
void TestBrushTiles::tintedPixels_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<QColor>("source"); // grey tips use its red as the level
    QTest::addColumn<uint>("highlight");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");

    // Alpha 100 is chosen to stay below the cap when doubled. The row with alpha 200 would reach
    // 400 and so has to stop at 255.
    const QColor source(200, 60, 20, 100);
    for (const QString& tile : {QStringLiteral("quick"), QStringLiteral("preset")}) {
        // Puts the tile kind into the row name, which keeps the names distinct across the two
        // passes, and fills the first column. Each caller then streams the remaining five columns,
        // starting with the colour flag.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(tile + ": " + name)) << tile;
        };
        // For a grey tip the level becomes alpha, doubled and capped, while the colour is the ink
        // alone: 128 x 2 = 256 is cut to 255, and 64 x 2 in the next row gives 128.
        row("grey 128 becomes opaque ink")
            << false << QColor(128, 0, 0) << 0u << QColor(235, 235, 235, 255) << 0;
        row("grey 64 gives alpha 128") << false << QColor(64, 0, 0) << 0u << QColor(235, 235, 235, 128) << 0;
        row("grey 0 stays clear") << false << QColor(0, 0, 0) << 0u << QColor(235, 235, 235, 0) << 0;
        // The highlight changes the ink but not the alpha: light ink is 235, dark ink is 25, and
        // both keep 128 from level 64.
        row("dark highlight (40, 40, 60): light ink")
            << false << QColor(64, 0, 0) << 0xFF28283Cu << QColor(235, 235, 235, 128) << 0;
        row("light highlight (220, 220, 200): dark ink")
            << false << QColor(64, 0, 0) << 0xFFDCDCC8u << QColor(25, 25, 25, 128) << 0;
        // These two rows bracket the switch from light to dark ink as closely as 8-bit greys
        // allow: 0x8C is 140 / 255 = 0.549 and 0x8D is 141 / 255 = 0.553. Greys are used because
        // their luma equals their level whatever the channel weights.
        row("highlight luma 0.549 counts as dark")
            << false << QColor(64, 0, 0) << 0xFF8C8C8Cu << QColor(235, 235, 235, 128) << 0;
        row("highlight luma 0.553 counts as light")
            << false << QColor(64, 0, 0) << 0xFF8D8D8Du << QColor(25, 25, 25, 128) << 0;
        row("colour alpha 100 doubled") << true << source << 0u << QColor(200, 60, 20, 200) << 2;
        row("colour alpha 200 capped at 255")
            << true << QColor(200, 60, 20, 200) << 0u << QColor(200, 60, 20, 255) << 2;
        // Ink choice applies to grey tips only, so a colour tip comes out the same on a light
        // highlight as on none.
        row("colour keeps its colour on a light highlight")
            << true << source << 0xFFDCDCC8u << QColor(200, 60, 20, 200) << 2;
    }
}

void TestBrushTiles::tintedPixels() {
    QFETCH(QString, tile);
    QFETCH(bool, colour);
    QFETCH(QColor, source);
    QFETCH(uint, highlight);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);

    const BrushPreset preset =
        colour ? colourPreset(source, highlight) : greyPreset(uint8_t(source.red()), highlight);
    QImage image;
    if (tile == "quick") {
        QuickBrushTile t(preset, false, false);
        // The picture leaves 3 pixels free on each side of the 40 pixel tile. The size is in
        // device pixels, so 34 holds at a device ratio of 1.
        QCOMPARE(t.preview.size(), QSize(34, 34));
        image = t.preview;
    } else {
        BrushPresetWidget t(preset, 0);
        // The preset tile's highlight field is set by hand here, while the quick tile takes its
        // own from the preset. A value of 0 means no highlight and leaves the field as the
        // constructor made it.
        if (highlight)
            t.highlight = QColor::fromRgb(highlight);
        image = t.tintedThumbnail(46);
        QCOMPARE(image.size(), QSize(46, 46));
    }
    // The source is uniform, so the centre is clear of any blending at the borders. Alpha is
    // compared too, since for grey tips it is the only channel that carries the level.
    const QColor got = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(near(got, expected, tolerance, true), qPrintable(rgba(got)));
}

void TestBrushTiles::thumbnailFromPresetBytes_data() {
    // A thumbnail is 64 x 64 pixels: 16384 bytes in colour, 4096 as a tip. Colour is preferred and
    // may be longer than needed, but not shorter.
    QTest::addColumn<int>("texturedBytes");
    QTest::addColumn<int>("tipBytes");
    QTest::addColumn<QString>("quick"); // "colour", "grey" or "null"
    QTest::addColumn<QString>("presetTile");

    QTest::newRow("colour thumbnail") << 16384 << 4096 << "colour"
                                      << "colour";
    QTest::newRow("longer colour thumbnail") << 16385 << 0 << "colour"
                                             << "colour";
    // One byte short of 64 x 64 x 4, so the colour data is refused as a whole and the complete tip
    // is used in its place.
    QTest::newRow("short colour thumbnail falls back to the tip") << 16383 << 4096 << "grey"
                                                                  << "grey";
    // The two tiles differ here: the quick tile's function accepts a tip of at least 4096 bytes,
    // while the preset tile wants exactly 4096 and shows nothing for 4097.
    QTest::newRow("long tip: quick tile only") << 0 << 4097 << "grey"
                                               << "null";
    QTest::newRow("short tip") << 0 << 4095 << "null"
                               << "null";
    QTest::newRow("nothing") << 0 << 0 << "null"
                             << "null";
}

void TestBrushTiles::thumbnailFromPresetBytes() {
    QFETCH(int, texturedBytes);
    QFETCH(int, tipBytes);
    QFETCH(QString, quick);
    QFETCH(QString, presetTile);

    BrushPreset preset;
    // The steps of 7 here and 13 below wrap at 256 and make neighbouring bytes differ, so a wrong
    // row length, offset or channel order changes the pixel that is read back.
    for (int i = 0; i < texturedBytes; ++i)
        preset.textureThumbnail.push_back(uint8_t(i * 7));
    for (int i = 0; i < tipBytes; ++i)
        preset.tipThumbnail.push_back(uint8_t(i * 13));

    // Pixel (3, 5): bytes from (5 x 64 + 3) x 4 as R, G, B, A; or the tip byte 5 x 64 + 3.
    const int at = 5 * 64 + 3;
    // For pixel (3, 5) the offset is 323. As a tip that is 323 x 13 = 4199, which wraps to 103. In
    // colour the bytes start at 1292, and 1292 x 7 = 9044 wraps to 84, giving (84, 91, 98, 105).
    const auto check = [&](const QImage& image, const QString& kind) {
        if (kind == "null") {
            QVERIFY(image.isNull());
            // Leaves only the lambda, so the check of the second tile still runs.
            return;
        }
        QCOMPARE(image.size(), QSize(64, 64));
        if (kind == "grey") {
            // The format is checked before the raw read, because scan line index 3 is pixel 3 only
            // at one byte per pixel.
            QCOMPARE(image.format(), QImage::Format_Grayscale8);
            QCOMPARE(int(image.constScanLine(5)[3]), int(uint8_t(at * 13)));
        } else {
            const QColor c = image.pixelColor(3, 5);
            QCOMPARE(rgba(c), rgba(QColor(uint8_t(at * 4 * 7), uint8_t((at * 4 + 1) * 7),
                                          uint8_t((at * 4 + 2) * 7), uint8_t((at * 4 + 3) * 7))));
        }
    };
    check(brushThumbnailImage(preset), quick);
    // A failed QCOMPARE inside the lambda returns from the lambda alone. Without this test the
    // function would go on to the second check after a failure in the first.
    if (QTest::currentTestFailed())
        return;
    // The temporary widget lives until the end of this statement, so its thumbnail can be passed
    // by reference.
    check(BrushPresetWidget(preset, 0).thumbnail, presetTile);
}

void TestBrushTiles::lassoPreviewIsTakenAsRgba_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("byteDelta");
    QTest::addColumn<bool>("shown");

    // The length must match the size exactly: 8 x 4 x 4 = 128 bytes. The next two rows try 127 and
    // 129, so unlike a brush's colour thumbnail a surplus is refused as well.
    QTest::newRow("8 x 4, exact") << 8 << 4 << 0 << true;
    QTest::newRow("one byte short") << 8 << 4 << -1 << false;
    QTest::newRow("one byte over") << 8 << 4 << 1 << false;
    // Zero pixels need zero bytes, so the length agrees with the size here and only a check of the
    // dimensions can turn the preview down.
    QTest::newRow("no width") << 0 << 4 << 0 << false;
}

void TestBrushTiles::lassoPreviewIsTakenAsRgba() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, byteDelta);
    QFETCH(bool, shown);

    LassoPaintPreset preset;
    preset.uuid = "lasso-1";
    preset.name = "Flat Fill";
    preset.previewWidth = width;
    preset.previewHeight = height;
    for (int i = 0; i < width * height; ++i)
        preset.previewPixels.insert(preset.previewPixels.end(), {255, 0, 0, 100});
    if (byteDelta < 0)
        preset.previewPixels.pop_back();
    else if (byteDelta > 0)
        preset.previewPixels.push_back(0);

    QuickBrushTile tile(preset, false, false);
    // These checks come before the early return on purpose: a refused preview must still leave a
    // working lasso tile with its id and tooltip.
    QVERIFY(tile.lasso);
    QCOMPARE(tile.uuid, QStringLiteral("lasso-1"));
    QCOMPARE(tile.toolTip(), QStringLiteral("Flat Fill"));
    QCOMPARE(tile.preview.isNull(), !shown);
    if (!shown)
        return;
    // Red stays red, and a lasso preview is not tinted: its alpha is its own.
    QCOMPARE(tile.preview.size(), QSize(34, 17));
    // The 8 x 4 picture keeps its proportions when fitted into 34 pixels, hence 34 x 17 and a
    // centre at (17, 8). The alpha of 100 would read 200 if the brush tint's doubling were
    // applied.
    const QColor c = tile.preview.pixelColor(17, 8);
    QVERIFY2(near(c, QColor(255, 0, 0, 100), 2, true), qPrintable(rgba(c)));
}

// Run once at ratio 1 and once (test_brush_tiles_scaled) with QT_SCALE_FACTOR=1.5.
void TestBrushTiles::previewFollowsTheDeviceRatio() {
    // The expected ratio follows from the environment variable alone, so a run in which scaling
    // did not take effect fails instead of passing at ratio 1.
    const double expectedRatio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? 1.5 : 1.0;
    QuickBrushTile tile(greyPreset(255), false, false);
    const double ratio = tile.devicePixelRatioF();
    QCOMPARE(ratio, expectedRatio);
    // At ratio 1.5 this gives 51 device pixels, and the whole tile below gives 60. The size
    // independent of the device stays 34 in both runs.
    const int side = int(std::lround(34 * ratio));
    QCOMPARE(tile.preview.size(), QSize(side, side));
    QCOMPARE(tile.preview.deviceIndependentSize(), QSizeF(34, 34));

    // The ink spans the preview's pixels, centred in the 40 x 40 tile.
    const QImage grab = tile.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(grab.width(), int(std::lround(40 * ratio)));
    // Scans the middle row for the first and last ink pixel. At ratio 1.5 the ink should start
    // near (60 - 51) / 2 = 4 and span 51, give or take one. If no ink is found both stay -1, the
    // span becomes 1 and the width check fails.
    int first = -1;
    int last = -1;
    for (int x = 0; x < grab.width(); ++x)
        if (qRed(grab.pixel(x, grab.height() / 2)) > 200) {
            first = first < 0 ? x : first;
            last = x;
        }
    QVERIFY(std::abs((last - first + 1) - side) <= 1);
    QVERIFY(std::abs(first - (grab.width() - side) / 2) <= 1);

    // A preview made for another screen is made again at the next paint.
    tile.previewRatio = 2.0;
    tile.preview = QImage(68, 68, QImage::Format_ARGB32);
    tile.grab();
    QCOMPARE(tile.previewRatio, ratio);
    QCOMPARE(tile.preview.size(), QSize(side, side));
}

void TestBrushTiles::badgePlateShape() {
    // The background is transparent so that the plate's own alpha, 235, can be read back directly
    // and the cut corner shows as nearly clear.
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawBadgeBackground(p, QRectF(0, 0, 22, 22));
    }
    QVERIFY2(near(image.pixelColor(11, 11), QColor(24, 24, 26, 235), 1, true),
             qPrintable(rgba(image.pixelColor(11, 11))));
    // The corner that points into the tile is rounded wide, the other three tight.
    QVERIFY(image.pixelColor(1, 1).alpha() < 20);
    QVERIFY(image.pixelColor(20, 1).alpha() > 128);
    QVERIFY(image.pixelColor(1, 20).alpha() > 128);
    QVERIFY(image.pixelColor(20, 20).alpha() > 128);
}

void TestBrushTiles::quickTileBadges_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("plate");
    QTest::addColumn<bool>("icon");

    QTest::newRow("plain brush: no badge") << 0 << false << false;
    QTest::newRow("eraser") << 1 << true << true;
    QTest::newRow("smudge") << 2 << true << true;
    // Any type other than the plain brush gets a plate; the icon is a separate step that can find
    // nothing to draw.
    QTest::newRow("type without an icon: the plate alone") << 3 << true << false;
}

void TestBrushTiles::quickTileBadges() {
    QFETCH(int, type);
    QFETCH(bool, plate);
    QFETCH(bool, icon);

    BrushPreset preset; // no thumbnail: nothing under the badge but the background
    preset.id = "b";
    preset.brushType = BrushType(type);
    QuickBrushTile tile(preset, false, false);
    const QImage image = renderOf(tile);
    // The badge sits at the bottom right: columns and rows 17 to 38 of the 40 pixel tile, one
    // pixel short of the edge.
    const QRect box(17, 17, 22, 22);
    const int plates = countIn(image, box, isPlate);
    const int icons = countIn(image, box, isBright);
    // The box holds 484 pixels. Asking for more than 150 leaves room for the icon and the rounded
    // corners, whereas the cases without a badge must be exactly 0.
    QVERIFY2(plate ? plates > 150 : plates == 0, qPrintable(QString::number(plates)));
    QVERIFY2(icon ? icons > 10 : icons == 0, qPrintable(QString::number(icons)));
    // Nothing of the badge outside its box.
    QCOMPARE(countIn(image, QRect(0, 0, 40, 16), isPlate), 0);
}

void TestBrushTiles::quickTileHighlightIsOpaque() {
    BrushPreset preset;
    preset.id = "b";
    // The top byte is the alpha, 0x80. The tile must drop it and fill with full red, because a
    // translucent fill would let the background darken the centre pixel.
    preset.highlight = 0x80FF0000u;
    QuickBrushTile tile(preset, false, false);
    QCOMPARE(tile.highlight.alpha(), 255);
    const QImage image = renderOf(tile);
    QCOMPARE(rgba(image.pixelColor(20, 20)), rgba(QColor(255, 0, 0, 255)));
}

void TestBrushTiles::quickTileOutlineAndStar_data() {
    QTest::addColumn<QString>("state");
    // The edge is read at the middle of the top and left sides, away from the corners. The invalid
    // colour works as a switch that selects the separate checks for the empty slot.
    QTest::addColumn<QColor>("edge"); // at (20, 0); invalid: a dashed grey edge
    QTest::addColumn<bool>("star");

    QTest::newRow("plain") << "plain" << QColor(30, 30, 30) << false;
    QTest::newRow("current") << "current" << QColor(234, 148, 40) << false;
    // This is the orange of the current tile at 0.6 over the background of 30: 234 x 0.6 + 30 x
    // 0.4 = 152, 148 x 0.6 + 12 = 101, and 40 x 0.6 + 12 = 36.
    QTest::newRow("under the pointer") << "hover" << QColor(152, 101, 36) << false;
    QTest::newRow("favourite") << "favourite" << QColor(30, 30, 30) << true;
    QTest::newRow("empty slot") << "empty" << QColor() << false;
}

void TestBrushTiles::quickTileOutlineAndStar() {
    QFETCH(QString, state);
    QFETCH(QColor, edge);
    QFETCH(bool, star);

    BrushPreset preset;
    preset.id = "b";
    std::unique_ptr<QuickBrushTile> tile =
        state == "empty" ? std::make_unique<QuickBrushTile>(nullptr)
                         : std::make_unique<QuickBrushTile>(preset, state == "favourite", false);
    tile->current = state == "current";
    // Qt's underMouse() reads this attribute, so setting it fakes hover without moving a pointer,
    // and clearing it makes the other rows independent of where the real pointer is.
    tile->setAttribute(Qt::WA_UnderMouse, state == "hover");
    const QImage image = renderOf(*tile);
    if (edge.isValid()) {
        QVERIFY2(near(image.pixelColor(20, 0), edge, 1), qPrintable(rgba(image.pixelColor(20, 0))));
        QVERIFY2(near(image.pixelColor(0, 20), edge, 1), qPrintable(rgba(image.pixelColor(0, 20))));
        // The background must be back two pixels in, which limits the outline's width.
        QVERIFY(near(image.pixelColor(20, 2), QColor(30, 30, 30), 0));
    } else {
        // The first row of the tile has 40 pixels. A solid line would give about that many and a
        // missing one 0, so a count between 11 and 34 shows both dashes and gaps.
        const auto dash = [](QColor c) { return c.alpha() == 255 && near(c, QColor(75, 75, 75), 0); };
        const int dashes = countIn(image, QRect(0, 0, 40, 1), dash);
        QVERIFY2(dashes > 10 && dashes < 35, qPrintable(QString::number(dashes)));
        // Apart from its dashed edge an empty slot paints nothing, so whatever lies behind it
        // shows through.
        QCOMPARE(countIn(image, QRect(2, 2, 36, 36), [](QColor c) { return c.alpha() > 0; }), 0);
        QCOMPARE(tile->toolTip(),
                 QStringLiteral("Empty favourite slot - right-click a brush to favourite it"));
        QCOMPARE(QuickBrushTile(nullptr, QStringLiteral("Slot 3")).toolTip(), QStringLiteral("Slot 3"));
    }
    // The star's corner is checked in every state, so gold that appears without the favourite flag
    // fails too.
    const int gold = countIn(image, QRect(2, 2, 10, 10), isGold);
    QVERIFY2(star ? gold > 10 : gold == 0, qPrintable(QString::number(gold)));
}

// A press at (10, 10), optionally a move of `distance` pixels to the right (start-drag
// distance 10), then a release inside or outside.
void TestBrushTiles::pressMoveRelease_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("distance"); // -1: no move
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<int>("clicksAtPress");
    QTest::addColumn<int>("clicksAtRelease");
    QTest::addColumn<bool>("drag");

    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    const int shift = int(Qt::ShiftModifier);
    // A favourite holds its click back until release, since at the press it is not yet known
    // whether a drag follows. The threshold is inclusive: 9 pixels is still a click and 10 is a
    // drag, which then gives no click at all.
    QTest::newRow("favourite, still") << "favourite" << none << -1 << true << 0 << 1 << false;
    QTest::newRow("favourite, 3 px") << "favourite" << none << 3 << true << 0 << 1 << false;
    QTest::newRow("favourite, 9 px") << "favourite" << none << 9 << true << 0 << 1 << false;
    QTest::newRow("favourite, 10 px drags") << "favourite" << none << 10 << true << 0 << 0 << true;
    QTest::newRow("favourite, 12 px drags") << "favourite" << none << 12 << true << 0 << 0 << true;
    // Letting go outside the tile cancels the pending click.
    QTest::newRow("favourite, released outside") << "favourite" << none << -1 << false << 0 << 0 << false;
    // A recents tile does not drag, so it has nothing to wait for and clicks at the press.
    QTest::newRow("recents, still") << "recents" << none << -1 << true << 1 << 0 << false;
    QTest::newRow("recents, 12 px never drags") << "recents" << none << 12 << true << 1 << 0 << false;
    QTest::newRow("empty slot, 12 px") << "empty" << none << 12 << true << 0 << 0 << false;
    // An unselected preset clicks at the press and can still go on to drag in the same gesture, so
    // this row has both.
    QTest::newRow("preset, 12 px") << "preset" << none << 12 << true << 1 << 0 << true;
    QTest::newRow("preset, alt, still") << "preset" << int(Qt::AltModifier) << -1 << true << 1 << 0 << false;
    // A selected preset waits for the release like a favourite, so that starting a drag from it
    // sends no click first.
    QTest::newRow("selected preset, still") << "presetSelected" << none << -1 << true << 0 << 1 << false;
    QTest::newRow("selected preset, 9 px") << "presetSelected" << none << 9 << true << 0 << 1 << false;
    QTest::newRow("selected preset, released outside")
        << "presetSelected" << none << -1 << false << 0 << 0 << false;
    QTest::newRow("selected preset, 12 px drags") << "presetSelected" << none << 12 << true << 0 << 0 << true;
    // With Ctrl or Shift held even a selected preset clicks at the press, and the gesture cannot
    // become a drag, here at four times the threshold.
    QTest::newRow("selected preset, ctrl never drags")
        << "presetSelected" << ctrl << 40 << true << 1 << 0 << false;
    QTest::newRow("selected preset, shift never drags")
        << "presetSelected" << shift << 40 << true << 1 << 0 << false;
}

void TestBrushTiles::pressMoveRelease() {
    QFETCH(QString, kind);
    QFETCH(int, mods);
    QFETCH(int, distance);
    QFETCH(bool, releaseInside);
    QFETCH(int, clicksAtPress);
    QFETCH(int, clicksAtRelease);
    QFETCH(bool, drag);

    TileHarness h = makeTile(kind);
    QWidget* tile = h.tile.get();
    const auto m = Qt::KeyboardModifiers(mods);
    // Counts are taken after each of the three events, because the total alone would not tell a
    // click at the press from one at the release.
    sendMouse(tile, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, m);
    QCOMPARE(h.count("clicked"), clicksAtPress);
    if (distance >= 0)
        sendMouse(tile, QEvent::MouseMove, QPointF(10 + distance, 10), Qt::NoButton, Qt::LeftButton, m);
    QCOMPARE(h.count("dragStarted"), drag ? 1 : 0);
    // There is only one move event, so the move that crosses the threshold must send the start of
    // the drag and its first position together.
    QCOMPARE(h.count("moved"), drag ? 1 : 0);
    // The conditional guards against a null pointer: with no override cursor the arrow stands in,
    // and the comparison fails with a readable message.
    if (drag)
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::ClosedHandCursor);

    // At x = 300 the release is outside both tile kinds, the widest being 196 pixels. The event is
    // still sent to the tile that was pressed.
    sendMouse(tile, QEvent::MouseButtonRelease, releaseInside ? QPointF(12, 12) : QPointF(300, 12),
              Qt::LeftButton, Qt::NoButton, m);
    QCOMPARE(h.count("clicked"), clicksAtPress + clicksAtRelease);
    QCOMPARE(h.count("dropped"), drag ? 1 : 0);
    QCOMPARE(h.count("finished"), drag ? 1 : 0);
    // Order matters here, not just the counts: the drop must be reported before the drag is
    // declared finished.
    if (drag)
        QCOMPARE(h.log.mid(h.log.size() - 2).join(','), QStringLiteral("dropped:b1,finished"));
    // Checked in every row, drag or not. The override cursor belongs to the application, so one
    // left behind would carry over into later rows.
    QVERIFY(!QApplication::overrideCursor());
    if (clicksAtRelease)
        QVERIFY(h.log.last().startsWith("clicked"));
    if (kind == "recents" && clicksAtPress)
        QCOMPARE(h.log.first(), QStringLiteral("clicked:b1:1"));
    if (kind == "favourite" && clicksAtRelease)
        QCOMPARE(h.log.last(), QStringLiteral("clicked:b1:0"));
    if (kind.startsWith("preset") && clicksAtRelease)
        QCOMPARE(h.log.last(), QStringLiteral("clicked:5:0"));
    // The click at the press must pass on the modifiers that were held, which lets the receiver
    // tell a Ctrl or Shift click from a plain one.
    if (kind.startsWith("preset") && clicksAtPress)
        QCOMPARE(h.log.first(), QStringLiteral("clicked:5:%1").arg(mods));
}

void TestBrushTiles::rightClick_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("log");

    QTest::newRow("empty slot: empty uuid") << "empty"
                                            << "right:";
    QTest::newRow("quick tile") << "recents"
                                << "right:b1";
    // The click comes before the menu so that the receiver can select the tile first, and it
    // carries no modifiers. A tile that is already selected skips it.
    QTest::newRow("unselected preset: selects, then the menu") << "preset"
                                                               << "clicked:5:0,menu:5";
    QTest::newRow("selected preset: the menu only") << "presetSelected"
                                                    << "menu:5";
}

void TestBrushTiles::rightClick() {
    QFETCH(QString, kind);
    QFETCH(QString, log);

    TileHarness h = makeTile(kind);
    // The event goes straight to the tile, with a local and a global position. The log leaves the
    // position out, so only the signals and their order are compared.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(105, 105));
    QApplication::sendEvent(h.tile.get(), &event);
    QCOMPARE(h.log.join(','), log);
}

void TestBrushTiles::doubleClickOnPresetTile() {
    TileHarness h = makeTile("presetSelected");
    sendMouse(h.tile.get(), QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    // Compares the whole log, so the double-click event must not add a click of its own.
    QCOMPARE(h.log.join(','), QStringLiteral("double:5"));
}

void TestBrushTiles::dropHandlerMayDeleteTheTile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("quick tile") << "favourite";
    QTest::newRow("preset tile") << "presetSelected";
}

void TestBrushTiles::dropHandlerMayDeleteTheTile() {
    QFETCH(QString, kind);

    TileHarness h = makeTile(kind);
    // Ownership leaves the harness here because the drop handler deletes the tile; with the
    // unique_ptr still holding it, it would be deleted twice. The QPointer turns null at the
    // deletion, which the test checks at the end.
    QPointer<QWidget> tile = h.tile.release();
    // The context object for the handlers, outliving the tile, so the deletion does not run on a
    // connection whose context is being destroyed.
    QObject outside;
    int finished = 0;
    const auto deleteTile = [&] { delete tile.data(); };
    if (auto* q = qobject_cast<QuickBrushTile*>(tile.data())) {
        QObject::connect(q, &QuickBrushTile::dragDroppedAt, &outside, deleteTile);
        QObject::connect(q, &QuickBrushTile::dragFinished, &outside, [&] { ++finished; });
    } else {
        auto* b = qobject_cast<BrushPresetWidget*>(tile.data());
        QObject::connect(b, &BrushPresetWidget::dragDroppedAt, &outside, deleteTile);
        QObject::connect(b, &BrushPresetWidget::dragFinished, &outside, [&] { ++finished; });
    }
    // The QPointer is null after the release, so the events go through a plain pointer that is not
    // used again once the last one has been sent.
    QWidget* raw = tile.data();
    sendMouse(raw, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    // A move of 25 pixels is well past the start-drag distance of 10.
    sendMouse(raw, QEvent::MouseMove, QPointF(30, 5), Qt::NoButton, Qt::LeftButton);
    QVERIFY(QApplication::overrideCursor());
    sendMouse(raw, QEvent::MouseButtonRelease, QPointF(30, 5), Qt::LeftButton, Qt::NoButton);
    QVERIFY(tile.isNull());
    // The tile is destroyed while it is still sending the drop signal, so it must not go on to
    // send dragFinished. The override cursor has to be given back all the same, since nothing else
    // would remove it.
    QCOMPARE(finished, 0);
    QVERIFY(!QApplication::overrideCursor());
}

void TestBrushTiles::elideName_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString thirty = QStringLiteral("Textured Charcoal Pencil Blend"); // 30 characters
    // Each view has a limit, and a longer name is cut to two less than that plus two dots, so the
    // result is exactly as long as the limit: 31 characters in the List become 28 + 2 = 30. The
    // limits are 30 for List, 12 for Thumbnails and 22 for both stroke views.
    QTest::newRow("List: 30 whole") << 3 << thirty << thirty;
    QTest::newRow("List: 31 cut to 28") << 3 << thirty + "s" << thirty.left(28) + "..";
    QTest::newRow("Thumbnails: 30 cut to 10") << 0 << thirty << thirty.left(10) + "..";
    QTest::newRow("Thumbnails: 12 whole") << 0 << thirty.left(12) << thirty.left(12);
    QTest::newRow("Stroke: 22 whole") << 1 << thirty.left(22) << thirty.left(22);
    QTest::newRow("Stroke/Stamp: 23 cut to 20") << 2 << thirty.left(23) << thirty.left(20) + "..";
    // Counted in UTF-16 units: the emoji is two.
    const QString emoji = QString::fromUtf8("Ink \xF0\x9F\x96\x8C Wash");
    // "Ink ", the emoji and " Wash" take 4 + 2 + 5 = 11 units, so one more letter reaches the
    // limit of 12 and still fits. A second one makes 13, and the name is cut at 10.
    QTest::newRow("Thumbnails: 11 characters, 12 units, whole") << 0 << emoji + "x" << emoji + "x";
    QTest::newRow("Thumbnails: 13 units") << 0 << emoji + "xy" << (emoji + "xy").left(10) + "..";
}

void TestBrushTiles::elideName() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QString, shown);

    BrushPreset preset = greyPreset(100);
    preset.name = name.toStdString();
    BrushPresetWidget tile(preset, 0);
    QCOMPARE(tile.name, name);
    QCOMPARE(tile.displayName, name); // whole until the owner elides
    // The mode must be set first, as the limit depends on it.
    tile.viewMode = mode;
    tile.elideName();
    QCOMPARE(tile.displayName, shown);
}

void TestBrushTiles::sizeLimits_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");

    QTest::newRow("Thumbnails") << 0 << QSize(52, 64) << QSize(16777215, 16777215);
    // Minimum and maximum height are equal in the stroke views and the List, so only the width can
    // stretch; Thumbnails can grow both ways.
    QTest::newRow("Stroke") << 1 << QSize(98, 46) << QSize(16777215, 46);
    QTest::newRow("Stroke/Stamp") << 2 << QSize(98, 46) << QSize(16777215, 46);
    QTest::newRow("List") << 3 << QSize(196, 22) << QSize(16777215, 22);
}

void TestBrushTiles::sizeLimits() {
    QFETCH(int, mode);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);

    BrushPresetWidget tile(greyPreset(100), 0);
    // Without this detour the Thumbnails row would pass even if applySizeMode did nothing. With
    // it, the List's fixed height of 22 has to be lifted again.
    tile.viewMode = 3; // away from the constructor's Thumbnails limits first
    tile.applySizeMode();
    tile.viewMode = mode;
    tile.applySizeMode();
    QCOMPARE(tile.minimumSize(), minimum);
    QCOMPARE(tile.maximumSize(), maximum);
}

void TestBrushTiles::texturedMarkAndStar_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tipKind");
    QTest::addColumn<QRect>("mark"); // null: no mark
    QTest::addColumn<int>("starX");

    // The mark covers columns 3 to 10, so the star moves from x = 3 to x = 14. In the stroke views
    // the mark is on the other side and the star keeps its place.
    QTest::newRow("Thumbnails, textured: star beside the mark") << 0 << 3 << QRect(3, 4, 8, 11) << 14;
    QTest::newRow("Thumbnails, round") << 0 << 0 << QRect() << 3;
    QTest::newRow("Stroke, textured: mark at the top right") << 1 << 3 << QRect(86, 1, 8, 11) << 3;
    QTest::newRow("Stroke/Stamp, round") << 2 << 0 << QRect() << 3;
}

void TestBrushTiles::texturedMarkAndStar() {
    QFETCH(int, mode);
    QFETCH(int, tipKind);
    QFETCH(QRect, mark);
    QFETCH(int, starX);

    BrushPreset preset; // no thumbnail: the mark sits on the dark placeholder
    preset.id = "t";
    preset.name = "";
    preset.tipKind = tipKind;
    BrushPresetWidget tile(preset, 0);
    tile.viewMode = mode;
    tile.applySizeMode();
    tile.resize(mode == 0 ? QSize(52, 64) : QSize(98, 46));
    // The star is on in every row, so that its position is tested with and without the mark.
    tile.favourite = true;
    tile.prepareImages();
    const QImage image = renderOf(tile);

    // The star's gold edges look like the mark's brown, so its box is left out of the count.
    const int marks = countIn(image, QRect(0, 0, image.width(), 20), isTexturedMark) -
                      countIn(image, QRect(starX - 1, 2, 12, 12), isTexturedMark);
    if (mark.isNull()) {
        QCOMPARE(marks, 0);
    } else {
        QVERIFY2(marks > 30, qPrintable(QString::number(marks)));
        // The total over the top 20 rows must equal the count inside the expected box, which shows
        // that no part of the mark lies elsewhere.
        QCOMPARE(countIn(image, mark, isTexturedMark), marks);
        QVERIFY(countIn(image, mark, [](QColor c) { return c.red() > 200 && c.blue() > 200; }) >
                0); // the "T"
    }
    const int gold = countIn(image, QRect(starX, 3, 10, 10), isGold);
    QVERIFY2(gold > 10, qPrintable(QString::number(gold)));
    // Looks at the star's other possible place, x = 14 when it belongs at 3 and the reverse, and
    // allows fewer than 3 gold pixels there.
    QCOMPARE(countIn(image, QRect(starX == 3 ? 14 : 3, 3, 10, 10), isGold) < 3, true);
}

// A white highlight in the List view: the veil's darkening shows in the plain area, the frame
// on the outer two pixel rings.
void TestBrushTiles::veilAndFrame_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<int>("inside");
    QTest::addColumn<QColor>("outerRing");
    QTest::addColumn<QColor>("innerRing");

    // On white, a black veil of alpha 20 leaves 255 - 20 = 235. There is no frame in this state,
    // so both rings show the same veiled white as the inside.
    QTest::newRow("unselected, off the pointer: alpha 20")
        << false << false << 235 << QColor(235, 235, 235) << QColor(235, 235, 235);
    // The weaker veil leaves 255 - 13 = 242 inside, but the outer ring is full white and the inner
    // one full orange, so the frame is not darkened by the veil.
    QTest::newRow("selected, off the pointer: alpha 13")
        << true << false << 242 << QColor(255, 255, 255) << QColor(234, 148, 40);
    // The inner ring blends orange at 0.6 with the white below: 234 x 0.6 + 255 x 0.4 = 242, 148 x
    // 0.6 + 102 = 191, and 40 x 0.6 + 102 = 126.
    QTest::newRow("unselected, under the pointer: no veil, frame at 0.6")
        << false << true << 255 << QColor(255, 255, 255) << QColor(242, 191, 126);
    QTest::newRow("selected, under the pointer")
        << true << true << 255 << QColor(255, 255, 255) << QColor(234, 148, 40);
}

void TestBrushTiles::veilAndFrame() {
    QFETCH(bool, selected);
    QFETCH(bool, hover);
    QFETCH(int, inside);
    QFETCH(QColor, outerRing);
    QFETCH(QColor, innerRing);

    BrushPresetWidget tile(greyPreset(100, 0xFFFFFFFFu), 0);
    tile.highlight = Qt::white;
    tile.viewMode = 3;
    tile.applySizeMode();
    tile.resize(196, 22);
    tile.selected = selected;
    tile.setAttribute(Qt::WA_UnderMouse, hover);
    const QImage image = renderOf(tile);
    QVERIFY2(near(image.pixelColor(180, 11), QColor(inside, inside, inside), 1),
             qPrintable(rgba(image.pixelColor(180, 11))));
    QVERIFY2(near(image.pixelColor(100, 0), outerRing, 1), qPrintable(rgba(image.pixelColor(100, 0))));
    QVERIFY2(near(image.pixelColor(100, 1), innerRing, 1), qPrintable(rgba(image.pixelColor(100, 1))));
    // Column 195 is the last one, which checks that the frame reaches the right edge as well as
    // the top.
    QVERIFY2(near(image.pixelColor(195, 11), outerRing, 1), qPrintable(rgba(image.pixelColor(195, 11))));
}

void TestBrushTiles::storedPreview_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("byteDelta");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hover");
    QTest::addColumn<QColor>("expected"); // at (49, 20) of a 98 x 46 tile
    QTest::addColumn<int>("requests");

    const QColor dark(26, 26, 26); // (28, 28, 28) under the veil
    // Accepted previews are 120 x 30 times a whole scale, with exactly four bytes per pixel. Red
    // reads 235 and not 255 because the veil of alpha 20 lies over it.
    QTest::newRow("120 x 30 red draws red") << 120 << 30 << 0 << 1 << false << QColor(235, 0, 0) << 0;
    QTest::newRow("240 x 60, scale 2") << 240 << 60 << 0 << 1 << false << QColor(235, 0, 0) << 0;
    QTest::newRow("width not a multiple of 120") << 121 << 30 << 0 << 1 << false << dark << 1;
    QTest::newRow("height not 30 x scale") << 120 << 31 << 0 << 1 << false << dark << 1;
    QTest::newRow("one byte short") << 120 << 30 << -1 << 1 << false << dark << 1;
    // Red at 0.7 over the placeholder's 28 is 255 x 0.7 + 28 x 0.3 = 187, and the veil takes that
    // to 187 x 235 / 255 = 172. Green and blue are 28 x 0.3 = 8.4, then 8.
    QTest::newRow("Stroke/Stamp off the pointer: opacity 0.7")
        << 120 << 30 << 0 << 2 << false << QColor(172, 8, 8) << 0;
    // Red at 0.5 over 28 is 141 and the other channels are 14. There is no veil under the pointer,
    // so these values stay as they are.
    QTest::newRow("Stroke/Stamp under the pointer: opacity 0.5")
        << 120 << 30 << 0 << 2 << true << QColor(141, 14, 14) << 0;
}

void TestBrushTiles::storedPreview() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, byteDelta);
    QFETCH(int, mode);
    QFETCH(bool, hover);
    QFETCH(QColor, expected);
    QFETCH(int, requests);

    BrushPreset preset;
    preset.id = "p";
    preset.name = "";
    preset.previewWidth = width;
    preset.previewHeight = height;
    for (int i = 0; i < width * height; ++i)
        preset.preview.insert(preset.preview.end(), {255, 0, 0, 255});
    if (byteDelta < 0)
        preset.preview.pop_back();

    BrushPresetWidget tile(preset, 9);
    // An accepted preview counts as already requested, which is how the tile avoids asking for a
    // stroke it has. A refused one leaves the flag off, so the first paint asks.
    QCOMPARE(tile.previewRequested, requests == 0);
    // The scale is kept as the picture's device ratio: 240 / 120 = 2, so a larger preview is drawn
    // finer and not bigger.
    if (requests == 0)
        QCOMPARE(tile.preview.devicePixelRatio(), width / 120.0);
    tile.viewMode = mode;
    tile.applySizeMode();
    tile.resize(98, 46);
    tile.setAttribute(Qt::WA_UnderMouse, hover);
    // The spy must exist before the paint. The request arrives through the event loop, hence the
    // processEvents call before the count.
    QSignalSpy asked(&tile, &BrushPresetWidget::strokeNeeded);
    const QImage image = renderOf(tile);
    QCoreApplication::processEvents();
    QCOMPARE(asked.count(), requests);
    QVERIFY2(near(image.pixelColor(49, 20), expected, 2), qPrintable(rgba(image.pixelColor(49, 20))));
}

void TestBrushTiles::strokeNeededOncePerTile() {
    // Two stroke tiles show that the request is remembered for each tile and not for all of them
    // together. The third stays in Thumbnails, which has no stroke to show and must not ask.
    BrushPresetWidget first(greyPreset(100), 4);
    BrushPresetWidget second(greyPreset(100), 7);
    BrushPresetWidget thumbnails(greyPreset(100), 8);
    QSignalSpy askedFirst(&first, &BrushPresetWidget::strokeNeeded);
    QSignalSpy askedSecond(&second, &BrushPresetWidget::strokeNeeded);
    QSignalSpy askedThumbnails(&thumbnails, &BrushPresetWidget::strokeNeeded);
    for (BrushPresetWidget* t : {&first, &second}) {
        t->viewMode = 1;
        t->applySizeMode();
        t->resize(98, 46);
    }
    thumbnails.resize(52, 64);

    // Repeated paints with no answer in between must not repeat the request, or a list waiting for
    // its strokes would ask again at every repaint.
    for (int i = 0; i < 3; ++i) {
        for (BrushPresetWidget* t : {&first, &second, &thumbnails})
            renderOf(*t);
        if (i == 0)
            QCOMPARE(askedFirst.count(), 0); // asked after the paint, never during it
        QCoreApplication::processEvents();
    }
    QCOMPARE(askedFirst.count(), 1);
    // The signal carries the tile's index, by which the receiver knows which preset to draw.
    QCOMPARE(askedFirst.first().first().toInt(), 4);
    QCOMPARE(askedSecond.count(), 1);
    QCOMPARE(askedSecond.first().first().toInt(), 7);
    QCOMPARE(askedThumbnails.count(), 0);

    // A reloaded preset without a stored preview asks once more.
    first.reloadFromPreset(greyPreset(100));
    // Reloading clears the memory of the earlier request, and two paints before the events are
    // processed still add only one, which makes two in all.
    renderOf(first);
    renderOf(first);
    QCoreApplication::processEvents();
    QCOMPARE(askedFirst.count(), 2);
}

void TestBrushTiles::stampBadgeHasAShadowDownAndRight() {
    BrushPresetWidget tile(greyPreset(255), 0);
    tile.viewMode = 2;
    tile.applySizeMode();
    tile.resize(98, 46);
    // Called after the resize because the badge's side depends on the tile's height.
    tile.prepareImages();
    // f = min(30, 46 - 14) = 30; badge side 30 + 2 x 3 + 2 x 6.
    QCOMPARE(tile.stampBadge.size(), QSize(48, 48));
    QCOMPARE(tile.stampBadge.devicePixelRatio(), 1.0);
    const QImage badge = tile.stampBadge;
    QVERIFY(near(badge.pixelColor(24, 24), QColor(235, 235, 235, 255), 0, true)); // the shape at (9..38)
    // The shape ends at 38 and starts at 9, so 40 and 7 both lie two pixels outside it. A centred
    // shadow would give the two equal alpha, so the margin of 40 shows that it is shifted.
    const QColor right = badge.pixelColor(40, 24);
    const QColor below = badge.pixelColor(24, 40);
    QVERIFY2(right.alpha() > badge.pixelColor(7, 24).alpha() + 40, qPrintable(rgba(right)));
    QVERIFY2(below.alpha() > badge.pixelColor(24, 7).alpha() + 40, qPrintable(rgba(below)));
    QVERIFY(below.red() < 10 && right.red() < 10); // black, not the ink

    // Too low for a badge; no thumbnail, no images; other views prepare no badge.
    tile.setMinimumSize(0, 0);
    tile.resize(98, 22);
    tile.prepareImages();
    QVERIFY(tile.stampBadge.isNull());
    tile.resize(52, 64);
    tile.viewMode = 0;
    tile.prepareImages();
    QVERIFY(tile.stampBadge.isNull());
    QCOMPARE(tile.tintedThumb.size(), QSize(46, 46));
}

void TestBrushTiles::presetTileBadges_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("originKind");
    QTest::addColumn<int>("brushType");
    QTest::addColumn<QRect>("topBadge");    // null: none
    QTest::addColumn<QRect>("bottomBadge"); // null: none

    // Badges keep 3 pixels from the tile's edges. Here 33 + 16 = 49 of 52 across. For the eraser
    // below, 69 + 26 = 95 of 98 and 17 + 26 = 43 of 46.
    QTest::newRow("Thumbnails, simulated tip") << 0 << 1 << 0 << QRect(33, 3, 16, 16) << QRect();
    QTest::newRow("Stroke, simulated tip") << 1 << 2 << 0 << QRect(73, 3, 22, 22) << QRect();
    QTest::newRow("Stroke, eraser") << 1 << 0 << 1 << QRect() << QRect(69, 17, 26, 26);
    QTest::newRow("Thumbnails, smudge") << 0 << 0 << 2 << QRect() << QRect(29, 41, 20, 20);
    QTest::newRow("Stroke/Stamp, plain") << 2 << 0 << 0 << QRect() << QRect();
}

void TestBrushTiles::presetTileBadges() {
    QFETCH(int, mode);
    QFETCH(int, originKind);
    QFETCH(int, brushType);
    QFETCH(QRect, topBadge);
    QFETCH(QRect, bottomBadge);

    BrushPreset preset;
    preset.id = "s";
    preset.name = "";
    preset.simulatedTip = uint32_t(originKind);
    preset.brushType = BrushType(brushType);
    BrushPresetWidget tile(preset, 0);
    tile.viewMode = mode;
    tile.applySizeMode();
    tile.resize(mode == 0 ? QSize(52, 64) : QSize(98, 46));
    // The veil would also take the placeholder from 28 to 26, which is within the tolerance of
    // isPlate, and the whole background would be counted as plate.
    tile.setAttribute(Qt::WA_UnderMouse, true); // no veil over the plate
    const QImage image = renderOf(tile);

    // The two corners, apart from where the other badge could reach.
    const QRect top(image.width() / 2, 0, image.width() / 2, image.height() / 2 - 8);
    // In a 98 x 46 tile the top area ends at row 14 and this one starts at row 27. The top badge
    // ends at row 24 and the bottom badge starts at row 17, so neither counts in the other's area.
    const QRect bottom(image.width() / 2, image.height() / 2 + 4, image.width() / 2, image.height() / 2 - 4);
    for (const auto& [badge, half] : {std::pair{topBadge, top}, std::pair{bottomBadge, bottom}}) {
        const int inHalf = countIn(image, half, isPlate);
        if (badge.isNull()) {
            QCOMPARE(inHalf, 0);
            continue;
        }
        const int inBox = countIn(image, badge, isPlate);
        // A quarter of the box is enough, since the icon and the rounded corners take their share:
        // for 22 x 22 that is more than 121 pixels. The next check widens the box by 3 on each
        // side to show that the plate does not spill out.
        QVERIFY2(inBox > badge.width() * badge.height() / 4, qPrintable(QString::number(inBox)));
        QVERIFY(countIn(image, badge.adjusted(-3, -3, 3, 3), isPlate) - inBox < 8);
        // The icon drawn on the plate (the simulated-tip SVG or the type's).
        QVERIFY(countIn(image, badge, [](QColor c) { return c.red() > 150; }) > 5);
    }
}

void TestBrushTiles::highlightGradient_data() {
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<bool>("lighterEnd");

    QTest::newRow("dark highlight: darker towards the end") << QColor(40, 80, 160) << false;
    QTest::newRow("light highlight: lighter towards the end") << QColor(200, 200, 180) << true;
}

void TestBrushTiles::highlightGradient() {
    QFETCH(QColor, highlight);
    QFETCH(bool, lighterEnd);

    BrushPreset preset;
    preset.id = "h";
    preset.name = "Ink";
    BrushPresetWidget tile(preset, 0);
    tile.viewMode = 1;
    tile.applySizeMode();
    tile.resize(98, 46);
    tile.highlight = highlight;
    tile.previewRequested = true; // no preview: the plain highlight fill
    // Hover removes the veil, which would darken the fill and upset the comparison with the
    // highlight's own value.
    tile.setAttribute(Qt::WA_UnderMouse, true);
    QCOMPARE(tile.isLightHighlight(), lighterEnd);
    const QImage image = renderOf(tile);

    const auto value = [&](int x, int y) { return image.pixelColor(x, y).value(); };
    // Top to bottom, and left to right a little: 160 degrees.
    const int sign = lighterEnd ? 1 : -1;
    // The sign lets one comparison serve both directions. The points are near the top left and
    // bottom right, where the difference is largest; the check along the middle row asks for far
    // less, because the gradient is mostly vertical.
    QVERIFY2(sign * (value(80, 40) - value(20, 3)) > 15,
             qPrintable(QStringLiteral("%1 %2").arg(value(20, 3)).arg(value(80, 40))));
    QVERIFY(sign * (value(88, 23) - value(10, 23)) > 3);
    // The gradient must start close to the highlight itself: a value of 160 for the dark one and
    // 200 for the light one, within 12.
    QVERIFY(std::abs(value(20, 3) - highlight.value()) < 12);

    // The name reads dark on a light highlight and white on a dark one.
    const QRect text(2, 33, 94, 13);
    // Only the count that fits the highlight is judged. The light fill (200, 200, 180) is itself
    // bright and weakly saturated, so it could pass as white text, while dark pixels there can
    // only come from the name.
    const int black = countIn(image, text, [](QColor c) { return c.value() < 60; });
    const int white = countIn(image, text, [](QColor c) { return c.value() > 200 && c.saturation() < 40; });
    QVERIFY2(lighterEnd ? black > 3 : white > 3, qPrintable(QStringLiteral("%1 %2").arg(black).arg(white)));
}

// Supplies the main function and the QApplication that widgets need. The generated include after
// it is required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestBrushTiles)
#include "test_brush_tiles.moc"
