// The recordings list's cards painted into an image through a real style option: backgrounds,
// the frame count, the two pills, the dimmed title, the selected entry, the meta line's joining
// and the size hint.
#include "ui/timelapse/session_list_delegate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtTest>

using namespace vesk;

namespace {

using D = SessionListDelegate;

const QColor kCanvas(10, 10, 10); // what lies under an entry that paints no background
// Put into the palette by Fixture::option, so the expected selection colour does not depend on the
// system theme.
const QColor kHighlight(30, 90, 160);
// Wide enough for the default title to be drawn in full, which the tests that measure positions
// after the title depend on.
constexpr int kWidth = 360;

// An ordinary card with frames and no recording in progress. Tests change just the fields they are
// about.
struct Entry {
    QString title = QStringLiteral("Harbour at dusk");
    int frames = 12;
    QString size = QStringLiteral("3.2 MB");
    QString date = QStringLiteral("Sat 19 Dec 2026, 09:00");
    bool recording = false;
    QString streams = QStringLiteral("canvas/window");
};

// The largest channel difference, ignoring alpha: (33, 33, 35) against (34, 33, 33) gives 2.
int distance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Counts the pixels close to a colour. Antialiased text reaches its pen colour only where a stroke
// covers a pixel fully, so callers ask for "more than none" and use a larger tolerance for thin,
// small type.
int countNear(const QImage& image, const QRect& area, QColor colour, int tolerance = 2) {
    int n = 0;
    // Clipping keeps pixelColor inside the image when a caller's rectangle reaches past the edge.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += distance(image.pixelColor(x, y), colour) <= tolerance;
    return n;
}

// Holds the model and the delegate together, since an index from add() is valid only while the
// model lives. A test adds an entry, takes an option and passes both to paint().
class Fixture {
public:
    // Entries go in rows 0 and 1 so a row's parity can be chosen.
    QModelIndex add(const Entry& e, int row = 0) {
        // Asking for row 1 of an empty model appends two items, and row 0 stays blank unless it is
        // filled as well. The model owns the items. Adding to an existing row overwrites its data,
        // so a second add() replaces the card.
        while (model.rowCount() <= row)
            model.appendRow(new QStandardItem);
        QStandardItem* item = model.item(row);
        item->setData(e.title, D::SessionTitleRole);
        item->setData(e.frames, D::SessionFramesRole);
        item->setData(e.size, D::SessionSizeRole);
        item->setData(e.date, D::SessionDateRole);
        item->setData(e.recording, D::SessionRecordingRole);
        item->setData(e.streams, D::SessionStreamsRole);
        return item->index();
    }

    // The order matters: the rectangle's height comes from the delegate's sizeHint, which measures
    // o.font, so the font has to be set before the rectangle. The fixed 10 points keep the layout
    // independent of the default font size.
    QStyleOptionViewItem option(QStyle::State state = QStyle::State_Enabled, int width = kWidth) const {
        QStyleOptionViewItem o;
        o.font = QApplication::font();
        o.font.setPointSizeF(10);
        o.palette = QApplication::palette();
        o.palette.setColor(QPalette::Highlight, kHighlight);
        o.state = state;
        o.rect = QRect(0, 0, width, delegate.sizeHint(o, QModelIndex()).height());
        return o;
    }

    QImage paint(const QModelIndex& index, const QStyleOptionViewItem& o) const {
        QImage image(o.rect.size(), QImage::Format_RGB32);
        // A new QImage has uninitialised pixels. The fill gives them a known colour, which must
        // still show wherever the card paints nothing.
        image.fill(kCanvas);
        QPainter painter(&image);
        delegate.paint(&painter, o, index);
        return image;
    }

    QStandardItemModel model;
    SessionListDelegate delegate;
};

// Repeats the delegate's title font. Bold text has its own advance widths, so measuring with the
// plain font would misplace everything that follows the title.
QFont titleFontOf(const QStyleOptionViewItem& o) {
    QFont f = o.font;
    f.setWeight(QFont::Bold);
    return f;
}

QFont smallFontOf(const QStyleOptionViewItem& o) {
    QFont f = o.font;
    f.setPointSizeF(std::max(6.5, o.font.pointSizeF() - 1));
    return f;
}

// The pills' rectangle, from the card's geometry.
QRectF pillRect(const QStyleOptionViewItem& o, qreal left, const QString& word) {
    const QFontMetrics small(smallFontOf(o));
    // The half-pixel top lets a one-pixel outline cover whole pixel rows, and callers add the same
    // half to the left edge. A word 50 wide in a font 14 high gives a pill of 64 by 16.
    return QRectF(left, o.rect.top() + 6.5, small.horizontalAdvance(word) + 14, small.height() + 2);
}

} // namespace

