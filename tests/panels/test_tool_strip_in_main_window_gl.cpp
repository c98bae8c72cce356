// The tool strip's mode buttons in the real main window under Xvfb: the number-key and
// right-click cycling keys pressed over the canvas turn the strip's captions, and the strip is
// read back from the X server before and after.
#include "app/main_window_factory.h"
#include "canvas/canvas_widget.h"
#include "settings/app_settings.h"
#include "support/blank_painting_start.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/tool_panel.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Checks that one key press moves a button's caption, the stored setting and the checked menu
// entry together. The window comes from the application's own factory, and helpButton() picks the
// two buttons by the start of their captions, which stays the same while the letter after it
// changes. init() opens a settings store before the window exists, and cleanup() takes things down
// in the opposite order. The screenshots are saved as artifacts and compared with nothing here.
QToolButton* helpButton(ToolPanel* panel, const QString& prefix) {
    for (QToolButton* b : panel->findChildren<QToolButton*>())
        if (b->text().startsWith(prefix))
            return b;
    return nullptr;
}

QImage stripShot(ToolPanel* panel) {
    const QPoint at = panel->mapToGlobal(QPoint(0, 0));
    return panel->screen()->grabWindow(0, at.x(), at.y(), panel->width(), 140).toImage();
}

} // namespace

class TestToolStripInMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }
    void init() { store_ = std::make_unique<test::ScopedSettingsStore>(); }
    // The window goes first, while the settings store it ran on is still there; the shared
    // shortcut registry is reset before that store closes.
    void cleanup() {
        widget_.reset();
        ShortcutRegistry::instance().resetAllToDefaults();
        store_.reset();
    }

    void cyclingKeysTurnTheCaptions() {
        widget_ = createMainWindow();
        vesk::test::startOnBlankPainting(widget_.get());
        auto* window = qobject_cast<MainWindow*>(widget_.get());
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
        ToolPanel* strip = window->dockPanels().toolPanel;
        CanvasWidget* canvas = window->canvasWidget();
        QVERIFY(strip && canvas);
        QVERIFY(strip->isVisible());
        QToolButton* numberKeys = helpButton(strip, QStringLiteral("#"));
        QToolButton* rightClick = helpButton(strip, QStringLiteral("R:"));
        QVERIFY(numberKeys && rightClick);
        QCOMPARE(numberKeys->text(), QStringLiteral("#O"));
        QCOMPARE(rightClick->text(), QStringLiteral("R:C"));
        // The pictures are grabbed from the screen, so the strip needs time to be painted there
        // first.
        QTest::qWait(200);
        QVERIFY(stripShot(strip).save(test::artifactDir() + QStringLiteral("/tool_strip_before_keys.png")));

        canvas->setFocus();
        QTest::mouseMove(canvas, canvas->rect().center());
        QTest::keyClick(canvas, Qt::Key_QuoteLeft);
        // Mode 1 is the second mode: the caption turns from "#O" to "#B", the setting reads 1, and
        // the menu's action at index 1 is checked.
        QCOMPARE(numberKeys->text(), QStringLiteral("#B"));
        QCOMPARE(AppSettings::instance().numberKeyMode2(), 1);
        QTest::keyClick(canvas, Qt::Key_AsciiTilde, Qt::ShiftModifier);
        QCOMPARE(rightClick->text(), QStringLiteral("R:B"));
        QCOMPARE(AppSettings::instance().rightClickMode(), 1);
        // The menus check the new modes too.
        QCOMPARE(numberKeys->menu()->actions().at(1)->isChecked(), true);
        QCOMPARE(rightClick->menu()->actions().at(1)->isChecked(), true);
        QTest::qWait(200);
        QVERIFY(stripShot(strip).save(test::artifactDir() + QStringLiteral("/tool_strip_after_keys.png")));
    }

private:
    // Declared before widget_, so that by the language's reverse order of destruction it outlives
    // the window even without cleanup().
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<QWidget> widget_;
};

QTEST_MAIN(TestToolStripInMainWindowGl)
#include "test_tool_strip_in_main_window_gl.moc"
