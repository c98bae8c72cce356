// What a painter sees of the tool strip and the small docks: each panel in a real X window
// with real content (the history and stored selections of a painted document), read back from the X server
// and saved to the test's artefact folder.
#include "settings/app_settings.h"
#include "brush/stroke_harness.h"
#include "document/selection/selection_store.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/panels/clone_source_panel.h"
#include "ui/panels/navigator_panel.h"
#include "ui/panels/navigator_thumbnail.h"
#include "ui/panels/selection_store_panel.h"
#include "ui/panels/tool_panel.h"
#include "ui/panels/undo_history_panel.h"

#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Reads what the window system has on screen, not a fresh render of the widget, so the window must
// be exposed and drawn first. Callers index the image with widget coordinates, which agree with
// its pixels at a device pixel ratio of 1.
QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// QVERIFY returns from this helper alone: a failed save marks the test as failed, but the caller
// carries on with its own checks.
void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(test::artifactDir() + QLatin1Char('/') + name));
}

// Counts pixels whose three channels each lie within the tolerance: with 0x4a (74) and a tolerance
// of 6, red may be 68 to 80. The area is clipped to the image, so no pixel outside is read, and an
// area wholly outside counts 0.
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

// A small landscape: sky, a hill and a sun, so the navigator shows a picture, not a swatch.
QImage landscape(int w, int h) {
    // The format has alpha so that a caller can cut transparent parts into the picture afterwards.
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(70, 120, 200));
    sky.setColorAt(1, QColor(200, 220, 240));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(w * 0.75, h * 0.3), h * 0.12, h * 0.12);
    p.setBrush(QColor(60, 140, 70));
    // The ellipse is larger than the picture, so just its top shows as a hill. At 400 x 300 it
    // runs from x = -80 to 480 and from y = 180 to 450. Its flat colour can be counted with a
    // small tolerance, unlike the sky's gradient.
    p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 1.4, h * 0.9));
    return image;
}

// The size is set before the window is shown, so the first exposure already has it. As in save, a
// failure here returns from the helper and not from the test that called it.
void showAndWait(QWidget& w, const QSize& size) {
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(150); // let the X server finish drawing before reading it back
}

} // namespace