// The drawing tests use two methods: sampling or counting colours in a region, and drawing the
// expected text separately to compare it pixel by pixel. Both rely on fonts and offsets repeated
// here, so a change to the card's layout has to be made in these tests too.
class TestSessionListDelegate : public QObject {
    Q_OBJECT

private slots:
    void backgrounds_data();
    void backgrounds();
    void frameCount_data();
    void frameCount();
    void noFramesPillAndDimTitle();
    void recordingPillAtTheRightEdge();
    void selectedEntryIsLight();
    void narrowListKeepsFortyPixelsOfTitle();
    void metaLine_data();
    void metaLine();
    void metaLineIsDrawn();
    void sizeHint();
};

// An even row paints no background, an odd row is tinted, and hovering lightens the tint.
// Selection wins over both, as the last two rows show. The flags are combined as an int and cast
// back in the test.
void TestSessionListDelegate::backgrounds_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("colour");
    const int enabled = int(QStyle::State_Enabled);
    QTest::newRow("even row") << enabled << 0 << kCanvas;
    QTest::newRow("odd row") << enabled << 1 << QColor(33, 33, 35);
    QTest::newRow("hovered odd row") << (enabled | int(QStyle::State_MouseOver)) << 1 << QColor(48, 48, 51);
    QTest::newRow("selected odd row") << (enabled | int(QStyle::State_Selected)) << 1 << kHighlight;
    QTest::newRow("selected and hovered")
        << (enabled | int(QStyle::State_Selected) | int(QStyle::State_MouseOver)) << 0 << kHighlight;
}

void TestSessionListDelegate::backgrounds() {
    QFETCH(int, state);
    QFETCH(int, row);
    QFETCH(QColor, colour);
    Fixture f;
    // Fills row 0 so that row 1 has a real entry above it. When the case itself uses row 0, the
    // next call simply writes the same entry again.
    f.add(Entry{}, 0);
    const QModelIndex index = f.add(Entry{}, row);
    const QImage image = f.paint(index, f.option(QStyle::State(state)));
    // Corners hold no text or pill.
    for (const QPoint p : {QPoint(1, 1), QPoint(kWidth - 2, image.height() - 2)})
        QVERIFY2(distance(image.pixelColor(p), colour) <= 1, qPrintable(image.pixelColor(p).name()));
}

// Covers the singular and the plural. Zero frames shows a pill instead of a count and has its own
// test.
void TestSessionListDelegate::frameCount_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1 << "1 frame";
    QTest::newRow("twelve") << 12 << "12 frames";
}

// The count, drawn by itself in its colour and font after the title, must match the card there.
void TestSessionListDelegate::frameCount() {
    QFETCH(int, frames);
    QFETCH(QString, text);
    Fixture f;
    Entry e;
    e.frames = frames;
    const QModelIndex index = f.add(e);
    const QStyleOptionViewItem o = f.option();
    const QImage card = f.paint(index, o);

    const QFontMetrics title(titleFontOf(o));
    // The title starts at x = 10 and is followed by a gap of 8, hence 18 plus its width.
    const int x = 18 + title.horizontalAdvance(e.title);
    QImage expected(card.size(), QImage::Format_RGB32);
    expected.fill(kCanvas);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(smallFontOf(o));
        painter.setPen(QColor(224, 164, 88));
        // drawText with a point takes the baseline, so the title's ascent is used here: the
        // smaller count stands on the same line as the title.
        painter.drawText(QPoint(x, 6 + title.ascent()), text);
    }
    // Starts 2 pixels early to include any overhang of the first glyph and runs to the right edge,
    // so anything else drawn after the count would also fail the comparison.
    const QRect area(x - 2, 0, kWidth - x + 2, title.height() + 6);
    QCOMPARE(card.copy(area), expected.copy(area));
    // Guards against a match between two empty areas.
    QVERIFY(countNear(card, area, QColor(224, 164, 88)) > 0);
}

