// Edit > Preferences in the real main window under Xvfb: the entry works with and without a
// painting, Ctrl+K opens the dialog, "Restart now" restarts the program through the window's
// own restart (which a cancelled unsaved-changes question stops), and read-backs of the
// screen with the dialog open on its General page and on its Canvas page, whose new-painting
// defaults the next File > New then starts with; the Appearance page's cursor grids show the
// canvas's stamp tip, and a tile clicked there is the canvas's cursor at once.
#include "app/main_window_factory.h"
#include "brush/stamp_brush_tip.h"
#include "brush/stamp_texture.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "support/blank_painting_start.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "support/widget_events.h"
#include "ui/commands/new_canvas_dialog.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/settings/cursor_mode_grid.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/colour_swatch_button.h"
#include "ui/widgets/pressure_curve_preview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace vesk;

// Drives the real main window: a test starts it with startWindow, opens the modal settings dialog
// through whileOpen, and works the dialog's widgets from a callback that runs inside the dialog's
// own event loop. The callback copies what it sees into locals of the test, because the dialog is
// gone by the time whileOpen returns and the checks begin. State shared between tests is the
// settings store and the relaunch globals, which init and cleanup renew around every test and
// every data row.
class TestSettingsInMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    // Closing the last window normally asks the application to quit. The tests close windows and
    // go on to run further event loops, which such a quit would end early.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void ctrlKOpensTheDialog_data();
    void ctrlKOpensTheDialog();
    void restartNow_data();
    void restartNow();
    void generalPageOnScreen();
    void canvasPageOnScreen();
    void gridsShowTheCanvasStamp();
    void appearancePageOnScreen();
    void memoryAndRecordingPagesOnScreen_data();
    void memoryAndRecordingPagesOnScreen();
    void inputPageOnScreen();

private:
    // Returns a borrowed pointer: widget_ keeps ownership, so it is valid until cleanup or the
    // next startWindow. Null means the window was of another type or never became exposed, so
    // callers check it first.
    MainWindow* startWindow();
    // Runs `command`, then `withDialog` on the dialog once it is up (from the event loop the
    // dialog's exec runs); true when the dialog was seen and the command has returned.
    bool whileOpen(const std::function<void()>& command,
                   const std::function<void(SettingsDialog&)>& withDialog);

    // Declared before widget_, so that even without cleanup the window would be destroyed first
    // and the store after it.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    // Sole owner of the window under test; the tests themselves hold only the raw pointer from
    // startWindow.
    std::unique_ptr<QWidget> widget_;
};

// Runs before every test and data row. The store has to exist before a test touches AppSettings or
// builds a window, and the relaunch globals are cleared so that a restart asked for by an earlier
// test cannot satisfy or spoil a later check.
void TestSettingsInMainWindowGl::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    relaunchRequested = false;
    relaunchPaths.clear();
}

void TestSettingsInMainWindowGl::cleanup() {
    // The window goes before the store, so that whatever settings it still touches while being
    // destroyed meet the store it was running with.
    widget_.reset();
    relaunchRequested = false;
    relaunchPaths.clear();
    store_.reset();
}

// Builds the window, puts it on a blank painting and waits until the window system has exposed it;
// screen grabs and clicks before that point would meet a window not yet drawn.
MainWindow* TestSettingsInMainWindowGl::startWindow() {
    widget_ = createMainWindow();
    vesk::test::startOnBlankPainting(widget_.get());
    auto* window = qobject_cast<MainWindow*>(widget_.get());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    // Qt matches window shortcuts against the active window, so a simulated Ctrl+K needs this one
    // to be active.
    QApplication::setActiveWindow(window);
    return window;
}

bool TestSettingsInMainWindowGl::whileOpen(const std::function<void()>& command,
                                           const std::function<void(SettingsDialog&)>& withDialog) {
    // The command blocks in the dialog's exec while withDialog runs, so locals captured by
    // reference are filled when this returns. A QVERIFY failing inside withDialog leaves only that
    // lambda; hence tests also record results and check them again outside.
    return test::whileModalOpen<SettingsDialog>(command, withDialog);
}

