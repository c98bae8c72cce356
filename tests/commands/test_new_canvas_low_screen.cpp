// The New Canvas dialog on a screen 640 px high (the offscreen platform given a screen of that
// size before the application starts): with Challenge Mode ticked the form is taller than the
// screen, and the dialog keeps Create and Cancel inside the screen while the form scrolls.
#include "support/test_settings.h"
#include "ui/commands/new_canvas_dialog.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/stats/limited_mode_widget.h"
#include "ui/widgets/growing_part_area.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vesk;

namespace {

// Gives the offscreen platform a screen of this size and checks that the dialog adapts to it. The
// order matters: initMain writes the screen description and sets the environment before the
// application object exists, initTestCase confirms that the size took effect, and only then does
// the test open the dialog. The test compares the dialog before and after Challenge Mode is
// ticked, then scrolls to the end of the form.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 640;

// Holds the folder beyond initMain, because a QTemporaryDir deletes its contents when it is
// destroyed and the platform reads the file later. It is returned by reference so that initMain
// can fill it.
std::unique_ptr<QTemporaryDir>& configFolder() {
    static std::unique_ptr<QTemporaryDir> folder;
    return folder;
}

} // namespace

class TestNewCanvasLowScreen : public QObject {
    Q_OBJECT

public:
    // Before the application: the offscreen platform reads its screens from this file.
    static void initMain() {
        configFolder() = std::make_unique<QTemporaryDir>();
        const QString path = configFolder()->filePath(QStringLiteral("screens.json"));
        QFile f(path);
        // Without the file the platform variable is left as it was, and the size comparison in
        // initTestCase is what reports it.
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"Low\", \"x\": 0, \"y\": 0, \"width\": %1, "
                               "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(kScreenWidth)
                    .arg(kScreenHeight)
                    .toUtf8());
        // Closing flushes the text to disk before the platform plugin opens the file.
        f.close();
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path.toLocal8Bit());
    }

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, kScreenWidth, kScreenHeight));
    }
    void cleanupTestCase() { store_.reset(); }

    void challengeModeScrollsTheForm() {
        NewCanvasDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = dialog.screen()->availableGeometry();
        // Window geometry can settle some events after the window is exposed, so this is retried
        // and not checked once.
        QTRY_VERIFY(available.contains(dialog.frameGeometry()));
        auto* area = dialog.findChild<GrowingPartArea*>();
        QVERIFY(area);
        // The form alone is inside the scroll area, which is what lets the buttons stay put while
        // it scrolls.
        QCOMPARE(area->widget(), static_cast<QWidget*>(dialog.form()));
        // The starting point: everything fits, so the bar seen later is due to the ticked box.
        QVERIFY(!area->verticalScrollBar()->isVisible());

        dialog.form()->challengeWidget()->setChecked(true);
        QTRY_VERIFY(dialog.form()->sizeHint().height() > available.height());
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QTRY_VERIFY2(available.contains(dialog.frameGeometry()),
                     qPrintable(QStringLiteral("%1 x %2 at %3, %4")
                                    .arg(dialog.width())
                                    .arg(dialog.height())
                                    .arg(dialog.x())
                                    .arg(dialog.y())));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        // Makes sure that the loop below really looks at both buttons.
        QCOMPARE(buttons->buttons().size(), 2);
        for (QAbstractButton* button : buttons->buttons()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(available.contains(onScreen), qPrintable(button->text()));
            QVERIFY(button->isVisible());
        }
        // The end of the form is reached by scrolling.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        const QWidget* last = dialog.form()->challengeWidget();
        // The lowest pixel row of the last part, height - 1, is mapped into the viewport; it lies
        // inside only if the scroll range reaches the end of the form.
        const QPoint bottom = last->mapTo(area->viewport(), QPoint(0, last->height() - 1));
        QVERIFY(area->viewport()->rect().contains(bottom));
        // A picture is saved only when the variable names a folder; it plays no part in the
        // result.
        if (!qEnvironmentVariableIsEmpty("VESK_TEST_ARTIFACTS")) {
            dialog.grab().save(QDir(qEnvironmentVariable("VESK_TEST_ARTIFACTS"))
                                   .filePath(QStringLiteral("new_canvas_low_screen.png")));
        }
    }

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestNewCanvasLowScreen)
#include "test_new_canvas_low_screen.moc"
