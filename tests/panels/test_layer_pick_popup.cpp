// The layer pick popup on the offscreen platform: its rows for the layers painted under a
// canvas pixel (at most 20, with the footer's note), its width, its place at the screen's
// corners, the release that opened it, the pick that reaches the window through the event
// loop (and not from a popup that has gone), and the painting of a row.
#include "document/layers/layer_stack.h"
#include "support/widget_events.h"
#include "ui/panels/layer_pick_popup.h"
#include "ui/panels/layer_pick_row.h"

#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace vesk;
using test::sendMouse;

namespace {

// A stack of n layers, each painted at (5, 5); layer i is named "Layer i".
std::unique_ptr<LayerStack> paintedStack(int n) {
    auto stack = std::make_unique<LayerStack>(40, 30, 64, 0);
    for (int i = 0; i < n; ++i) {
        auto layer = stack->addLayer("Layer " + std::to_string(i));
        layer->pixels->setPixel(5, 5, Colour{1.0f, 0.0f, 0.0f, 1.0f});
    }
    return stack;
}

QPoint centreOf(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// A release straight to the popup at a global position.
void releaseAt(LayerPickPopup& popup, QPoint global) {
    sendMouse(&popup, QEvent::MouseButtonRelease, popup.mapFromGlobal(global), Qt::LeftButton, Qt::NoButton);
}

QRect availableArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

class TestLayerPickPopup : public QObject {
    Q_OBJECT

private slots:
    void rowsUnderThePixel_data();
    void rowsUnderThePixel();
    void outsideTheCanvasShowsNothing_data();
    void outsideTheCanvasShowsNothing();
    void widthRule_data();
    void widthRule();
    void openingReleaseKeepsItOpen();
    void laterReleaseOverARowPicksOnce();
    void releaseOverTheHeaderClosesWithoutAPick();
    void pickFromAPopupThatWentIsDropped();
    void placementInsideTheScreen_data();
    void placementInsideTheScreen();
    void rowPainting();
};

void TestLayerPickPopup::rowsUnderThePixel_data() {
    QTest::addColumn<int>("layers");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer"); // empty: hidden
    QTest::newRow("25 layers") << 25 << QPoint(5, 5) << 20 << "Pick a layer (25)"
                               << "...and 5 more below";
    QTest::newRow("20 layers") << 20 << QPoint(5, 5) << 20 << "Pick a layer (20)"
                               << "Release or click a row to pick";
    QTest::newRow("one layer") << 1 << QPoint(5, 5) << 1 << "Pick a layer (1)"
                               << "Release or click a row to pick";
    QTest::newRow("an empty pixel") << 3 << QPoint(20, 20) << 0 << "No layers under the cursor"
                                    << "";
}

void TestLayerPickPopup::rowsUnderThePixel() {
    QFETCH(int, layers);
    QFETCH(QPoint, pixel);
    QFETCH(int, rows);
    QFETCH(QString, header);
    QFETCH(QString, footer);
    auto stack = paintedStack(layers);
    LayerPickPopup popup;
    QVERIFY(popup.showAt(QPoint(300, 200), *stack, pixel.x(), pixel.y()));
    QVERIFY(popup.isVisible());
    QCOMPARE(popup.rows().size(), rows);
    QCOMPARE(popup.headerLabel()->text(), header);
    QCOMPARE(popup.footerLabel()->isVisible(), !footer.isEmpty());
    if (!footer.isEmpty())
        QCOMPARE(popup.footerLabel()->text(), footer);
    // Topmost first, between the header and the footer, the active layer marked.
    for (int i = 0; i < rows; ++i) {
        LayerPickRow* row = popup.rows()[i];
        QCOMPARE(row->layerIndex(), layers - 1 - i);
        QCOMPARE(row->data().name, QStringLiteral("Layer %1").arg(layers - 1 - i));
        QCOMPARE(row->data().blendModeName, QStringLiteral("Normal"));
        QCOMPARE(row->data().active, row->layerIndex() == stack->activeIndex);
        QCOMPARE(row->height(), 32);
        QVERIFY(row->geometry().top() >= popup.headerLabel()->geometry().bottom());
        if (popup.footerLabel()->isVisible())
            QVERIFY(row->geometry().bottom() <= popup.footerLabel()->geometry().top());
    }
    // Opened again: the rows are built anew, and the old ones go.
    QList<QPointer<LayerPickRow>> old;
    for (LayerPickRow* row : popup.rows())
        old << row;
    QVERIFY(popup.showAt(QPoint(300, 200), *stack, pixel.x(), pixel.y()));
    QCOMPARE(popup.rows().size(), rows);
    QCOMPARE(popup.findChildren<LayerPickRow*>().size(), rows);
    for (const QPointer<LayerPickRow>& row : old)
        QTRY_VERIFY(row.isNull());
}

void TestLayerPickPopup::outsideTheCanvasShowsNothing_data() {
    QTest::addColumn<QPoint>("pixel");
    QTest::newRow("left of it") << QPoint(-1, 5);
    QTest::newRow("above it") << QPoint(5, -1);
    QTest::newRow("at the width") << QPoint(40, 5);
    QTest::newRow("at the height") << QPoint(5, 30);
}

void TestLayerPickPopup::outsideTheCanvasShowsNothing() {
    QFETCH(QPoint, pixel);
    auto stack = paintedStack(2);
    LayerPickPopup popup;
    QVERIFY(!popup.showAt(QPoint(300, 200), *stack, pixel.x(), pixel.y()));
    QVERIFY(!popup.isVisible());
    QVERIFY(popup.rows().isEmpty());
}

void TestLayerPickPopup::widthRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("mask");
    QTest::addColumn<int>("width"); // -1: from the text
    QTest::newRow("short name: the narrowest") << "A" << false << 192;
    QTest::newRow("very long name: the widest") << QString(200, QLatin1Char('W')) << false << 422;
    QTest::newRow("very long name with a mask") << QString(200, QLatin1Char('W')) << true << 422;
    QTest::newRow("a name in between") << QString(16, QLatin1Char('W')) << false << -1;
    QTest::newRow("a name in between with a mask") << QString(16, QLatin1Char('W')) << true << -1;
}

void TestLayerPickPopup::widthRule() {
    QFETCH(QString, name);
    QFETCH(bool, mask);
    QFETCH(int, width);
    auto stack = paintedStack(1);
    stack->layerAt(0)->name = name.toStdString();
    if (mask)
        stack->layerAt(0)->ensureMask();
    LayerPickPopup popup;
    QVERIFY(popup.showAt(QPoint(300, 200), *stack, 5, 5));
    if (width < 0) {
        QFont f = popup.font();
        f.setPointSize(10);
        width = QFontMetrics(f).horizontalAdvance(name) + 46 + (mask ? 32 : 0) + 2;
        QVERIFY2(width > 192 && width < 422, "the name should give a width inside the limits");
    }
    QCOMPARE(popup.width(), width);
}

void TestLayerPickPopup::openingReleaseKeepsItOpen() {
    auto stack = paintedStack(3);
    LayerPickPopup popup;
    QSignalSpy picked(&popup, &LayerPickPopup::layerPicked);
    const QPoint at(300, 200);
    QCursor::setPos(at);
    QVERIFY(popup.showAt(at, *stack, 5, 5));
    // The release of the press that opened it, where it opened: the popup stays.
    releaseAt(popup, at);
    QVERIFY(popup.isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(picked.count(), 0);
    // The next release over a row picks, however soon.
    releaseAt(popup, centreOf(popup.rows()[1]));
    QVERIFY(!popup.isVisible());
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 1);
}

void TestLayerPickPopup::laterReleaseOverARowPicksOnce() {
    auto stack = paintedStack(3);
    LayerPickPopup popup;
    QSignalSpy picked(&popup, &LayerPickPopup::layerPicked);
    const QPoint at(300, 200);
    QCursor::setPos(at);
    QVERIFY(popup.showAt(at, *stack, 5, 5));
    QTest::qWait(300);
    const QPoint overRow = centreOf(popup.rows()[2]);
    sendMouse(&popup, QEvent::MouseMove, popup.mapFromGlobal(overRow), Qt::NoButton, Qt::LeftButton);
    QVERIFY(popup.rows()[2]->isHovered());
    QVERIFY(!popup.rows()[0]->isHovered());
    releaseAt(popup, overRow);
    QVERIFY(!popup.isVisible());
    // Not at once: through the event loop, after the popup has gone.
    QCOMPARE(picked.count(), 0);
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), 0);
    QTest::qWait(20);
    QCOMPARE(picked.count(), 1);
    // Hiding cleared the hover.
    QVERIFY(!popup.rows()[2]->isHovered());
}