void TestSettingsInMainWindowGl::ctrlKOpensTheDialog_data() {
    QTest::addColumn<bool>("withPainting");
    QTest::newRow("with a painting") << true;
    QTest::newRow("no painting open") << false;
}

// Covers the keyboard route, once with a painting and once after closing them all, since the entry
// must not depend on an open document.
void TestSettingsInMainWindowGl::ctrlKOpensTheDialog() {
    QFETCH(bool, withPainting);
    MainWindow* window = startWindow();
    QVERIFY(window);
    if (!withPainting) {
        // Closes from the highest index down until none is left, checking each close, so a refused
        // one fails the test instead of looping for ever.
        while (!window->documents().empty())
            QVERIFY(window->closeDocumentAt(window->documents().count() - 1, false));
    }
    QAction* preferences = window->menuActions().preferences;
    QVERIFY(preferences->isEnabled());
    QVERIFY(!window->isPendingCommand(preferences));
    QCOMPARE(preferences->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    QWidget* parent = nullptr;
    // keyClick does not return until the dialog has closed, because the shortcut runs the dialog's
    // exec inside the key event.
    const bool ran = whileOpen([&] { QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier); },
                               [&](SettingsDialog& d) {
                                   // Read while the dialog lives. Afterwards only the pointer
                                   // value is compared, and it should be the window, which
                                   // outlives the dialog.
                                   parent = d.parentWidget();
                                   d.reject();
                               });
    QVERIFY(ran);
    QCOMPARE(parent, static_cast<QWidget*>(window));
    QVERIFY(window->isVisible());
    QVERIFY(!relaunchRequested);
    // The dialog is gone once the command returns.
    QVERIFY(window->findChildren<SettingsDialog*>().isEmpty());
}

void TestSettingsInMainWindowGl::restartNow_data() {
    QTest::addColumn<bool>("unsaved");
    QTest::newRow("saved painting") << false;
    QTest::newRow("unsaved painting, question cancelled") << true;
}

// Both rows ask for a restart from inside the dialog. The saved painting lets it through and hands
// its path on; the modified one raises a question, and the Cancel answer must leave the window
// open and both relaunch globals untouched.
void TestSettingsInMainWindowGl::restartNow() {
    QFETCH(bool, unsaved);
    MainWindow* window = startWindow();
    QVERIFY(window);
    QStringList questions;
    // Installed before any document is closed, so a question raised while clearing the starting
    // painting would be recorded too and upset the exact counts below.
    window->setUnsavedPrompt([&](const QString& title, const QString&) {
        questions << title;
        return MainWindow::UnsavedAnswer::Cancel;
    });
    auto doc = MainWindow::makeBlankDocument(64, 64);
    // Only the path matters here: the test writes no such file. It is kept as UTF-8 bytes and
    // turned back into a QString for the comparison with relaunchPaths.
    doc->filePath = QDir::temp().filePath(QStringLiteral("restart_me.wip")).toUtf8();
    doc->modified = unsaved;
    // The starting painting has to go first, so that the test document is the only one open and
    // relaunchPaths can be compared with a list of exactly one entry.
    while (!window->documents().empty())
        QVERIFY(window->closeDocumentAt(window->documents().count() - 1, false));
    window->addDocument(doc, QString(), true);

    // The callback neither accepts nor rejects the dialog; it only calls restartNow, which is the
    // behaviour under test.
    const bool ran = whileOpen([&] { window->menuActions().preferences->trigger(); },
                               [](SettingsDialog& d) { d.restartNow(); });
    QVERIFY(ran);
    if (unsaved) {
        // Comparing the whole list checks the count as well as the title: one question, asked
        // once.
        QCOMPARE(questions, QStringList{QStringLiteral("Unsaved Changes")});
        QVERIFY(!relaunchRequested);
        QVERIFY(relaunchPaths.isEmpty());
        QVERIFY(window->isVisible());
    } else {
        QVERIFY(questions.isEmpty());
        QVERIFY(relaunchRequested);
        QCOMPARE(relaunchPaths, QStringList{QString::fromUtf8(doc->filePath)});
        QVERIFY(!window->isVisible());
    }
}

