// What a painter sees of the tool strip and the small docks: each panel in a real X window
// with real content, read back from the X server and saved to the test's artefact folder.
#include "app/settings/app_settings.h"
#include "document/selection_store.h"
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

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    QVERIFY(image.save(test::artifactDir() + QLatin1Char('/') + name));
}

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
    p.drawEllipse(QRectF(-w * 0.2, h * 0.6, w * 1.4, h * 0.9));
    return image;
}

void showAndWait(QWidget& w, const QSize& size) {
    w.resize(size);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(150); // let the X server finish drawing before reading it back
}

} // namespace

class TestPanelsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        AppSettings::instance().settings.clear();
    }

    void toolStripWithTheBrushChecked() {
        ToolPanel panel;
        panel.setWindowTitle(QStringLiteral("Tools"));
        showAndWait(panel, QSize(36, 520));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("tool_panel.png"));
        QToolButton* brush = panel.toolButton(ToolType::Brush);
        QVERIFY(brush->isChecked());
        const QRect brushArea(brush->mapTo(&panel, QPoint(0, 0)), brush->size());
        // The checked button's blue ground, and the light icon on it.
        QVERIFY(countNear(shot, brushArea, QColor(0x4a, 0x6a, 0x8a), 6) > 100);
        QVERIFY(countNear(shot, brushArea, QColor(0xe0, 0xe0, 0xe0), 40) > 10);
        QToolButton* move = panel.toolButton(ToolType::Move);
        const QRect moveArea(move->mapTo(&panel, QPoint(0, 0)), move->size());
        QCOMPARE(countNear(shot, moveArea, QColor(0x4a, 0x6a, 0x8a), 6), 0);
        QVERIFY(countNear(shot, moveArea, QColor(0xe0, 0xe0, 0xe0), 40) > 10);
    }

    void navigatorWithItsCamera() {
        AppSettings::instance().setNavigatorCameraBorderColour(QColor(255, 200, 0));
        AppSettings::instance().setNavigatorCameraBorderThickness(2);
        NavigatorPanel panel;
        panel.setWindowTitle(QStringLiteral("Navigator"));
        NavigatorThumbnail* t = panel.thumbnail();
        t->setImage(landscape(400, 300));
        t->setCanvasSize(1600, 1200);
        t->setCamera(500, 300, 640, 420);
        showAndWait(panel, QSize(280, 260));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("navigator_panel.png"));
        const QRect picture(t->mapTo(&panel, QPoint(0, 0)), t->size());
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
        panel.fetchSample = [sample] { return sample; };
        panel.fetchStatus = [] {
            return QStringLiteral("Sample 120 x 90 at canvas (300, 200)\nSource point (60, 45)");
        };
        panel.fetchOverlay = [] { return CloneSourceOverlay{1, 0, 70.0f, 50.0f, 14.0f}; };
        panel.refresh();
        showAndWait(panel, QSize(300, 460));
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("clone_source_panel.png"));
        const QRect view(panel.view()->mapTo(&panel, QPoint(0, 0)), panel.view()->size());
        QVERIFY(countNear(shot, view, QColor(0, 180, 255), 40) > 20);     // the marker
        QVERIFY(countNear(shot, view, QColor(0x69, 0x69, 0x69), 2) > 20); // the chequer
    }

    void undoHistoryAndStoredSelections() {
        UndoHistoryPanel history;
        history.setWindowTitle(QStringLiteral("History"));
        auto* list = history.findChild<QListWidget*>();
        for (const char* step : {"Document Start", "Brush Stroke", "Brush Stroke", "New Layer", "Fill"})
            list->addItem(QString::fromLatin1(step));
        list->setCurrentRow(3);
        showAndWait(history, QSize(240, 300));
        save(grabOf(&history), QStringLiteral("undo_history_panel.png"));

        SelectionStore store;
        Selection selection(64, 64);
        selection.combineEllipse(8, 8, 48, 48, SelectionMode::Replace);
        QVERIFY(store.add("Selection 1", selection) == 0);
        SelectionStorePanel selections;
        selections.setWindowTitle(QStringLiteral("Stored Selections"));
        selections.setStore(&store);
        selections.setHasSelection(true);
        selections.setQuickMaskStyle(true);
        auto* entries = selections.findChild<QListWidget*>();
        entries->addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(store.entries()[0].thumbnail)),
                                             QStringLiteral("Selection 1")));
        entries->setCurrentRow(0);
        showAndWait(selections, QSize(300, 260));
        const QImage shot = grabOf(&selections);
        save(shot, QStringLiteral("selection_store_panel.png"));
        QPushButton* loadSelect = nullptr;
        for (QPushButton* b : selections.findChildren<QPushButton*>())
            if (b->text().startsWith("Load Select"))
                loadSelect = b;
        QVERIFY(loadSelect && loadSelect->isVisible());
        const QRect area(loadSelect->mapTo(&selections, QPoint(0, 0)), loadSelect->size());
        QVERIFY(countNear(shot, area, QColor(122, 44, 44), 6) > 50); // the quick-mask red
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestPanelsOnScreen)
#include "test_panels_on_screen.moc"
