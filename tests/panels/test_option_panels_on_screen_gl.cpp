// What a painter sees of the tool options bar and the lasso preset panel, each in a real X
// window read back from the X server. Here the bar sits above a stand-in for the canvas; its
// place in the main window has a test of its own. Screenshots go to the test's artefact folder.
#include "app/theme.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/panels/lasso_preset_panel.h"
#include "ui/panels/tool_options_panel.h"
#include "ui/widgets/bar_flow_layout.h"
#include "ui/widgets/svg_icons.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace vesk;

namespace {

QImage grabOf(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

int countColour(const QImage& image, const QRect& area, const QColor& colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

// Pixels lighter than the panel's black: the text drawn on it.
int countLit(const QImage& image, const QRect& area, int threshold) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(image.pixel(x, y)) > threshold;
    return n;
}

} // namespace

class TestOptionPanelsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void barAboveTheCanvas();
    void presetPanelWhenEmpty();
};

void TestOptionPanelsOnScreen::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the pixels are read back from the X server");
    applyTheme(0);
}

void TestOptionPanelsOnScreen::barAboveTheCanvas() {
    test::ScopedSettingsStore store;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tool options"));
    window.setGeometry(60, 60, 900, 420);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new ToolOptionsPanel;
    column->addWidget(bar);
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    canvas->setPalette(palette);
    column->addWidget(canvas, 1);

    const QList<QDoubleSpinBox*> spins(bar->cropControls().fields.begin(), bar->cropControls().fields.end());
    bar->setCropGeometry(0, 0, 1920, 1080);

    bar->setTool(ToolType::Crop);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    QImage shot = grabOf(&window);
    save(shot, QStringLiteral("bar_crop_page.png"));
    QCOMPARE(bar->height(), 32);
    QCOMPARE(canvas->y(), 32);
    QCOMPARE(shot.pixelColor(880, 10), QColor(0x2b, 0x2b, 0x2b));
    QCOMPARE(shot.pixelColor(880, 31), QColor(0x44, 0x44, 0x44));
    QCOMPARE(shot.pixelColor(450, 200), QColor(0x80, 0x80, 0x80));
    for (QDoubleSpinBox* spin : spins) {
        QVERIFY(spin->isVisible());
        QCOMPARE(spin->width(), 78);
        const QRect r(spin->mapTo(&window, QPoint(0, 0)), spin->size());
        // The field's #333 ground fills most of it, under its digits.
        QVERIFY(countColour(shot, r, QColor(0x33, 0x33, 0x33)) > r.width() * r.height() / 3);
        QVERIFY(r.bottom() < 32);
    }

    bar->setTool(ToolType::RectMarquee);
    QTest::qWait(100);
    shot = grabOf(&window);
    save(shot, QStringLiteral("bar_empty_page.png"));
    QCOMPARE(bar->height(), 32);
    QCOMPARE(countColour(shot, QRect(0, 2, 900, 28), QColor(0x2b, 0x2b, 0x2b)), 900 * 28);
    QCOMPARE(shot.pixelColor(450, 200), QColor(0x80, 0x80, 0x80));

    // Narrowed, the crop fields wrap onto a second row and the canvas moves down with the bar.
    bar->setTool(ToolType::Crop);
    window.resize(260, 420);
    QTRY_VERIFY(bar->height() > 32);
    QTest::qWait(100);
    shot = grabOf(&window);
    save(shot, QStringLiteral("bar_crop_page_narrow.png"));
    QCOMPARE(canvas->y(), bar->height());
    QVERIFY(spins[3]->mapTo(&window, QPoint(0, 0)).y() > spins[0]->mapTo(&window, QPoint(0, 0)).y());
}

void TestOptionPanelsOnScreen::presetPanelWhenEmpty() {
    test::ScopedSettingsStore store;
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    {
        LassoPresetPanel panel;
        panel.setWindowTitle(QStringLiteral("Lasso Paint Presets"));
        panel.setGeometry(60, 60, 300, 420);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(100);
        const QImage shot = grabOf(&panel);
        save(shot, QStringLiteral("lasso_presets_empty.png"));

        QLabel* empty = nullptr;
        for (QLabel* l : panel.findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("No Lasso Paint presets yet.")))
                empty = l;
        QVERIFY(empty && empty->isVisible());
        const QRect text(empty->mapTo(&panel, QPoint(0, 0)), empty->size());
        QVERIFY(countLit(shot, text, 60) > 100);
        // Black around the list and the text.
        QCOMPARE(shot.pixelColor(1, shot.height() / 2), QColor(Qt::black));
    }
    // The panel's own icons, large, for a look at their drawing.
    QImage icons(4 * 72, 72, QImage::Format_RGB32);
    icons.fill(QColor(0x2b, 0x2b, 0x2b));
    {
        QPainter p(&icons);
        int x = 4;
        for (const char* name : {"newgroup", "import", "save", "delete"}) {
            const QPixmap pixmap = ui::svgPixmap(
                QStringLiteral(":/resources/icons/panel/%1.svg").arg(QLatin1String(name)), 64, 1.0);
            QVERIFY2(!pixmap.isNull(), name);
            p.drawPixmap(x, 4, pixmap);
            x += 72;
        }
    }
    save(icons, QStringLiteral("panel_icons.png"));
    qputenv("HOME", savedHome);
}

QTEST_MAIN(TestOptionPanelsOnScreen)
#include "test_option_panels_on_screen_gl.moc"