void TestSettingsInMainWindowGl::generalPageOnScreen() {
    MainWindow* window = startWindow();
    QVERIFY(window);
    QImage shot;
    QString tab;
    QRect dialogRect;
    bool exposed = false;
    // As a painter does it: the Edit menu's title, then its entry.
    const auto throughTheMenu = [&] {
        QMenuBar* bar = window->menuBar();
        QMenu* edit = window->editMenu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(edit))
            return;
        QTest::qWait(100);
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(window->menuActions().preferences).center());
    };
    const bool ran = whileOpen(throughTheMenu, [&](SettingsDialog& d) {
        // Stored instead of verified on the spot, so the callback still reaches accept and lets
        // the dialog's loop end; the check follows outside.
        exposed = QTest::qWaitForWindowExposed(&d);
        QTest::qWait(300);
        tab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
        dialogRect = d.frameGeometry();
        // Window 0 is the whole screen, so the image shares its coordinates with frameGeometry.
        // Both must be taken before accept hides the dialog.
        shot = window->screen()->grabWindow(0).toImage();
        d.accept();
    });
    QVERIFY(ran && exposed);
    QCOMPARE(tab, QStringLiteral("General"));
    QVERIFY(!shot.isNull());
    // The dialog is drawn: its area holds more than one colour.
    const QImage area = shot.copy(dialogRect.intersected(shot.rect()));
    QVERIFY(!area.isNull());
    QSet<QRgb> colours;
    // Sampling every seventh pixel both ways is enough to tell a drawn dialog from a flat one: an
    // area of 600 by 400 gives 86 by 58, or 4988 samples. A blank area yields a single colour,
    // well under the limit.
    for (int y = 0; y < area.height(); y += 7)
        for (int x = 0; x < area.width(); x += 7)
            colours.insert(area.pixel(x, y));
    QVERIFY2(colours.size() > 8, "the dialog's area is blank");
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("preferences_general.png"))));
}

namespace {

// Does nothing unless VESK_TEST_ARTIFACTS names a folder, which is created when needed. A failed
// save is recorded as a test failure, but QVERIFY returns from this helper only, so the calling
// test carries on.
void saveArtefact(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(name)));
}

// Pixels of `shot` inside `area` within a small distance of `colour`.
int pixelsNear(const QImage& shot, const QRect& area, const QColor& colour) {
    // Counts samples at every third pixel in both directions, so a result stands for roughly nine
    // times as many pixels. The three channel differences are added up: against (42, 127, 158), a
    // pixel of (46, 130, 153) differs by 4 + 3 + 5 = 12 and just counts. An area off the screen
    // gives an empty rectangle and 0.
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); y += 3)
        for (int x = r.left(); x <= r.right(); x += 3) {
            const QColor p = shot.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) <=
                12)
                ++n;
        }
    return n;
}

// A stamp that covers its whole square, so its preview fills the corners a round dab leaves out.
std::shared_ptr<StampTexture> fullSquareStamp(int side) {
    auto stamp = std::make_shared<StampTexture>();
    stamp->size = side;
    // One level of side times side bytes, all 255: a side of 64 gives 4096. The cast comes before
    // the multiplication so that the product is formed in size_t and not in int.
    stamp->levels.assign(1, std::vector<uint8_t>(size_t(side) * side, 255));
    return stamp;
}

// Sum of the channel differences, from 0 for equal colours to 765 for black against white; alpha
// is ignored.
int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

