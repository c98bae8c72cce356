// The Shortcuts page in the real main window under Xvfb: Edit > Preferences, a search for
// "ctrl", a key pressed into a row that another command holds (the real clash question,
// answered Yes), and the key working in the window once the dialog is closed. The screen is
// read back at the search and at the question.
#include "app/main_window_factory.h"
#include "support/blank_painting_start.h"
#include "support/test_settings.h"
#include "support/while_modal_open.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/single_key_edit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

using namespace vesk;

namespace {

// Drives one rebind through real mouse and key events, with modal loops nested inside each other.
// The menu click opens the settings dialog, a callback works inside that dialog, and a timer
// answers the question box that opens on top of it. The callbacks only record shots, rectangles
// and texts in locals, and the test judges them once the loops have returned. The settings store
// and the shortcut registry are set up or reset around each test.
void saveShot(const QImage& shot, const char* name) {
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    // QVERIFY returns from this helper alone: a failed save marks the test as failed, but the
    // caller carries on.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(QString::fromLatin1(name))));
}

// More than a few colours in the area: something is drawn there.
bool drawn(const QImage& shot, const QRect& rect) {
    // Clipping keeps the padding that copy() adds outside an image from counting as a colour.
    const QImage area = shot.copy(rect.intersected(shot.rect()));
    QSet<QRgb> colours;
    // Every fifth pixel each way is enough: a 400 by 300 area gives 80 * 60 = 4800 samples.
    for (int y = 0; y < area.height(); y += 5)
        for (int x = 0; x < area.width(); x += 5)
            colours.insert(area.pixel(x, y));
    return colours.size() > 8;
}

} // namespace

class TestShortcutsInMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    void cleanup() {
        // The window goes first, while registry and store still exist. The registry is one shared
        // instance, so without the reset the new key for Preferences would carry over into
        // whatever runs next.
        widget_.reset();
        ShortcutRegistry::instance().resetAllToDefaults();
        store_.reset();
    }
    void rebindOnThePageWorksInTheWindow();

private:
    // Runs `command`, then `withDialog` on the settings dialog once it is up; true when the
    // dialog was seen and the command has returned.
    bool whileOpen(const std::function<void()>& command,
                   const std::function<void(SettingsDialog&)>& withDialog) {
        return test::whileModalOpen<SettingsDialog>(command, withDialog);
    }

    // Declared before the window, so that even without cleanup() the members' reverse destruction
    // order takes the window down first.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QWidget> widget_;
};

