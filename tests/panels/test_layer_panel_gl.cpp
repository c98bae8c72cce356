// What a painter sees of the layer panel, in a real X window under Xvfb: the panel as a
// window of its own on a document with a group, two selected rows dragged onto another row,
// the right-click menu at the pointer, and the layer pick popup over painted layers. The
// screen is read back from the X server and kept in the test's artefact folder.
#include "panels/layer_panel_fixture.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/panels/layer_pick_popup.h"
#include "ui/panels/layer_pick_row.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace vesk;

namespace {

// The screen inside rect, as the X server shows it, kept as <name>.png.
QImage shot(const QRect& rect, const QString& name) {
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(test::artifactDir());
    image.save(QDir(test::artifactDir()).filePath(name + QStringLiteral(".png")));
    return image;
}

int pixelsOf(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

void paintSquare(Layer& layer, int x0, int y0, int size, Colour c) {
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            layer.pixels->setPixel(x, y, c);
}

} // namespace

class TestLayerPanelGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dragMenuAndPickPopup();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestLayerPanelGl::initTestCase() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestLayerPanelGl::dragMenuAndPickPopup() {
    auto stack = test::groupedStack(64, 64);
    // Paint every layer under (30, 30), each in a colour of its own, and tag two of them.
    const Colour colours[] = {{0.9f, 0.2f, 0.2f, 1.0f}, {0.2f, 0.7f, 0.3f, 1.0f}, {0, 0, 0, 0},
                              {0.2f, 0.3f, 0.9f, 1.0f}, {0.9f, 0.8f, 0.2f, 1.0f}, {0, 0, 0, 0},
                              {0.6f, 0.3f, 0.8f, 1.0f}};
    for (int i = 0; i < stack->count(); ++i)
        if (stack->layerAt(i)->isOrdinary())
            paintSquare(*stack->layerAt(i), 8 + 2 * i, 8 + 2 * i, 36, colours[i]);
    stack->layerAt(3)->colourTag = QColor(80, 152, 80);   // "Green"
    stack->layerAt(1)->colourTag = QColor(224, 224, 224); // "White"
    stack->layerAt(3)->ensureMask();
    stack->layerAt(3)->maskEnabled = false;
    stack->activeIndex = 4;

    LayerPanel panel;
    panel.setWindowTitle(QStringLiteral("Layers"));
    test::fillPanel(panel, *stack);
    panel.resize(300, 440);
    panel.move(40, 40);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QWindow* window = panel.windowHandle();
    QListWidget* list = panel.list();
    auto inWindow = [&](int row, int dy) {
        const QRect r = list->visualItemRect(list->item(row));
        return list->viewport()->mapTo(&panel, QPoint(r.center().x(), r.center().y() + dy));
    };

    // Two rows selected, "Top" and "Layer 2"; "Layer 2" is pressed and dragged onto the upper
    // half of "Inner B".
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    list->item(4)->setSelected(true);
    QSignalSpy reorder(&panel, &LayerPanel::layerMultiReorderRequested);
    const QPoint from = inWindow(4, 0);
    const QPoint to = inWindow(2, -8);
    // The X pointer waits where the drag ends, away from the edges the list scrolls at.
    QCursor::setPos(panel.mapToGlobal(to));
    QTest::qWait(50);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(window, from + (to - from) * i / 12);
    QTRY_VERIFY(panel.list()->isDragging());
    QTest::qWait(100);
    const QImage drag = shot(panel.frameGeometry(), QStringLiteral("layer-panel-drag"));
    QVERIFY2(pixelsOf(drag, qRgb(120, 170, 255)) >= 2 * list->viewport()->width() - 4, "the drop line shows");
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    QCOMPARE(reorder.count(), 1);
    // Both block tops in list order, going above "Inner B".
    QCOMPARE(reorder.at(0).at(0).value<QList<int>>(), QList<int>({6, 1}));
    QCOMPARE(reorder.at(0).at(1).toInt(), 4);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(panel.selectedLayerIndices(), std::vector<int>({1, 6}));
    shot(panel.frameGeometry(), QStringLiteral("layer-panel"));

    // A right click on the group's row opens its menu at the pointer.
    const QPoint click = inWindow(1, 0);
    const QPoint clickGlobal = panel.mapToGlobal(click);
    QCursor::setPos(clickGlobal);
    QTest::qWait(50);
    QRect menuRect;
    QStringList entries;
    bool answered = false;
    std::function<void()> answer = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) {
            QTimer::singleShot(20, answer);
            return;
        }
        QTest::qWait(100);
        menuRect = menu->geometry();
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                entries << a->text();
        shot(panel.frameGeometry().united(menuRect), QStringLiteral("layer-panel-menu"));
        answered = true;
        menu->close();
    };
    QTimer::singleShot(0, answer);
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, click);
    QTRY_VERIFY(answered);
    QVERIFY2((menuRect.topLeft() - clickGlobal).manhattanLength() <= 2,
             qPrintable(QStringLiteral("menu at %1,%2, click at %3,%4")
                            .arg(menuRect.x())
                            .arg(menuRect.y())
                            .arg(clickGlobal.x())
                            .arg(clickGlobal.y())));
    QVERIFY(entries.contains(QStringLiteral("Ungroup Layers\tCtrl+Shift+G")));
    QVERIFY(entries.contains(QStringLiteral("Reverse Layers in Group")));
    QVERIFY(!entries.contains(QStringLiteral("Delete Layer")));

    // The pick popup beside the panel, over the layers painted at (30, 30).
    LayerPickPopup popup;
    QSignalSpy picked(&popup, &LayerPickPopup::layerPicked);
    const QPoint at = panel.frameGeometry().topRight() + QPoint(30, 20);
    QCursor::setPos(at);
    QTest::qWait(50);
    QVERIFY(popup.showAt(at, *stack, 30, 30));
    QVERIFY(QTest::qWaitForWindowExposed(&popup));
    QCOMPARE(popup.rows().size(), 5);
    QCOMPARE(popup.headerLabel()->text(), QStringLiteral("Pick a layer (5)"));
    // Hover the second row with the real pointer.
    const QPoint overRow = popup.rows()[1]->mapToGlobal(popup.rows()[1]->rect().center());
    QCursor::setPos(overRow);
    QTRY_VERIFY(popup.rows()[1]->isHovered());
    QTest::qWait(100);
    shot(popup.frameGeometry().adjusted(-10, -10, 10, 10), QStringLiteral("layer-pick-popup"));
    QTest::qWait(300);
    QTest::mouseClick(popup.windowHandle(), Qt::LeftButton, Qt::NoModifier, popup.mapFromGlobal(overRow));
    QTRY_COMPARE(picked.count(), 1);
    QCOMPARE(picked.at(0).at(0).toInt(), popup.rows()[1]->layerIndex());
    QVERIFY(!popup.isVisible());
}

QTEST_MAIN(TestLayerPanelGl)
#include "test_layer_panel_gl.moc"