// As a painter does it: the Canvas tab, a new default background picked with its swatch, a
// round shape and a custom corner fill; then File > New starts with that paper and shape.
void TestSettingsInMainWindowGl::canvasPageOnScreen() {
    MainWindow* window = startWindow();
    QVERIFY(window);
    const QColor paper(0x2a, 0x7f, 0x9e);
    QImage shot;
    QString tab;
    bool swatchEnabled = false;
    const bool ran =
        whileOpen([&] { window->menuActions().preferences->trigger(); },
                  [&](SettingsDialog& d) {
                      // On this early way out tab stays empty, so the comparison with "Canvas"
                      // fails the test.
                      if (!QTest::qWaitForWindowExposed(&d))
                          return d.reject();
                      // The colour query answers as a painter picking this colour would.
                      d.setColourPrompt([&](const QColor&, const QString&) { return paper; });
                      QTabBar* bar = d.tabWidget()->tabBar();
                      // The tab is found by its title, so the order of the pages does not matter.
                      // If none matches, nothing is clicked and the later title check fails.
                      for (int i = 0; i < bar->count(); ++i)
                          if (bar->tabText(i) == QLatin1String("Canvas"))
                              QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                      const SettingsDialog::CanvasPage& c = d.canvasPage();
                      QTest::qWait(100);
                      // The colour prompt must already be replaced here, since this click is what
                      // asks for the colour.
                      QTest::mouseClick(c.defaultBackgroundButton, Qt::LeftButton);
                      c.defaultShapeCombo->setCurrentIndex(1);
                      c.roundFillCombo->setCurrentIndex(3);
                      QTest::qWait(300);
                      tab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
                      // Picking the custom corner fill just above is what should make its colour
                      // swatch usable, so this is read after the combo has changed.
                      swatchEnabled = c.roundFillColourButton->isEnabled();
                      shot = window->screen()->grabWindow(0).toImage();
                      d.accept();
                  });
    QVERIFY(ran);
    QCOMPARE(tab, QStringLiteral("Canvas"));
    QVERIFY(swatchEnabled);
    QVERIFY(!shot.isNull());
    saveArtefact(shot, QStringLiteral("preferences_canvas.png"));

    // File > New: the form opens with the chosen paper and shape.
    QColor formPaper;
    int formShape = -1;
    QImage formShot;
    // Triggering File > New blocks in a modal dialog, so the form is handled from a timer that
    // ticks inside that dialog's loop.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<NewCanvasDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped as soon as the dialog is found, so that no later tick handles it a second time
        // after the wait or the click.
        poll.stop();
        QTest::qWait(300);
        // The form is read before Create is clicked, since the click ends the dialog. Until then
        // formPaper is an invalid colour and formShape is -1, so neither check can pass if the
        // form was never reached.
        formPaper = dialog->form()->backgroundColour();
        formShape = dialog->form()->shapeIndex();
        formShot = window->screen()->grabWindow(0).toImage();
        dialog->createButton()->click();
    });
    poll.start();
    window->menuActions().newDocument->trigger();
    // Covers the case where the command returned without the timer ever finding its dialog.
    poll.stop();
    QCOMPARE(formPaper, paper);
    QCOMPARE(formShape, 1);
    saveArtefact(formShot, QStringLiteral("new_canvas_after_preferences.png"));

    const std::shared_ptr<Document> doc = window->currentDocument();
    QVERIFY(doc);
    QCOMPARE(doc->canvasShape, CanvasShape::Round);
    // The document holds its colour as separate components, so both sides are compared as
    // eight-bit names, here #2a7f9e, and finer rounding differences do not matter.
    QCOMPARE(
        QColor::fromRgbF(doc->backgroundColour.r, doc->backgroundColour.g, doc->backgroundColour.b).name(),
        paper.name());
    // The canvas shows the new paper.
    QImage painted;
    // Each retry takes a fresh grab and then counts, so painted ends up holding the very image
    // that passed. More than 500 samples at a step of three means about 4500 pixels of paper. The
    // outer parentheses keep the comma expression a single macro argument.
    QTRY_VERIFY_WITH_TIMEOUT((painted = window->screen()->grabWindow(0).toImage(),
                              pixelsNear(painted, window->frameGeometry(), paper) > 500),
                             10000);
    saveArtefact(painted, QStringLiteral("new_painting_with_chosen_background.png"));
}