void TestShortcutsInMainWindowGl::rebindOnThePageWorksInTheWindow() {
    widget_ = createMainWindow();
    vesk::test::startOnBlankPainting(widget_.get());
    auto* window = qobject_cast<MainWindow*>(widget_.get());
    QVERIFY(window && QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);

    // Filled in by the lambdas below. A QVERIFY inside a lambda would leave only the lambda, so
    // the checks wait until control is back in the test itself.
    QImage searchShot, questionShot;
    QRect dialogRect, questionRect;
    QStringList visibleAfterSearch;
    QString questionText, status;
    bool questionExposed = false;
    const auto throughTheMenu = [&] {
        QMenuBar* bar = window->menuBar();
        QMenu* edit = window->editMenu();
        // actionGeometry() is in the bar's own coordinates, which is what mouseClick() expects for
        // its position.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(edit))
            return;
        QTest::qWait(100);
        QTest::mouseClick(edit, Qt::LeftButton, {},
                          edit->actionGeometry(window->menuActions().preferences).center());
    };
    const bool ran = whileOpen(throughTheMenu, [&](SettingsDialog& d) {
        if (!QTest::qWaitForWindowExposed(&d))
            return;
        QTabWidget* tabs = d.tabWidget();
        // The page is taken to be the last tab; it has to be the current one for the clicks and
        // keys below to reach its widgets.
        tabs->setCurrentIndex(tabs->count() - 1);
        const auto& page = d.shortcutsPage();
        QTest::mouseClick(page.searchEdit, Qt::LeftButton);
        QTest::keyClicks(page.searchEdit, QStringLiteral("ctrl"));
        QTest::qWait(300);
        dialogRect = d.frameGeometry();
        // Window 0 means the whole screen, so the dialog's frame geometry, also in screen
        // coordinates, can be used directly as a rectangle within the shot.
        searchShot = window->screen()->grabWindow(0).toImage();
        for (auto it = page.items.constBegin(); it != page.items.constEnd(); ++it)
            if (!it.value()->isHidden())
                visibleAfterSearch << it.key();
        // Lifts the filter before the row is scrolled to, as a row hidden by the search has no
        // place on screen to click.
        page.searchEdit->clear();

        // Preferences onto New's key: the question comes up, the painter answers Yes.
        QTreeWidgetItem* row = page.items.value(QStringLiteral("edit.preferences"));
        SingleKeyEdit* editor = page.editors.value(QStringLiteral("edit.preferences"));
        page.tree->scrollToItem(row, QAbstractItemView::PositionAtCenter);
        QTest::qWait(100);
        // The key click below does not return while the question box is open, so the answer has to
        // come from a timer that fires inside the box's own event loop.
        QTimer answer;
        answer.setInterval(50);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Not up yet: the next tick, 50 ms later, looks again.
            if (!box || !box->isVisible())
                return;
            // Stopped before the waits below, which run the event loop and would otherwise let
            // another tick enter this handler again.
            answer.stop();
            questionExposed = QTest::qWaitForWindowExposed(box);
            QTest::qWait(300);
            questionText = box->windowTitle() + QLatin1Char('|') + box->text();
            questionRect = box->frameGeometry();
            questionShot = window->screen()->grabWindow(0).toImage();
            box->button(QMessageBox::Yes)->click();
        });
        answer.start();
        QTest::mouseClick(editor->findChild<QLineEdit*>(), Qt::LeftButton);
        // Sent to the editor, not to the line edit clicked above. It returns once the box has been
        // answered.
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
        answer.stop();
        status = page.statusLabel->text();
        d.accept();
    });
    QVERIFY(ran);
    QVERIFY(!searchShot.isNull() && drawn(searchShot, dialogRect));
    saveShot(searchShot, "preferences_shortcuts_search.png");
    // Neither id contains "ctrl", so the rows are told apart by the keys bound to them.
    QVERIFY(visibleAfterSearch.contains(QStringLiteral("file.save")));
    QVERIFY(!visibleAfterSearch.contains(QStringLiteral("file.revert"))); // F12
    QVERIFY(questionExposed);
    QVERIFY(!questionShot.isNull() && drawn(questionShot, questionRect));
    saveShot(questionShot, "preferences_shortcuts_clash.png");
    // Spelled as the platform shows it, to match the text meant for the user.
    const QString ctrlN = QKeySequence(QStringLiteral("Ctrl+N")).toString(QKeySequence::NativeText);
    QCOMPARE(questionText,
             QStringLiteral("Shortcut in use|%1 is already assigned to New.\n\nReassign it to this "
                            "action? The other binding will be cleared.")
                 .arg(ctrlN));
    QCOMPARE(status, QStringLiteral("Reassigned %1! - cleared it from New.").arg(ctrlN));

    // The window follows: Ctrl+N now opens the Preferences, and New has no key.
    QCOMPARE(window->menuActions().preferences->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QVERIFY(window->menuActions().newDocument->shortcut().isEmpty());
    // Shortcuts fire only in the active window, and the dialogs had taken that place.
    QApplication::setActiveWindow(window);
    // If Ctrl+N still reached New, this count would have changed by the end.
    const int documents = window->documents().count();
    const bool reopened = whileOpen([&] { QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier); },
                                    [](SettingsDialog& d) { d.reject(); });
    QVERIFY(reopened);
    QCOMPARE(window->documents().count(), documents);
}

QTEST_MAIN(TestShortcutsInMainWindowGl)
#include "test_shortcuts_in_main_window_gl.moc"
