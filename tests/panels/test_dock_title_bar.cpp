// The title bar of a floating dock on a real main window: it follows the dock's title, its
// first button docks the panel again without closing it, the second closes the dock.
#include "ui/widgets/dock_title_bar.h"

#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QToolButton>
#include <QtTest>

using namespace vesk;

// A single slot runs the stages in order on one dock, and each stage starts from the state that
// the one before it left.
class TestDockTitleBar : public QObject {
    Q_OBJECT

private slots:
    void followsTheTitleDocksAndCloses();
};

void TestDockTitleBar::followsTheTitleDocksAndCloses() {
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    auto* dock = new QDockWidget(QStringLiteral("Layers"), &window);
    dock->setWidget(new QWidget);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    dock->setFloating(true);
    auto* bar = new DockTitleBar(dock);
    dock->setTitleBarWidget(bar);
    // Polled, because the window system may take a moment to show the floating dock as a window of
    // its own.
    QTRY_VERIFY(dock->isFloating() && dock->isVisible());
    QCOMPARE(bar->parentWidget(), dock);
    QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Layers"));
    QCOMPARE(bar->dockButton()->toolTip(), QStringLiteral("Dock the panel again"));
    QCOMPARE(bar->closeButton()->toolTip(), QStringLiteral("Close"));
    for (QToolButton* b : {bar->dockButton(), bar->closeButton()}) {
        QCOMPARE(b->iconSize(), QSize(12, 12));
        QVERIFY(b->autoRaise());
        // Without focus, a click on the bar leaves the keyboard where it was.
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        QVERIFY(!b->icon().isNull());
    }

    dock->setWindowTitle(QStringLiteral("Layers of the painting"));
    // Compared at once, without polling, so the label has to change within setWindowTitle()
    // itself.
    QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Layers of the painting"));

    QTest::mouseClick(bar->dockButton(), Qt::LeftButton);
    QTRY_VERIFY(!dock->isFloating());
    // A closed dock would be hidden, so this check tells docking from closing.
    QVERIFY(dock->isVisible());
    QCOMPARE(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);

    // The click before left the dock docked, so it is floated again to give the close button a
    // floating dock to close.
    dock->setFloating(true);
    QTRY_VERIFY(dock->isFloating() && dock->isVisible());
    QTest::mouseClick(bar->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!dock->isVisible());
}

QTEST_MAIN(TestDockTitleBar)
#include "test_dock_title_bar.moc"