// Compares the same pixel of a cursor tile with the canvas's stamp and after that preview is
// cleared. The stamp is a full square, so it reaches a corner that a round dab leaves empty.
void TestSettingsInMainWindowGl::gridsShowTheCanvasStamp() {
    MainWindow* window = startWindow();
    QVERIFY(window && window->canvasWidget());
    auto tip = makeStampBrushTip();
    tip->stamp = fullSquareStamp(64);
    // Set before the dialog opens, because the test never hands the tip to the grid itself: the
    // preview has to come from the canvas.
    window->canvasWidget()->engine().settings.tip = tip;
    QColor withTip, withoutTip, highlight;
    const bool ran = whileOpen([&] { window->menuActions().preferences->trigger(); },
                               [&](SettingsDialog& d) {
                                   for (CursorModeGrid* grid : {d.brushCursorGrid(), d.lassoCursorGrid()})
                                       QVERIFY(grid);
                                   CursorModeGrid* grid = d.brushCursorGrid();
                                   // The grid at the size the page gave it; tile 4 shows the
                                   // stamp alone, sampled at a corner of its box.
                                   const QImage before = grid->grab().toImage();
                                   const QRect r = grid->previewRect(4);
                                   const int radius = std::min(r.width(), r.height()) / 2 - 2;
                                   // Nine tenths of the radius along both axes lies outside the
                                   // circle but inside the square. For a preview of 60 by 60 the
                                   // radius is 28 and the offset 25 each way, about 35 from the
                                   // centre.
                                   const QPoint corner =
                                       r.center() + QPoint(radius * 9 / 10, radius * 9 / 10);
                                   highlight = grid->palette().color(QPalette::Highlight);
                                   withTip = before.pixelColor(corner);
                                   // An empty preview replaces the stamp, giving the second sample
                                   // at the same spot in the same grid.
                                   grid->setTipPreview(CanvasWidget::TipPreview{});
                                   withoutTip = grid->grab().toImage().pixelColor(corner);
                                   d.reject();
                               });
    QVERIFY(ran);
    // Tests which sample lies nearer the highlight colour instead of asking for an exact match, so
    // blending with the tile's background does no harm.
    QVERIFY2(distance(withTip, highlight) < distance(withoutTip, highlight),
             qPrintable(withTip.name() + QStringLiteral(" / ") + withoutTip.name()));
}

