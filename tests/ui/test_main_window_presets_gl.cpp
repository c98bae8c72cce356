// Presets in the real main window under Xvfb: Image > Adjustments > Levels... saves a preset
// through the real name question and lists it when opened again, where choosing it puts it
// back; Filter > Median... takes "Dust & Scratches" from the keyboard, the painting's preview
// follows, and a filter preset saved the same way is listed the next time. Screenshots go to
// the test artefact folder.
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace vesk;

namespace {

void saveShot(const QPixmap& shot, const QString& name) {
    shot.save(QDir(test::artifactDir()).filePath(name));
}

// Goes down one menu level for each step and returns null when a step has no match. Mnemonic
// ampersands are removed and only the start of the text is compared, so "Levels" finds an entry
// that ends in dots. If several entries match, the last one wins.
QAction* menuAction(QMenuBar* bar, const QStringList& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* a : actions)
            if (QString(a->text()).remove(QLatin1Char('&')).startsWith(step))
                found = a;
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

// Takes the active layer's whole area as an image, so that the pixels before and after a preview
// can be compared.
QImage layerPixels(const Document& doc) {
    const TiledCanvas& c = *doc.layers->activeLayer()->pixels;
    return c.copyRectToImage(Rect{0, 0, c.width(), c.height()});
}

// Types the name into the real name question once it shows, and accepts it.
void typeIntoNameQuestion(const QString& name, bool* typed) {
    // The timer lives on the heap because this function returns before the question exists. The
    // click that follows opens the modal question, and the timer fires inside that question's own
    // event loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, name, typed] {
        // Until the question is the active modal widget, the tick does nothing and the next one,
        // 20 ms later, looks again.
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!input)
            return;
        // Stopped before the typing, because the wait below runs events and another tick would
        // type the name a second time. Deletion is deferred since the timer is still emitting.
        timer->stop();
        timer->deleteLater();
        auto* edit = input->findChild<QLineEdit*>();
        if (!edit)
            return;
        // Selecting everything makes the typed name replace any text already in the field.
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::qWait(50);
        *typed = input->labelText() == QStringLiteral("Preset name:");
        saveShot(input->screen()->grabWindow(0), "preset_name_question.png");
        // Return accepts the question and ends its modal loop, which lets the click on the save
        // button return. The screenshot has to come before it.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    timer->start();
}

QStringList items(const QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

} // namespace

