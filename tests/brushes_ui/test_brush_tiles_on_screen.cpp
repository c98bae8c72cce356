// One preset tile in each view and quick tiles of every badge kind in a real X window, read
// back from the X server into the artefact folder.
#include "brush/brush_preset.h"
#include "support/image_compare.h"
#include "tools/lasso_paint_settings.h"
#include "ui/brushes/brush_preset_widget.h"
#include "ui/brushes/quick_brush_tile.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QtTest>

#include <cmath>

using namespace vesk;

namespace {

// One byte per pixel, 64 x 64 = 4096, so kTipThumbnailBytes must be at least that or the writes
// below run past the vector. The value falls with the square of the distance from the centre: at
// (31, 31) d is about 0.024 and the byte is 254, while in a corner d is about 1.48 and the result
// is clamped to 0.
std::vector<uint8_t> softTip() {
    std::vector<uint8_t> bytes(BrushPreset::kTipThumbnailBytes);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 30.0;
            // The clamp has to come before the cast, because converting a negative double to
            // uint8_t is undefined.
            bytes[size_t(y * 64 + x)] = uint8_t(std::clamp(255.0 * (1.0 - d * d), 0.0, 255.0));
        }
    return bytes;
}

// A grainy colour tip, R, G, B, A bytes.
std::vector<uint8_t> colourTip() {
    std::vector<uint8_t> bytes;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d = std::hypot(x - 31.5, y - 31.5) / 30.0;
            // The remainder is 0 to 6, so grain is 0 to 72 in steps of 12. That keeps red within
            // 148 to 220 and green within 120 to 192, so neither needs a clamp.
            const int grain = ((x * 37 + y * 91) % 7) * 12;
            // Inside the circle alpha stays above 0 even at the rim with the strongest grain: 180
            // - 72 - 60 = 48.
            const int a = d < 1.0 ? std::clamp(int(180 - grain - 60 * d), 0, 255) : 0;
            bytes.insert(bytes.end(), {uint8_t(220 - grain), uint8_t(120 + grain), 60, uint8_t(a)});
        }
    return bytes;
}

// A wavy stroke of 120 x 30 as the preset stores it (R, G, B, A bytes).
void paintStroke(BrushPreset& preset, const QColor& colour) {
    QImage image(120, 30, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so without the fill the area around the stroke would
    // be noise.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path(QPointF(8, 20));
        path.cubicTo(QPointF(40, -4), QPointF(70, 36), QPointF(112, 10));
        p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(path);
    }
    // ARGB32 is a 32-bit word whose byte order depends on the machine, while RGBA8888 is R, G, B,
    // A in memory everywhere, which is the order the preset's bytes need.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    preset.previewWidth = 120;
    preset.previewHeight = 30;
    preset.preview.clear();
    // Copying 120 * 4 = 480 bytes from the start of each scan line gives 14,400 packed bytes,
    // without relying on the image's stride.
    for (int y = 0; y < 30; ++y)
        preset.preview.insert(preset.preview.end(), rgba.constScanLine(y), rgba.constScanLine(y) + 120 * 4);
}

BrushPreset preset(const char* id, const char* name) {
    BrushPreset p;
    p.id = id;
    p.name = name;
    p.tipThumbnail = softTip();
    return p;
}

// The tile comes back without a parent. Adding it to the window's grid reparents it, and the
// window then deletes it.
BrushPresetWidget* presetTile(const BrushPreset& p, int mode, QSize size) {
    auto* tile = new BrushPresetWidget(p, 0);
    tile->viewMode = mode;
    // The view mode is set before these calls so that they run with it. The fixed size follows
    // applySizeMode so that the caller's size is in force when the images are prepared.
    tile->elideName();
    tile->applySizeMode();
    tile->setFixedSize(size);
    tile->prepareImages();
    return tile;
}

// Counts pixels whose red, green and blue each lie within the tolerance, ignoring alpha. The
// rectangle is in image pixels and is clipped first, so one wholly outside the image gives 0
// instead of reading out of range.
int countNear(const QImage& image, const QRect& r, const QColor& colour, int tolerance) {
    int n = 0;
    const QRect clipped = r & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= tolerance &&
                 std::abs(c.green() - colour.green()) <= tolerance &&
                 std::abs(c.blue() - colour.blue()) <= tolerance;
        }
    return n;
}

} // namespace