void TestSettingsInMainWindowGl::appearancePageOnScreen() {
    AppSettings& s = AppSettings::instance();
    // Settings are written before the window is built, so that it starts with them. The remembered
    // tab also makes the dialog open on Appearance with no click on the tab bar.
    s.setLastSettingsTab(1);
    // Counting from bit 0 on the right, only bit 2 of the seven is clear; bits 1 and 4, the
    // numbers of the two modes used in this test, stay set.
    s.setCursorModeMask(0b1111011); // "Size ring" not ticked
    s.setCursorMode(4);
    MainWindow* window = startWindow();
    QVERIFY(window && window->canvasWidget());
    CanvasWidget* canvas = window->canvasWidget();
    QCOMPARE(canvas->currentCursorMode(), 4);
    QImage shot;
    QString tab;
    int modeAfterClick = -1;
    const auto throughTheMenu = [&] {
        QMenuBar* bar = window->menuBar();
        QMenu* edit = window->editMenu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(edit))
            return;
        QTest::qWait(100);
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(window->menuActions().preferences).center());
    };
    const bool ran = whileOpen(throughTheMenu, [&](SettingsDialog& d) {
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        tab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
        CursorModeGrid* grid = d.brushCursorGrid();
        auto* scroll = qobject_cast<QScrollArea*>(d.tabWidget()->currentWidget());
        if (scroll)
            scroll->ensureWidgetVisible(grid, 0, 0);
        QTest::qWait(200);
        // A painter's click on the "Outline" tile's body makes it the canvas's cursor.
        const QPoint body = grid->tileRect(1).center();
        // Sent straight to the grid in its own coordinates, so the scroll position does not shift
        // the target. The last argument is the buttons still held: left during the press, none on
        // release.
        test::sendMouse(grid, QEvent::MouseButtonPress, body, Qt::LeftButton, Qt::LeftButton);
        test::sendMouse(grid, QEvent::MouseButtonRelease, body, Qt::LeftButton, Qt::NoButton);
        // Read before accept, which shows that the click alone changes the canvas and that closing
        // the dialog is not needed for it.
        modeAfterClick = canvas->currentCursorMode();
        // Hovers another tile only after the mode has been read, so the saved picture shows the
        // pointer over a tile other than the chosen one.
        test::sendMouse(grid, QEvent::MouseMove, grid->tileRect(5).center(), Qt::NoButton, Qt::NoButton);
        QTest::qWait(300);
        shot = window->screen()->grabWindow(0).toImage();
        d.accept();
    });
    QVERIFY(ran);
    QCOMPARE(tab, QStringLiteral("Appearance"));
    QCOMPARE(modeAfterClick, 1);
    QCOMPARE(s.cursorMode(), 1);
    QVERIFY(!shot.isNull());
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("preferences_appearance.png"))));
}

// The title column serves both to find the tab and to choose what is expected on it; the other
// column names the saved picture.
void TestSettingsInMainWindowGl::memoryAndRecordingPagesOnScreen_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    QTest::newRow("Performance") << "Performance"
                                 << "preferences_performance.png";
    QTest::newRow("Timelapse") << "Timelapse"
                               << "preferences_timelapse.png";
}

void TestSettingsInMainWindowGl::memoryAndRecordingPagesOnScreen() {
    QFETCH(QString, title);
    QFETCH(QString, file);
    MainWindow* window = startWindow();
    QVERIFY(window);
    QImage shot;
    QString shownTab;
    QStringList visibleLines;
    bool exposed = false;
    const auto throughTheMenu = [&] {
        QMenuBar* bar = window->menuBar();
        QMenu* edit = window->editMenu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(edit))
            return;
        QTest::qWait(100);
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(window->menuActions().preferences).center());
    };
    const bool ran = whileOpen(throughTheMenu, [&](SettingsDialog& d) {
        exposed = QTest::qWaitForWindowExposed(&d);
        QTabBar* tabs = d.tabWidget()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title)
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        const SettingsDialog::PerformancePage& p = d.performancePage();
        const SettingsDialog::TimelapsePage& t = d.timelapsePage();
        // Scrolled as a painter would, to the budgets or to the Video Builder.
        if (auto* scroll = qobject_cast<QScrollArea*>(d.tabWidget()->currentWidget())) {
            // The two branches point to different widget classes, so one is cast to QWidget to
            // give the conditional a common type.
            scroll->ensureWidgetVisible(title == QLatin1String("Performance")
                                            ? static_cast<QWidget*>(p.tileRamAdviceLabel)
                                            : t.ffmpegPathEdit);
            if (title == QLatin1String("Performance"))
                scroll->ensureWidgetVisible(p.undoAdviceLabel);
        }
        QTest::qWait(300);
        shownTab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
        // Labels of both pages are tried whichever tab is open. A label on a tab page that is not
        // current reports isVisible as false, so only the open page's lines are collected;
        // scrolling does not affect that answer, and empty texts are left out.
        for (QLabel* l :
             {p.tileRamAdviceLabel, p.gpuCacheAdviceLabel, p.undoAdviceLabel, t.ffmpegStatusLabel})
            if (l->isVisible() && !l->text().isEmpty())
                visibleLines << l->text();
        shot = window->screen()->grabWindow(0).toImage();
        d.accept();
    });
    QVERIFY(ran && exposed);
    QCOMPARE(shownTab, title);
    // The page's own lines are on screen: three budget advice lines, or the builder's status.
    QCOMPARE(visibleLines.size(), title == QLatin1String("Performance") ? 3 : 1);
    QVERIFY(!shot.isNull());
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(file)));
}