// Each dialog is driven from inside the window's dialog prompt: the menu action is triggered, the
// prompt shows the dialog, works its controls and rejects it, and the results are checked once
// trigger returns. The steps build on each other, as a preset saved in one opening must be listed
// in the next.
class TestMainWindowPresetsGl : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Both variables are set before the window exists, so presets are written to the temporary
        // folder and not to the user's own. The check below confirms that the data location has
        // moved there.
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/share").toUtf8());
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVERIFY(
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).startsWith(home_.path()));
    }

    void presetsInTheRealWindow() {
        test::ScopedSettingsStore store;
        MainWindow window;
        window.resize(1280, 860);
        window.move(0, 0);
        std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(240, 160);
        LayerPtr ink = doc->layers->addLayer("ink");
        // The blank document's own layer is at index 0, so 1 makes the new ink layer the one the
        // filters work on.
        doc->layers->activeIndex = 1;
        // A checkerboard of 12-pixel cells with many hard edges for the filter to change. Pixel
        // (20, 20) gives 1 + 1, which is even and blue; (24, 20) gives 2 + 1, which is odd and
        // red.
        for (int y = 20; y < 140; ++y)
            for (int x = 20; x < 220; ++x)
                ink->pixels->setPixel(x, y,
                                      (x / 12 + y / 12) % 2 ? Colour{0.9f, 0.1f, 0.1f, 1.0f}
                                                            : Colour{0.1f, 0.2f, 0.9f, 1.0f});
        window.addDocument(doc, QStringLiteral("ink"), true);
        // The document is never saved, so the question about unsaved changes is answered in
        // advance and cannot hold up the test.
        window.setUnsavedPrompt(
            [](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);

        // Levels: save the settings under a name typed into the real question.
        QAction* levels = menuAction(window.menuBar(), {"Image", "Adjustments", "Levels"});
        QVERIFY(levels);
        bool typed = false;
        window.setDialogPrompt([&](QDialog& dialog) {
            // Any other dialog is rejected at once. That leaves typed false, and the check after
            // the trigger fails.
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            // Armed before the click, because the click does not return until the question has
            // been answered.
            typeIntoNameQuestion(QStringLiteral("Crushed"), &typed);
            QTest::mouseClick(d->presetRow().saveButton, Qt::LeftButton);
            // Rejecting drops the adjustment but not the preset, which the next opening expects to
            // find.
            d->reject();
            return int(QDialog::Rejected);
        });
        levels->trigger();
        QVERIFY(typed);

        // Opened again: listed, and choosing it selects it.
        QStringList listed;
        bool deletable = false;
        window.setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            QComboBox* combo = d->presetRow().combo;
            listed = items(combo);
            combo->setFocus();
            // Down moves the choice from "(none)" at index 0 to "Crushed" at index 1, and a saved
            // preset can be deleted.
            QTest::keyClick(combo, Qt::Key_Down);
            deletable = d->presetRow().deleteButton->isEnabled();
            QTest::qWait(100);
            saveShot(window.screen()->grabWindow(0), "levels_preset_chosen.png");
            d->reject();
            return int(QDialog::Rejected);
        });
        levels->trigger();
        QCOMPARE(listed, (QStringList{"(none)", "Crushed"}));
        QVERIFY(deletable);

        // Median: "Dust & Scratches" from the keyboard changes the preview on the painting.
        QAction* median = menuAction(window.menuBar(), {"Filter", "Median"});
        QVERIFY(median);
        bool previewChanged = false;
        bool dustValues = false;
        // The flag is still true from the Levels part and would hide a failure here.
        typed = false;
        window.setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<FilterDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            // A value far from the preset's 2 makes the two previews differ. The waits give each
            // preview time to reach the layer before its pixels are read.
            d->spinAt(0)->setValue(9.0);
            QTest::qWait(300);
            const QImage wide = layerPixels(*doc);
            QComboBox* combo = d->presetRow().combo;
            combo->setFocus();
            QTest::keyClick(combo, Qt::Key_Down);
            QTest::qWait(300);
            previewChanged =
                combo->currentText() == QStringLiteral("Dust & Scratches") && layerPixels(*doc) != wide;
            // The first value must have gone from 9 to 2, which shows that the preset filled the
            // controls as well as changing the name shown.
            dustValues = d->spinAt(0)->value() == 2.0 && d->spinAt(2)->value() == 24.0;
            typeIntoNameQuestion(QStringLiteral("Gentle"), &typed);
            QTest::mouseClick(d->presetRow().saveButton, Qt::LeftButton);
            d->reject();
            return int(QDialog::Rejected);
        });
        median->trigger();
        QVERIFY(previewChanged);
        QVERIFY(dustValues);
        QVERIFY(typed);

        window.setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<FilterDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            d->move(window.geometry().right() - d->width() - 20, window.geometry().top() + 60);
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return int(QDialog::Rejected);
            listed = items(d->presetRow().combo);
            // Index 2 is "Gentle": the saved preset follows "(none)" and the built-in one.
            d->presetRow().combo->setCurrentIndex(2);
            QTest::qWait(300);
            saveShot(window.screen()->grabWindow(0), "median_preset_row.png");
            saveShot(d->grab(), "median_preset_dialog.png");
            d->reject();
            return int(QDialog::Rejected);
        });
        median->trigger();
        QCOMPARE(listed, (QStringList{"(none)", "Dust & Scratches", "Gentle"}));
    }
};

QTEST_MAIN(TestMainWindowPresetsGl)
#include "test_main_window_presets_gl.moc"