void TestSessionListDelegate::noFramesPillAndDimTitle() {
    Fixture f;
    Entry e;
    // Zero frames is what switches the card to the pill and the dimmed title. With size and
    // streams cleared as well, the meta line is left with the date alone.
    e.frames = 0;
    e.size.clear();
    e.streams.clear();
    const QModelIndex index = f.add(e);
    const QStyleOptionViewItem o = f.option();
    const QImage image = f.paint(index, o);

    const QFontMetrics title(titleFontOf(o));
    // The pill takes the place of the count, 18 pixels plus the title's width from the left, moved
    // by half a pixel for its outline.
    const QRectF pill = pillRect(o, 18 + title.horizontalAdvance(e.title) + 0.5, QStringLiteral("NO FRAMES"));
    // Three pixels in at mid-height is past the outline and before the word, so the plain fill is
    // seen.
    const QPoint inside(int(pill.left() + 3), int(pill.center().y()));
    QVERIFY2(distance(image.pixelColor(inside), QColor(46, 46, 49)) <= 1,
             qPrintable(image.pixelColor(inside).name()));
    // The word's colour first, then the outline's. The word gets the wider tolerance because its
    // thin strokes rarely cover a pixel fully.
    QVERIFY(countNear(image, pill.toAlignedRect(), QColor(154, 154, 159), 8) > 0);
    QVERIFY(countNear(image, pill.toAlignedRect(), QColor(80, 80, 85), 3) > 0);
    const QRect titleArea(10, 0, title.horizontalAdvance(e.title), title.height() + 6);
    QVERIFY(countNear(image, titleArea, QColor(140, 140, 140)) > 0);
    // The dimmed colour must replace the normal title colour, not merely appear beside it; the
    // next check likewise rules out a frame count anywhere on the card.
    QCOMPARE(countNear(image, titleArea, QColor(239, 239, 240), 8), 0);
    QCOMPARE(countNear(image, image.rect(), QColor(224, 164, 88), 8), 0);
}

void TestSessionListDelegate::recordingPillAtTheRightEdge() {
    Fixture f;
    Entry e;
    const QStyleOptionViewItem o = f.option();
    const QFontMetrics small(smallFontOf(o));
    const int right = o.rect.right();
    // QRect::right() is the last pixel, 359 for a width of 360. The pill therefore ends at 359 -
    // 10 + 0.5 = 349.5 whatever the word's width, and the sample point falls on x = 346.
    const QRectF pill =
        pillRect(o, right - 10 - small.horizontalAdvance(QStringLiteral("RECORDING")) - 14 + 0.5,
                 QStringLiteral("RECORDING"));
    const QPoint nearEnd(int(pill.right() - 3), int(pill.center().y()));

    // The control: the same point without a recording. Row 0 paints no background, so the canvas
    // must show there exactly.
    const QImage plain = f.paint(f.add(e), o);
    QCOMPARE(plain.pixelColor(nearEnd), kCanvas);

    e.recording = true;
    // Overwrites row 0, so this card differs from the control only in its recording flag.
    const QImage image = f.paint(f.add(e), o);
    QVERIFY2(distance(image.pixelColor(nearEnd), QColor(110, 39, 39)) <= 1,
             qPrintable(image.pixelColor(nearEnd).name()));
    QVERIFY(countNear(image, pill.toAlignedRect(), QColor(255, 217, 214), 8) > 0);
    // The pill's right end stops 10 pixels short of the card's edge.
    for (int x = right - 8; x <= right; ++x)
        QCOMPARE(image.pixelColor(x, int(pill.center().y())), kCanvas);
}

void TestSessionListDelegate::selectedEntryIsLight() {
    Fixture f;
    // Row 1 would have the odd-row tint and the normal text colours if it were not selected.
    const QModelIndex index = f.add(Entry{}, 1);
    const QStyleOptionViewItem o = f.option(QStyle::State_Enabled | QStyle::State_Selected);
    const QImage image = f.paint(index, o);
    const QFontMetrics title(titleFontOf(o));
    // Splits the card between its two text lines, so that white is looked for in the title and the
    // warm tone in the meta line.
    const int lineOne = title.height() + 6;
    QVERIFY(countNear(image, QRect(10, 0, title.horizontalAdvance(Entry{}.title), lineOne),
                      QColor(255, 255, 255)) > 0);
    QVERIFY(countNear(image, QRect(10, lineOne, kWidth - 20, image.height() - lineOne), QColor(242, 221, 196),
                      8) > 0);
    // The normal title and meta colours must be gone from the whole card. White is 16 away from
    // (239, 239, 240), so the selected title does not count as a hit at a tolerance of 3.
    QCOMPARE(countNear(image, image.rect(), QColor(239, 239, 240), 3), 0);
    QCOMPARE(countNear(image, image.rect(), QColor(134, 134, 138), 3), 0);
}

