// The interface at the scales a small screen gets: the menus and the Save As dialog are drawn
// whole inside their windows and a click lands on the entry under the pointer. Run under Xvfb
// on the xcb platform, where a device factor below 1 breaks exactly this.
#include "app/interface_scale.h"
#include "main_window_test_util.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

using namespace vesk;

namespace {

void saveShot(QWidget* w, const QString& name) {
    const QPixmap shot = w->screen()->grabWindow(w->winId());
    shot.save(test::artifactDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Every visible entry of the menu lies inside the menu, and the menu inside the screen.
void verifyMenuWhole(QMenu* menu) {
    const QRect screen = menu->screen()->geometry();
    QVERIFY2(screen.contains(menu->geometry()), qPrintable(menu->title()));
    for (QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        const QRect g = menu->actionGeometry(a);
        QVERIFY2(menu->rect().contains(g), qPrintable(a->text()));
        if (!a->isSeparator() && !a->text().isEmpty())
            QVERIFY2(g.width() >=
                         menu->fontMetrics().horizontalAdvance(QString(a->text()).remove(QLatin1Char('&'))),
                     qPrintable(a->text()));
    }
}

} // namespace

class TestInterfaceScaleGl : public QObject {
    Q_OBJECT
private slots:
    void menusAndSaveAsAreWhole_data() {
        QTest::addColumn<int>("percent");
        QTest::newRow("100") << 100;
        QTest::newRow("85 (1600 x 1000)") << 85;
        QTest::newRow("70 (1366 x 768)") << 70;
    }

    void menusAndSaveAsAreWhole() {
        QFETCH(int, percent);
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("needs the X server");
        test::ScopedSettingsStore store;
        const QFont original = QApplication::font();
        // What start-up does for a stored scale below 100 on this platform.
        const InterfaceScaleDecision d =
            decideInterfaceScale(platform::ScreenMetrics{}, percent, std::nullopt);
        QCOMPARE(d.fontPercent, percent);
        QVERIFY(!d.setEnvironment || d.setEnvironment->toDouble() >= 1.0);
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * d.fontPercent / 100.0);
        QApplication::setFont(font);

        {
            MainWindow window;
            window.addDocument(MainWindow::makeBlankDocument(64, 64), QString(), true);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QApplication::setActiveWindow(&window);

            for (QMenu* menu : {window.editMenu(), window.fileMenu()}) {
                QMenuBar* bar = window.menuBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
                QTRY_VERIFY(menu->isVisible());
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                verifyMenuWhole(menu);
                saveShot(
                    menu,
                    QStringLiteral("menu_%1_%2").arg(menu->title().remove(QLatin1Char('&'))).arg(percent));
                if (menu == window.editMenu()) {
                    menu->hide();
                    QTRY_VERIFY(!menu->isVisible());
                }
            }

            // A click on the entry where it is drawn starts that entry and no other.
            QString caption;
            window.setFileDialogHook(
                [&caption](MainWindow::FileDialog, const QString& c, const QString&, const QString&) {
                    caption = c;
                    return QString();
                });
            QMenu* file = window.fileMenu();
            QTest::mouseClick(file, Qt::LeftButton, {},
                              file->actionGeometry(window.menuActions().saveAs).center());
            QTRY_COMPARE(caption, QStringLiteral("Save As"));

            // The real Save As dialog: its name field and buttons inside it.
            window.setFileDialogHook({});
            bool checked = false;
            QTimer::singleShot(300, [&] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                if (!QTest::qWaitForWindowExposed(dialog))
                    return;
                const QRect inside = dialog->rect();
                bool whole = true;
                for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
                    if (edit->isVisible())
                        whole = whole && inside.contains(QRect(edit->mapTo(dialog, QPoint()), edit->size()));
                int buttons = 0;
                for (QPushButton* b : dialog->findChildren<QPushButton*>())
                    if (b->isVisible()) {
                        ++buttons;
                        whole = whole && inside.contains(QRect(b->mapTo(dialog, QPoint()), b->size()));
                    }
                saveShot(dialog, QStringLiteral("save_as_%1").arg(percent));
                checked = whole && buttons >= 2 && dialog->screen()->geometry().contains(dialog->geometry());
                dialog->reject();
            });
            window.onSaveAs();
            QVERIFY(checked);
        }
        QApplication::setFont(original);
    }
};

QTEST_MAIN(TestInterfaceScaleGl)
#include "test_interface_scale_gl.moc"
