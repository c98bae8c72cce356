// File > "Painting Statistics..." in the real main window under Xvfb: the dialog opens modally
// over the painting in the current tab (or without one), carries the window's own brush library
// and is gone once closed; a shot of the screen goes to the test's artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "library/brush_preset_library.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/brushes/brush_panel.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/stats_dialog.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;

namespace {

QAction* fileEntry(MainWindow& window, const QString& text) {
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == QStringLiteral("&File") && menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

// Once a modal widget of the type has been on screen a moment, hands it over; gives up after
// ten seconds, answering nothing.
template <typename Modal> void whenModal(std::function<void(Modal*)> answer) {
    auto* poll = new QTimer;
    auto ticks = std::make_shared<int>(0);
    auto seen = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget());
        const bool up = modal && modal->isVisible() && ++*seen >= 4;
        if (!up && ++*ticks < 100)
            return;
        poll->stop();
        poll->deleteLater();
        if (up)
            answer(modal);
    });
    poll->start(100);
}

// HOME pointed at a folder for the scope, whichever way the test leaves it.
struct ScopedHome {
    QByteArray saved = qgetenv("HOME");
    explicit ScopedHome(const QString& path) { qputenv("HOME", path.toLocal8Bit()); }
    ~ScopedHome() { qputenv("HOME", saved); }
};

QLabel* labelContaining(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text().contains(text))
            return label;
    return nullptr;
}

// Whether some picture on the page is the stored preview: red through its middle.
bool redPictureShown(QWidget* root) {
    for (QLabel* label : root->findChildren<QLabel*>()) {
        const QImage image = label->pixmap().toImage();
        if (!image.isNull() && image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::red))
            return true;
    }
    return false;
}

} // namespace

class TestMainWindowStatsGl : public QObject {
    Q_OBJECT

private slots:
    void fileMenuOpensTheDialog_data();
    void fileMenuOpensTheDialog();
};

void TestMainWindowStatsGl::fileMenuOpensTheDialog_data() {
    QTest::addColumn<bool>("withPainting");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("a painting open") << true << QStringList{"This Painting", "All Time"};
    QTest::newRow("no painting") << false << QStringList{"All Time"};
}

void TestMainWindowStatsGl::fileMenuOpensTheDialog() {
    QFETCH(bool, withPainting);
    QFETCH(QStringList, tabs);
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    // The libraries and the lifetime store in a home of the test's own.
    QTemporaryDir home;
    const ScopedHome scopedHome(home.path());
    test::ScopedSettingsStore store;
    {
        MainWindow window;
        BrushPresetLibrary& library = window.dockPanels().brushPanel->library();
        BrushPreset red;
        red.name = "Red Ink";
        red.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        red.previewWidth = 120;
        red.previewHeight = 30;
        for (int i = 0; i < 120 * 30; ++i)
            red.preview.insert(red.preview.end(), {255, 0, 0, 255});
        library.addPreset(red);
        if (withPainting) {
            auto doc = MainWindow::makeBlankDocument(480, 320);
            // A brush the library holds and one it no longer does.
            doc->stats.brushMs = {{QStringLiteral("Red Ink"), 600000},
                                  {QStringLiteral("Thrown Away"), 900000}};
            doc->stats.brushStrokes = {{QStringLiteral("Red Ink"), 40}, {QStringLiteral("Thrown Away"), 70}};
            window.addDocument(doc, QStringLiteral("Sketch"), true);
        }
        window.resize(1400, 950);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (withPainting) {
            CanvasWidget* canvas = window.canvasWidget();
            if (!canvas->context() || canvas->format().majorVersion() < 4)
                VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
            QTRY_VERIFY(canvas->isGlInitialised());
        }

        QAction* entry = fileEntry(window, QStringLiteral("Pain&ting Statistics..."));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled() && !window.isPendingCommand(entry));

        bool answered = false;
        QStringList seenTabs;
        Document* seenDocument = nullptr;
        int32_t seenBrushes = 0;
        bool keptBrushListed = false;
        bool goneBrushListed = false;
        bool previewShown = false;
        whenModal<StatsDialog>([&](StatsDialog* dialog) {
            answered = true;
            for (int i = 0; i < dialog->tabs()->count(); ++i)
                seenTabs << dialog->tabs()->tabText(i);
            seenDocument = dialog->document();
            seenBrushes = dialog->libraryInfo().brushCount;
            QLabel* kept = labelContaining(dialog, QStringLiteral("Red Ink"));
            keptBrushListed = kept != nullptr;
            goneBrushListed = labelContaining(dialog, QStringLiteral("Thrown Away")) != nullptr;
            previewShown = redPictureShown(dialog);
            if (kept)
                if (auto* area = qobject_cast<QScrollArea*>(dialog->tabs()->widget(0)))
                    area->ensureWidgetVisible(kept, 0, 120);
            QTest::qWait(300);
            dialog->screen()->grabWindow(0).save(
                test::artifactDir() + (withPainting
                                           ? QStringLiteral("/stats_from_file_menu.png")
                                           : QStringLiteral("/stats_from_file_menu_no_painting.png")));
            dialog->closeButton()->click();
        });
        entry->trigger(); // returns once the dialog has closed
        QVERIFY(answered);
        QCOMPARE(seenTabs, tabs);
        QCOMPARE(seenDocument, window.currentDocument().get());
        // The window's own library: the brush it holds is listed, the one it lost is not.
        QCOMPARE(seenBrushes, int32_t(library.presets.size()));
        QCOMPARE(keptBrushListed, withPainting);
        QCOMPARE(previewShown, withPainting);
        QVERIFY(!goneBrushListed);
        QVERIFY(window.findChildren<StatsDialog*>().isEmpty());
    }
}

QTEST_MAIN(TestMainWindowStatsGl)
#include "test_main_window_stats_gl.moc"