void TestSessionListDelegate::narrowListKeepsFortyPixelsOfTitle() {
    Fixture f;
    Entry e;
    e.title = QStringLiteral("A very long painting title that cannot fit a narrow list at all");
    const QStyleOptionViewItem o = f.option(QStyle::State_Enabled, 120);
    const QImage image = f.paint(f.add(e), o);
    const QFontMetrics title(titleFontOf(o));
    const int lineOne = title.height() + 6;
    // Elided to 40 pixels: drawn from x = 10, so nothing of it lies past x = 52.
    QVERIFY(countNear(image, QRect(10, 0, 42, lineOne), QColor(239, 239, 240), 3) > 0);
    // Column 52 is left unchecked as slack for antialiasing. Only the title's colour is searched
    // for, because the frame count may still be drawn to the right of it.
    QCOMPARE(countNear(image, QRect(53, 0, image.width() - 53, lineOne), QColor(239, 239, 240), 3), 0);
}

// Parts are joined in the order date, size, streams, and a separator stands only between two parts
// that are present. An empty part leaves no leading, trailing or doubled dot, and three empty
// parts give an empty line.
void TestSessionListDelegate::metaLine_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("streams");
    QTest::addColumn<QString>("line");
    const QString dot = QStringLiteral("   \u00B7   ");
    QTest::newRow("date only") << "Sat 19 Dec 2026, 09:00"
                               << ""
                               << ""
                               << "Sat 19 Dec 2026, 09:00";
    QTest::newRow("date and size") << "Sat 19 Dec 2026, 09:00"
                                   << "12 KB"
                                   << ""
                                   << "Sat 19 Dec 2026, 09:00" + dot + "12 KB";
    QTest::newRow("all three") << "Sat 19 Dec 2026, 09:00"
                               << "12 KB"
                               << "canvas/view"
                               << "Sat 19 Dec 2026, 09:00" + dot + "12 KB" + dot + "canvas/view";
    QTest::newRow("size and streams without date") << ""
                                                   << "1.5 MB"
                                                   << "canvas"
                                                   << "1.5 MB" + dot + "canvas";
    QTest::newRow("streams only") << ""
                                  << ""
                                  << "canvas"
                                  << "canvas";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void TestSessionListDelegate::metaLine() {
    QFETCH(QString, date);
    QFETCH(QString, size);
    QFETCH(QString, streams);
    QFETCH(QString, line);
    // The joining is a static function of three strings, so it is tested without a model or
    // painter.
    QCOMPARE(SessionListDelegate::metaLine(date, size, streams), line);
}

// The second line as drawn: elided to the card's width less 30, in the meta colour, from x = 10.
void TestSessionListDelegate::metaLineIsDrawn() {
    Fixture f;
    const Entry e;
    const QStyleOptionViewItem o = f.option();
    const QImage card = f.paint(f.add(e), o);
    const QFontMetrics title(titleFontOf(o));
    const QFontMetrics small(smallFontOf(o));
    // Drawn with the same font, pen and antialiasing as the card, since the comparison allows no
    // tolerance.
    QImage expected(card.size(), QImage::Format_RGB32);
    expected.fill(kCanvas);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(smallFontOf(o));
        painter.setPen(QColor(134, 134, 138));
        // The baseline is the title's height plus 8 plus the small font's ascent. The elision
        // width is 360 - 1 - 30 = 329, where the 1 comes from QRect::right() being the last pixel.
        painter.drawText(QPoint(10, title.height() + small.ascent() + 8),
                         small.elidedText(SessionListDelegate::metaLine(e.date, e.size, e.streams),
                                          Qt::ElideRight, kWidth - 1 - 30));
    }
    // Begins at the top of the second line, below the title's descenders, and reaches the bottom
    // of the card, so stray drawing under the text would be noticed too.
    const QRect area(0, title.height() + 8, kWidth, card.height() - title.height() - 8);
    QCOMPARE(card.copy(area), expected.copy(area));
}

void TestSessionListDelegate::sizeHint() {
    SessionListDelegate delegate;
    QStyleOptionViewItem o;
    // The width stays at 240 for the three sizes, and the height follows the option's own font:
    // two lines plus 14, so a line height of 16 gives 46. The invalid index shows that the hint
    // needs no entry, which Fixture::option also relies on.
    for (const qreal points : {8.0, 10.0, 14.0}) {
        o.font = QApplication::font();
        o.font.setPointSizeF(points);
        QCOMPARE(delegate.sizeHint(o, QModelIndex()), QSize(240, 2 * QFontMetrics(o.font).height() + 14));
    }
}

// Creates the QApplication before the tests run; the default font and palette read above come from
// it.
QTEST_MAIN(TestSessionListDelegate)
#include "test_session_list_delegate.moc"