// Each test builds its own panel, shows it, grabs it once and then counts colours inside the
// rectangle of one widget. The counts are lower bounds rather than exact pixels, so small
// differences in drawing do not fail them.
class TestPanelsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // The settings are emptied once, before the first panel is built. What a test sets later
        // stays for the tests after it.
        AppSettings::instance().settings.clear();
    }

    void toolStripWithTheBrushChecked() {
        ToolPanel panel;
        panel.setWindowTitle(QStringLiteral("Tools"));
        showAndWait(panel, QSize(36, 520));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("tool_panel.png"));
        QToolButton* brush = panel.toolButton(ToolType::Brush);
        // No tool is chosen here, so this also requires that a new panel starts with the brush
        // checked.
        QVERIFY(brush->isChecked());
        const QRect brushArea(brush->mapTo(&panel, QPoint(0, 0)), brush->size());
        // The checked button's blue ground, and the light icon on it.
        QVERIFY(countNear(shot, brushArea, QColor(0x4a, 0x6a, 0x8a), 6) > 100);
        // The tolerance is wide because the edges of an icon are blended with the ground: 0xe0 is
        // 224, so levels from 184 up are accepted.
        QVERIFY(countNear(shot, brushArea, QColor(0xe0, 0xe0, 0xe0), 40) > 10);
        QToolButton* move = panel.toolButton(ToolType::Move);
        const QRect moveArea(move->mapTo(&panel, QPoint(0, 0)), move->size());
        // A count of 0 would also come from an area outside the grab; the icon check that follows
        // shows that the rectangle really covers the button.
        QCOMPARE(countNear(shot, moveArea, QColor(0x4a, 0x6a, 0x8a), 6), 0);
        QVERIFY(countNear(shot, moveArea, QColor(0xe0, 0xe0, 0xe0), 40) > 10);
    }

    void navigatorWithItsCamera() {
        // The border's colour and thickness are set before the panel exists, so they are in place
        // however early it reads them.
        AppSettings::instance().setNavigatorCameraBorderColour(QColor(255, 200, 0));
        AppSettings::instance().setNavigatorCameraBorderThickness(2);
        NavigatorPanel panel;
        panel.setWindowTitle(QStringLiteral("Navigator"));
        NavigatorThumbnail* t = panel.thumbnail();
        // The 400 x 300 picture stands for a canvas four times as large on each side, so both have
        // the same 4:3 shape.
        t->setImage(landscape(400, 300));
        t->setCanvasSize(1600, 1200);
        t->setCamera(500, 300, 640, 420);
        showAndWait(panel, QSize(280, 260));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("navigator_panel.png"));
        const QRect picture(t->mapTo(&panel, QPoint(0, 0)), t->size());
        // The sun cannot be mistaken for the border: its blue is 60 against the border's 0, well
        // past the tolerance of 10.
        QVERIFY(countNear(shot, picture, QColor(255, 200, 0), 10) > 100); // the camera border
        QVERIFY(countNear(shot, picture, QColor(60, 140, 70), 10) > 500); // the hill
    }

    void cloneSampleWithItsMarker() {
        CloneSourcePanel panel;
        panel.setWindowTitle(QStringLiteral("Clone Source"));
        QImage sample = landscape(120, 90);
        // A transparent corner, so the chequer shows through.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                sample.setPixelColor(x, y, Qt::transparent);
        // The lambda holds its own QImage, so the panel can ask for the sample at any time without
        // depending on the local variable.
        panel.fetchSample = [sample] { return sample; };
        panel.fetchStatus = [] {
            return QStringLiteral("Sample 120 x 90 at canvas (300, 200)\nSource point (60, 45)");
        };
        panel.fetchOverlay = [] { return CloneSourceOverlay{1, 0, 70.0f, 50.0f, 14.0f}; };
        // The three callbacks are assigned before this call, so the refresh already has the
        // sample, status and overlay to ask for.
        panel.refresh();
        showAndWait(panel, QSize(300, 460));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("clone_source_panel.png"));
        const QRect view(panel.view()->mapTo(&panel, QPoint(0, 0)), panel.view()->size());
        // Neither the sky nor the hill passes for the marker: their red is at least 60, and the
        // tolerance allows no more than 40.
        QVERIFY(countNear(shot, view, QColor(0, 180, 255), 40) > 20);     // the marker
        QVERIFY(countNear(shot, view, QColor(0x69, 0x69, 0x69), 2) > 20); // the chequer
    }

    void undoHistoryAndStoredSelections() {
        // A real painting: four strokes, two of them undone, and two stored selections.
        Document doc(400, 300, 64, uint8_t(TileFormat::Rgba8), CanvasShape::Rectangle);
        BrushEngine engine(77u);
        engine.settings.size = 14.0f;
        engine.colour = Colour{0.2f, 0.3f, 0.8f, 1.0f};
        for (int i = 0; i < 4; ++i)
            test::paintStroke(doc, engine, test::recordedPenStroke(20.0f, 60.0f + 50.0f * float(i), 300.0f));
        // The window refers to the document and the controller to the window, so they are declared
        // in that order and destroyed in the reverse one.
        test::OneDocumentWindow window(doc);
        UndoController undo(window);
        undo.onUndo();
        undo.onUndo();
        QCOMPARE(doc.history->undoCount(), 2);
        QCOMPARE(doc.history->redoCount(), 2);

        UndoHistoryPanel history;
        history.setWindowTitle(QStringLiteral("History"));
        // The list is built after the undos, so it shows two steps done and two still ahead.
        history.rebuild(*doc.history);
        showAndWait(history, QSize(240, 300));
        const QImage historyShot = grabOf(&history);
        save(historyShot, QStringLiteral("undo_history_panel.png"));
        auto* list = history.findChild<QListWidget*>();
        // Four strokes give five rows, as the state before the first stroke has a row too. The
        // current row therefore equals the undo count, 2, and rows 3 and 4 are the steps that can
        // be redone.
        QCOMPARE(list->count(), 5);
        QCOMPARE(list->currentRow(), 2);
        // The two steps ahead are drawn in grey.
        const QRect ahead(
            list->viewport()->mapTo(&history, list->visualItemRect(list->item(3)).topLeft()),
            list->visualItemRect(list->item(3)).united(list->visualItemRect(list->item(4))).size());
        // The rectangle starts at row 3 and takes the joined size of rows 3 and 4. The tolerance
        // of 24 lets in some of the softened edges of the grey letters.
        QVERIFY(countNear(historyShot, ahead, QColor(0xa0, 0xa0, 0xa4), 24) > 10);

        Selection oval(400, 300);
        oval.combineEllipse(60, 40, 280, 220, SelectionMode::Replace);
        // The store answers with the index of the new entry, so the first gives 0 and the second
        // 1.
        QVERIFY(doc.namedSelections.add("Face", oval) == 0);
        Selection band(400, 300);
        band.combineRect(0, 200, 400, 60, SelectionMode::Replace);
        // The automatic name is asked for while "Face" is already stored, and is still expected to
        // be "Selection 1": the numbering does not count an entry with a name of its own.
        QVERIFY(doc.namedSelections.add(doc.namedSelections.nextAutoName().toUtf8(), band) == 1);
        SelectionStorePanel selections;
        selections.setWindowTitle(QStringLiteral("Stored Selections"));
        // The panel is given a pointer into the document. The document is declared first and so
        // outlives the panel.
        selections.setStore(&doc.namedSelections);
        selections.setHasSelection(true);
        selections.setQuickMaskStyle(true);
        // Called once the store, both entries and the two flags are in place, so the list and the
        // button are checked in their final state.
        selections.refresh();
        showAndWait(selections, QSize(300, 300));
        const QImage shot = grabOf(&selections);
        save(shot, QStringLiteral("selection_store_panel.png"));
        auto* entries = selections.findChild<QListWidget*>();
        QCOMPARE(entries->count(), 2);
        QCOMPARE(entries->item(1)->text(), QStringLiteral("Selection 1"));
        // The band's white thumbnail in the second row (the first is tinted by the highlight).
        const QRect second = entries->visualItemRect(entries->item(1));
        // Item rectangles are relative to the list's viewport, so the corner is mapped to the
        // panel before it is used on the grab.
        const QRect secondRow(entries->viewport()->mapTo(&selections, second.topLeft()), second.size());
        QVERIFY(countNear(shot, secondRow, QColor(255, 255, 255), 8) > 100);
        QPushButton* loadSelect = nullptr;
        for (QPushButton* b : selections.findChildren<QPushButton*>())
            if (b->text().startsWith("Load Select"))
                loadSelect = b;
        // The pointer stays null when no button's text starts that way, and testing it first keeps
        // the visibility call from using it.
        QVERIFY(loadSelect && loadSelect->isVisible());
        const QRect area(loadSelect->mapTo(&selections, QPoint(0, 0)), loadSelect->size());
        QVERIFY(countNear(shot, area, QColor(122, 44, 44), 6) > 50); // the quick-mask red
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestPanelsOnScreen)
#include "test_panels_on_screen.moc"