void TestLayerPickPopup::releaseOverTheHeaderClosesWithoutAPick() {
    auto stack = paintedStack(3);
    LayerPickPopup popup;
    QSignalSpy picked(&popup, &LayerPickPopup::layerPicked);
    const QPoint at(300, 200);
    QCursor::setPos(at);
    QVERIFY(popup.showAt(at, *stack, 5, 5));
    QTest::qWait(300);
    releaseAt(popup, centreOf(popup.headerLabel()));
    QVERIFY(!popup.isVisible());
    QTest::qWait(20);
    QCOMPARE(picked.count(), 0);
    // Likewise the footer.
    QVERIFY(popup.showAt(at, *stack, 5, 5));
    QTest::qWait(300);
    releaseAt(popup, centreOf(popup.footerLabel()));
    QVERIFY(!popup.isVisible());
    QTest::qWait(20);
    QCOMPARE(picked.count(), 0);
}

void TestLayerPickPopup::pickFromAPopupThatWentIsDropped() {
    auto stack = paintedStack(3);
    auto popup = std::make_unique<LayerPickPopup>();
    int picks = 0;
    QObject receiver;
    connect(popup.get(), &LayerPickPopup::layerPicked, &receiver, [&picks] { ++picks; });
    const QPoint at(300, 200);
    QCursor::setPos(at);
    QVERIFY(popup->showAt(at, *stack, 5, 5));
    QTest::qWait(300);
    releaseAt(*popup, centreOf(popup->rows()[0]));
    popup.reset();
    QTest::qWait(20);
    QCOMPARE(picks, 0);
}