// The painter opens the Input page from the menu and picks the hard pressure preset: the plot
// beside it bends below its diagonal on screen.
void TestSettingsInMainWindowGl::inputPageOnScreen() {
    MainWindow* window = startWindow();
    QVERIFY(window);
    QImage shot;
    QString shownTab;
    QRect plot;
    QString inUse;
    const auto throughTheMenu = [&] {
        QMenuBar* bar = window->menuBar();
        QMenu* edit = window->editMenu();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(edit))
            return;
        QTest::qWait(100);
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(window->menuActions().preferences).center());
    };
    const bool ran = whileOpen(throughTheMenu, [&](SettingsDialog& d) {
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTabBar* tabs = d.tabWidget()->tabBar();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QLatin1String("Input"))
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
        const SettingsDialog::InputPage& in = d.inputPage();
        // The third preset is the one expected to store a gamma of 2, which is checked once the
        // dialog has been accepted.
        in.pressurePresetCombo->setCurrentIndex(2);
        // The window answers a switch of the pen interface by naming the road now in use.
        in.penApiCombo->setCurrentIndex(1);
        inUse = in.tabletApiLabel->text();
        QTest::qWait(300);
        shownTab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
        // Mapped to global coordinates because the grab covers the whole screen; this must happen
        // while the dialog is still laid out and open.
        plot = QRect(in.pressurePreview->mapToGlobal(QPoint(0, 0)), in.pressurePreview->size());
        shot = window->screen()->grabWindow(0).toImage();
        d.accept();
    });
    QVERIFY(ran);
    QCOMPARE(shownTab, QStringLiteral("Input"));
    QCOMPARE(AppSettings::instance().pressureCurveGamma(), 2.0f);
    // The name of the interface depends on the machine, so only the prefix is fixed and the
    // "unknown" answer is ruled out.
    QVERIFY2(inUse.startsWith(QStringLiteral("In use: ")) && inUse != QStringLiteral("In use: unknown"),
             qPrintable(inUse));
    QVERIFY(!shot.isNull());
    // Looks for the curve's blue in the 3 by 3 pixels around a point given relative to the plot's
    // corner. Each channel may be off by up to 14, which allows for smoothed edges and a curve one
    // pixel aside.
    const auto curveAt = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor c = shot.pixelColor(plot.topLeft() + QPoint(x + dx, y + dy));
                if (qAbs(c.red() - 100) < 15 && qAbs(c.green() - 180) < 15 && qAbs(c.blue() - 255) < 15)
                    return true;
            }
        return false;
    };
    // The points fit a plot about 120 pixels square, with y growing downwards. At x 59, about half
    // pressure, a gamma of 2 gives 0.5 squared = 0.25, so the curve runs a quarter of the way up,
    // near y 89. An unbent curve would pass near y 59 instead, so that spot must be free of it.
    QVERIFY(curveAt(59, 89));
    QVERIFY(!curveAt(59, 59));
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("preferences_input.png"))));
}

// Creates the QApplication before any test runs. The class is declared in this source and not in a
// header, so its generated moc code has to be included after it.
QTEST_MAIN(TestSettingsInMainWindowGl)
#include "test_settings_in_main_window_gl.moc"
