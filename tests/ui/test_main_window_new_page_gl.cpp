// What a painter sees under Xvfb: with a sketchbook open in the start screen's gallery, "Create
// New Painting" opens the new page in a book tab with its page counter, the page written
// beside the others. A shot of the screen goes to the test's artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "gallery/sketchbook_store.h"
#include "io/document_io.h"
#include "support/gl_test_context.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/doc_tab_bar.h"
#include "ui/mainwindow/main_window.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// HOME pointed at a folder for the scope, whichever way the test leaves it.
struct ScopedHome {
    QByteArray saved = qgetenv("HOME");
    explicit ScopedHome(const QString& path) { qputenv("HOME", path.toLocal8Bit()); }
    ~ScopedHome() { qputenv("HOME", saved); }
};

} // namespace

class TestMainWindowNewPageGl : public QObject {
    Q_OBJECT

private slots:
    void createOnTheStartScreenMakesTheNextPage();
};

void TestMainWindowNewPageGl::createOnTheStartScreenMakesTheNextPage() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        QSKIP("needs the X server");
    QTemporaryDir home;
    const ScopedHome scopedHome(home.path());
    test::ScopedSettingsStore store;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("book")));
    const QString folder = QDir(home.filePath(QStringLiteral("book"))).canonicalPath();
    QStringList pages;
    for (const QString& name : {QStringLiteral("Hands"), QStringLiteral("Feet")}) {
        pages << folder + QLatin1Char('/') + name + QStringLiteral(".wip");
        Document page(64, 64, 32, 0, CanvasShape::Rectangle);
        QVERIFY(DocumentIO::saveWip(page, pages.back().toStdString(), nullptr));
    }

    MainWindow window;
    auto* screen = qobject_cast<StartScreen*>(window.startScreen());
    QVERIFY(screen);
    GalleryView* gallery = screen->gallery();
    const QString bookId = gallery->store().create(QStringLiteral("Figure studies"), pages);
    gallery->setMode(1);
    gallery->openBook(bookId);
    window.resize(1400, 950);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(200);
    screen->form()->nameEdit()->setText(QStringLiteral("Heads"));
    screen->createButton()->click();

    CanvasWidget* canvas = window.canvasWidget();
    QTRY_COMPARE(window.centralStack()->currentWidget(), static_cast<QWidget*>(canvas));
    if (!canvas->context() || canvas->format().majorVersion() < 4)
        VESK_NO_GL45(QStringLiteral("No OpenGL 4.5 context on this display"));
    QTRY_VERIFY(canvas->isGlInitialised());
    QTest::qWait(300);
    window.screen()->grabWindow(0).save(test::artifactDir() + QStringLiteral("/new_sketchbook_page.png"));

    const QString path = folder + QStringLiteral("/Heads.wip");
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QString::fromUtf8(window.currentDocument()->filePath), path);
    QCOMPARE(gallery->store().find(bookId)->items, pages + QStringList{path});
    QVERIFY(window.tabBar()->isVisible());
    QCOMPARE(window.tabBar()->tabText(0), QStringLiteral("Figure studies - Heads  3/3"));
}

QTEST_MAIN(TestMainWindowNewPageGl)
#include "test_main_window_new_page_gl.moc"