void TestLayerPickPopup::placementInsideTheScreen_data() {
    const QRect a = availableArea();
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("corner");
    QTest::newRow("top left") << a.topLeft() << "top left";
    QTest::newRow("top right") << a.topRight() << "top right";
    QTest::newRow("bottom left") << a.bottomLeft() << "bottom left";
    QTest::newRow("bottom right") << a.bottomRight() << "bottom right";
    QTest::newRow("inside") << a.center() << "inside";
}

void TestLayerPickPopup::placementInsideTheScreen() {
    QFETCH(QPoint, at);
    QFETCH(QString, corner);
    auto stack = paintedStack(4);
    LayerPickPopup popup;
    QCursor::setPos(at);
    QVERIFY(popup.showAt(at, *stack, 5, 5));
    const QRect a = availableArea();
    const QRect g = popup.geometry();
    QVERIFY2(a.contains(g),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
    // Up and left of the pointer by 6 where there is room; 4 pixels inside the area at the
    // left and top, and the popup's last column and row 5 inside at the right and bottom.
    const int x = corner.endsWith("left")    ? a.left() + 4
                  : corner.endsWith("right") ? a.right() - popup.width() - 4
                                             : at.x() - 6;
    const int y = corner.startsWith("top")      ? a.top() + 4
                  : corner.startsWith("bottom") ? a.bottom() - popup.height() - 4
                                                : at.y() - 6;
    // move() places the window's frame, which the platform may draw around the popup.
    const QMargins frame = popup.windowHandle()->frameMargins();
    QCOMPARE(g.topLeft(), QPoint(x + frame.left(), y + frame.top()));
}

void TestLayerPickPopup::rowPainting() {
    auto stack = paintedStack(3);
    Layer& masked = *stack->layerAt(2);
    masked.ensureMask();
    masked.maskEnabled = false;                           // still listed: only an enabled mask hides pixels
    stack->layerAt(1)->colourTag = QColor(224, 224, 224); // "White": a light tag
    stack->layerAt(0)->colourTag = QColor(64, 112, 176);  // "Blue": a dark one
    stack->activeIndex = 0;
    LayerPickPopup popup;
    QCursor::setPos(QPoint(0, 0));
    QVERIFY(popup.showAt(QPoint(300, 200), *stack, 5, 5));
    QCOMPARE(popup.rows().size(), 3);

    // The disabled mask is crossed out in red over its white thumbnail; the pixel thumbnail
    // beside it is not.
    const QImage maskedRow = popup.rows()[0]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto reddish = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; };
    QVERIFY(reddish(maskedRow.pixel(32 + 15, 15)));
    QVERIFY(reddish(maskedRow.pixel(32 + 5, 26)));
    QCOMPARE(maskedRow.pixel(32 + 15, 5), qRgb(255, 255, 255));
    // Both thumbnails framed in #444444.
    QCOMPARE(maskedRow.pixel(0, 0), qRgb(0x44, 0x44, 0x44));
    QCOMPARE(maskedRow.pixel(32, 31), qRgb(0x44, 0x44, 0x44));
    QCOMPARE(maskedRow.pixel(63, 16), qRgb(0x44, 0x44, 0x44));

    // Text colour by the tag: black on the light tag, light grey on the dark one.
    auto textPixels = [](const QImage& row, auto&& test) {
        int n = 0;
        for (int y = 2; y < 30; ++y)
            for (int x = 38; x < row.width() - 4; ++x)
                n += test(row.pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto dark = [](QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; };
    auto light = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; };
    const QImage lightRow = popup.rows()[1]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage darkRow = popup.rows()[2]->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(textPixels(lightRow, dark) > 10);
    QCOMPARE(textPixels(darkRow, dark), 0);
    QVERIFY(textPixels(darkRow, light) > 10);

    // The active row (layer 0) is outlined in orange; the others are not.
    const QRgb outline = qRgb(230, 180, 128);
    QCOMPARE(darkRow.pixel(darkRow.width() / 2, 0), outline);
    QCOMPARE(darkRow.pixel(darkRow.width() - 1, 20), outline);
    QVERIFY(lightRow.pixel(lightRow.width() / 2, 0) != outline);
}

QTEST_MAIN(TestLayerPickPopup)
#include "test_layer_pick_popup.moc"