class TestBrushTilesOnScreen : public QObject {
    Q_OBJECT

private slots:
    void everyViewAndBadge() {
        QWidget window;
        window.setWindowTitle("Brush tiles");
        window.setStyleSheet("background: #202022;");
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(8, 8, 8, 8);
        grid->setSpacing(6);

        // Each preset is filled in before its tile is made, since presetTile already prepares the
        // tile's images.
        BrushPreset thumb = preset("thumb", "Grainy Chalk Textured");
        thumb.tipKind = 3;
        thumb.textureThumbnail = colourTip();
        thumb.brushType = BrushType::Eraser;
        BrushPresetWidget* thumbnails = presetTile(thumb, 0, QSize(64, 76));
        thumbnails->favourite = true;

        BrushPreset stroke = preset("stroke", "Red Ink");
        stroke.brushType = BrushType::Smudge;
        stroke.simulatedTip = 1;
        paintStroke(stroke, QColor(230, 30, 30));
        BrushPresetWidget* strokeTile = presetTile(stroke, 1, QSize(150, 46));
        strokeTile->selected = true;

        BrushPreset stamp = preset("stamp", "Soft Round Stamp");
        paintStroke(stamp, QColor(60, 140, 240));
        BrushPresetWidget* stampTile = presetTile(stamp, 2, QSize(150, 46));
        stampTile->highlight = QColor(50, 70, 110);
        // presetTile prepared the images before the highlight was set, so they are prepared again
        // with it in place.
        stampTile->prepareImages();

        BrushPreset list = preset("list", "Textured Charcoal Pencil Blend");
        list.tipKind = 3;
        list.brushType = BrushType::Eraser;
        BrushPresetWidget* listTile = presetTile(list, 3, QSize(220, 22));
        listTile->favourite = true;
        listTile->highlight = QColor(220, 220, 200);

        grid->addWidget(thumbnails, 0, 0, 2, 1);
        grid->addWidget(strokeTile, 0, 1);
        grid->addWidget(stampTile, 1, 1);
        grid->addWidget(listTile, 2, 0, 1, 2);

        auto* quickRow = new QHBoxLayout;
        quickRow->setSpacing(4);
        BrushPreset a = preset("qa", "Highlighted");
        a.highlight = 0xFF3A6EA5;
        auto* highlighted = new QuickBrushTile(a, true, false);
        BrushPreset e = preset("qe", "Eraser");
        e.brushType = BrushType::Eraser;
        auto* eraser = new QuickBrushTile(e, true, false);
        eraser->current = true;
        BrushPreset s = preset("qs", "Smudge");
        s.textureThumbnail = colourTip();
        s.brushType = BrushType::Smudge;
        auto* smudge = new QuickBrushTile(s, false, true);
        LassoPaintPreset lassoPreset;
        lassoPreset.uuid = "ql";
        lassoPreset.name = "Lasso";
        lassoPreset.previewWidth = 16;
        lassoPreset.previewHeight = 16;
        // 16 x 16 = 256 opaque pixels in the same red that is counted on the lasso tile at the
        // end.
        for (int i = 0; i < 256; ++i)
            lassoPreset.previewPixels.insert(lassoPreset.previewPixels.end(), {230, 30, 30, 255});
        auto* lasso = new QuickBrushTile(lassoPreset, false, true);
        auto* empty = new QuickBrushTile(nullptr);
        for (QWidget* w :
             {static_cast<QWidget*>(highlighted), static_cast<QWidget*>(eraser),
              static_cast<QWidget*>(smudge), static_cast<QWidget*>(lasso), static_cast<QWidget*>(empty)})
            quickRow->addWidget(w);
        quickRow->addStretch();
        grid->addLayout(quickRow, 3, 0, 1, 2);

        window.resize(260, 220);
        window.show();
        // The pointer is parked near the screen's corner so that it is not left over a tile, where
        // a hover look could change the counted colours.
        QCursor::setPos(window.screen()->geometry().bottomRight() - QPoint(5, 5));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Exposure only says the window is on screen, so this leaves time for the painting to
        // arrive before the grab.
        QTest::qWait(200);

        const QImage shot =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // Saved ahead of the colour checks, so the picture is there to look at when one of them
        // fails.
        QVERIFY(shot.save(test::artifactDir() + "/brush_tiles.png"));
        const qreal ratio = window.devicePixelRatioF();
        // Widget geometry is in logical pixels but the shot is in device pixels. At a ratio of 2,
        // a 150 x 46 tile at (80, 8) is looked up as 300 x 92 at (160, 16).
        const auto onScreen = [&](QWidget* w) {
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            return QRect((r.topLeft() * ratio), r.size() * ratio);
        };

        // The stored RGBA stroke arrives red, not blue, and the blue one blue.
        QVERIFY(countNear(shot, onScreen(strokeTile), QColor(212, 28, 28), 20) > 60);
        // With red and blue swapped the stroke would be near (30, 30, 230), within 40 of this
        // colour, and the count would not be 0.
        QCOMPARE(countNear(shot, onScreen(strokeTile), QColor(28, 28, 212), 40), 0);
        // Badge plates: the eraser's at the Thumbnails tile's bottom right, the simulated
        // tip's and the smudge's on the Stroke tile, the quick eraser's and smudge's.
        const QColor plate(24, 24, 26);
        const QRect t = onScreen(thumbnails);
        // QRect::right() is the last pixel inside, so this square spans right - 23 to right - 4
        // and leaves 3 pixels to the edge.
        QVERIFY(countNear(shot, QRect(t.right() - 23, t.bottom() - 23, 20, 20), plate, 3) > 60);
        const QRect st = onScreen(strokeTile);
        QVERIFY(countNear(shot, QRect(st.right() - 25, st.top() + 3, 22, 22), plate, 3) > 60);
        QVERIFY(countNear(shot, onScreen(eraser), plate, 3) > 100);
        QVERIFY(countNear(shot, onScreen(smudge), plate, 3) > 100);
        QCOMPARE(countNear(shot, onScreen(highlighted), plate, 3), 0);
        // The current quick tile's outline, the lasso's red and the empty slot's dashes.
        QVERIFY(countNear(shot, onScreen(eraser), QColor(234, 148, 40), 2) > 100);
        QVERIFY(countNear(shot, onScreen(lasso), QColor(230, 30, 30), 2) > 300);
        QVERIFY(countNear(shot, onScreen(empty), QColor(75, 75, 75), 2) > 40);
        // The highlight of the quick tile fills it.
        QVERIFY(countNear(shot, onScreen(highlighted), QColor(0x3A, 0x6E, 0xA5), 2) > 400);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBrushTilesOnScreen)
#include "test_brush_tiles_on_screen.moc"
