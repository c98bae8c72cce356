// Edit > Preferences in the real main window under Xvfb: the entry works with and without a
// painting, Ctrl+K opens the dialog, "Restart now" restarts the program through the window's
// own restart (which a cancelled unsaved-changes question stops), and a read-back of the
// screen with the dialog open on its General page.
#include "app/main_window_factory.h"
#include "app/settings/startup_facts.h"
#include "document/document.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/settings/settings_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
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

class TestSettingsInMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();
    void ctrlKOpensTheDialog_data();
    void ctrlKOpensTheDialog();
    void restartNow_data();
    void restartNow();
    void generalPageOnScreen();
    void memoryAndRecordingPagesOnScreen_data();
    void memoryAndRecordingPagesOnScreen();

private:
    MainWindow* startWindow();
    // Runs `command`, then `withDialog` on the dialog once it is up (from the event loop the
    // dialog's exec runs); true when the dialog was seen and the command has returned.
    bool whileOpen(const std::function<void()>& command,
                   const std::function<void(SettingsDialog&)>& withDialog);

    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QWidget> widget_;
};

void TestSettingsInMainWindowGl::init() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    relaunchRequested = false;
    relaunchPaths.clear();
}

void TestSettingsInMainWindowGl::cleanup() {
    widget_.reset();
    relaunchRequested = false;
    relaunchPaths.clear();
    store_.reset();
}

MainWindow* TestSettingsInMainWindowGl::startWindow() {
    widget_ = createMainWindow();
    openStartupDocuments(widget_.get(), {});
    auto* window = qobject_cast<MainWindow*>(widget_.get());
    if (!window || !QTest::qWaitForWindowExposed(window))
        return nullptr;
    QApplication::setActiveWindow(window);
    return window;
}

bool TestSettingsInMainWindowGl::whileOpen(const std::function<void()>& command,
                                           const std::function<void(SettingsDialog&)>& withDialog) {
    bool seen = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        withDialog(*dialog);
    });
    poll.start();
    command();
    poll.stop();
    return seen && QApplication::activeModalWidget() == nullptr;
}

void TestSettingsInMainWindowGl::ctrlKOpensTheDialog_data() {
    QTest::addColumn<bool>("withPainting");
    QTest::newRow("with a painting") << true;
    QTest::newRow("no painting open") << false;
}

void TestSettingsInMainWindowGl::ctrlKOpensTheDialog() {
    QFETCH(bool, withPainting);
    MainWindow* window = startWindow();
    QVERIFY(window);
    if (!withPainting) {
        while (!window->documents().empty())
            QVERIFY(window->closeDocumentAt(window->documents().count() - 1, false));
    }
    QAction* preferences = window->menuActions().preferences;
    QVERIFY(preferences->isEnabled());
    QVERIFY(!window->isPendingCommand(preferences));
    QCOMPARE(preferences->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));

    QWidget* parent = nullptr;
    const bool ran = whileOpen([&] { QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier); },
                               [&](SettingsDialog& d) {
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

void TestSettingsInMainWindowGl::restartNow() {
    QFETCH(bool, unsaved);
    MainWindow* window = startWindow();
    QVERIFY(window);
    QStringList questions;
    window->setUnsavedPrompt([&](const QString& title, const QString&) {
        questions << title;
        return MainWindow::UnsavedAnswer::Cancel;
    });
    auto doc = MainWindow::makeBlankDocument(64, 64);
    doc->filePath = QDir::temp().filePath(QStringLiteral("restart_me.wip")).toUtf8();
    doc->modified = unsaved;
    while (!window->documents().empty())
        QVERIFY(window->closeDocumentAt(window->documents().count() - 1, false));
    window->addDocument(doc, QString(), true);

    const bool ran = whileOpen([&] { window->menuActions().preferences->trigger(); },
                               [](SettingsDialog& d) { d.restartNow(); });
    QVERIFY(ran);
    if (unsaved) {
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
        exposed = QTest::qWaitForWindowExposed(&d);
        QTest::qWait(300);
        tab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
        dialogRect = d.frameGeometry();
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
    for (int y = 0; y < area.height(); y += 7)
        for (int x = 0; x < area.width(); x += 7)
            colours.insert(area.pixel(x, y));
    QVERIFY2(colours.size() > 8, "the dialog's area is blank");
    const QString folder = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("preferences_general.png"))));
}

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
            scroll->ensureWidgetVisible(title == QLatin1String("Performance")
                                            ? static_cast<QWidget*>(p.tileRamAdviceLabel)
                                            : t.ffmpegPathEdit);
            if (title == QLatin1String("Performance"))
                scroll->ensureWidgetVisible(p.undoAdviceLabel);
        }
        QTest::qWait(300);
        shownTab = d.tabWidget()->tabText(d.tabWidget()->currentIndex());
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

QTEST_MAIN(TestSettingsInMainWindowGl)
#include "test_settings_in_main_window_gl.moc"
