// The new-canvas form (both layouts), its preset slots with their questions answered through
// the form's prompts, and the painting the main window makes from it (offscreen, no GL).
#include "settings/app_settings.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "io/document_presets.h"
#include "support/test_settings.h"
#include "ui/commands/new_canvas_dialog.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/mainwindow/main_window.h"
#include "ui/stats/limited_mode_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest>

using namespace vesk;

namespace {

// Works the new-canvas form as a user would, through its spin boxes, combos and buttons, and then
// passes it to a MainWindow to see what document comes out. Answers scripts the replies to the
// form's prompts and records what was asked; answerThrough connects the two. Preset tests go
// through real files in the presets folder, which is emptied before each test along with a new
// settings store. Preset positions in the combo are fixed numbers: 0 is the custom entry, 1 to 12
// are built in, and saved ones start at 13.
struct Answers {
    QStringList asked; // "title|text" of every question and warning
    // Taken from the front, one for each name prompt. An empty optional, or an empty list, means
    // that no name was given.
    QList<std::optional<QString>> names;
    // Holds for every question until a test changes it.
    bool yes = true;
};

// The prompts keep a reference to the Answers, so it must stay alive for as long as the form may
// ask something. The colour prompt is left unset.
void answerThrough(NewCanvasForm& form, Answers& a) {
    NewCanvasForm::Prompts p;
    p.text = [&a](const QString&, const QString&, const QString&) {
        return a.names.isEmpty() ? std::optional<QString>() : a.names.takeFirst();
    };
    p.question = [&a](const QString& title, const QString& text) {
        // The plus signs bind tighter than the stream operator, so title and text are appended as
        // one entry.
        a.asked << title + QLatin1Char('|') + text;
        return a.yes;
    };
    p.warning = [&a](const QString& title, const QString& text) {
        a.asked << title + QLatin1Char('|') + text;
    };
    form.setPrompts(std::move(p));
}

} // namespace

class TestNewCanvas : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void initTestCase() {
        CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    }
    void init() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // Preset files outlive a test, and one left behind would shift the sizes and combo
        // positions that the preset tests expect. The UTF-16 conversion keeps any non-ASCII
        // characters in the path.
        QDir(QString::fromStdU16String(documentPresetsDir().u16string())).removeRecursively();
    }
    void cleanup() { store_.reset(); }

    // Values go in through setRestrictions and come back from toLimitedMode adjusted to what the
    // widget can show. The palette count is held within 1 to 4, so 9 becomes 4 and 0 becomes 1.
    // Time is kept in whole minutes with a minimum of one: 59 s becomes 60, and 3599 s drops to 59
    // minutes.
    void challengeRecord() {
        LimitedModeWidget widget;
        LimitedMode mode;
        mode.blockZoom = true;
        mode.limitColours = true;
        mode.paletteCount = 9;
        mode.timeLimitSeconds = 59;
        widget.setRestrictions(mode);
        // Giving the widget restrictions ticks its box without a separate call.
        QVERIFY(widget.isChecked());
        LimitedMode read = widget.toLimitedMode();
        QVERIFY(read.blockZoom);
        QCOMPARE(read.paletteCount, 4);
        QCOMPARE(int(read.palette.size()), 4);
        QCOMPARE(read.timeLimitSeconds, 60);
        mode.timeLimitSeconds = 3599;
        mode.paletteCount = 0;
        widget.setRestrictions(mode);
        read = widget.toLimitedMode();
        QCOMPARE(read.timeLimitSeconds, 59 * 60);
        QCOMPARE(read.paletteCount, 1);
        // Unchecked, the ticked boxes inside count for nothing.
        widget.setChecked(false);
        read = widget.toLimitedMode();
        QVERIFY(!read.hasAnyRestriction() && !read.limitColours && read.palette.empty());
        QCOMPARE(widget.rows().size(), 13);
    }

    // The ratio is width divided by height, 3000 / 4000 = 0.75 at the start. Either spin box
    // drives the other while the lock is on.
    void ratioLock() {
        NewCanvasForm form;
        form.ratioLock()->setChecked(true);
        QCOMPARE(form.aspectRatio(), 0.75);
        // 1000 / 0.75 is rounded to 1333, and 1000 / 1333 is no longer exactly 0.75. Repeating the
        // edits shows that the stored ratio is used and not one worked out again from rounded
        // sizes, which would drift.
        for (int i = 0; i < 3; ++i) {
            form.widthSpin()->setValue(1000);
            QCOMPARE(form.heightSpin()->value(), 1333);
            form.heightSpin()->setValue(100);
            QCOMPARE(form.widthSpin()->value(), 75);
            QCOMPARE(form.aspectRatio(), 0.75);
        }
        // 65536 / 0.75 is clamped; the height's own handler must not pull the width back.
        form.widthSpin()->setValue(65536);
        // The unclamped height would be about 87381. If the clamped height then drove the width,
        // the width would fall to 65536 * 0.75 = 49152.
        QCOMPARE(form.heightSpin()->value(), 65536);
        QCOMPARE(form.widthSpin()->value(), 65536);
        // Switching the lock on captures the size as it is now.
        form.ratioLock()->setChecked(false);
        form.widthSpin()->setValue(2000);
        form.heightSpin()->setValue(1000);
        form.ratioLock()->setChecked(true);
        QCOMPARE(form.aspectRatio(), 2.0);
        form.heightSpin()->setValue(300);
        QCOMPARE(form.widthSpin()->value(), 600);
    }

    // A preset stays selected only while the size is still the one it set. Any change of width or
    // height, typed or swapped, moves the combo to entry 0.
    void editsAndSwapReturnToCustom() {
        NewCanvasForm form;
        form.presetCombo()->setCurrentIndex(2); // Classic Landscape
        QCOMPARE(form.widthSpin()->value(), 4000);
        QCOMPARE(form.heightSpin()->value(), 3000);
        form.widthSpin()->setValue(4100);
        QCOMPARE(form.presetCombo()->currentIndex(), 0);
        // Selecting entry 2 again has an effect because the edit moved the combo to 0; a combo box
        // does not signal a change to the index it already has.
        form.presetCombo()->setCurrentIndex(2);
        form.swapButton()->click();
        QCOMPARE(form.widthSpin()->value(), 3000);
        QCOMPARE(form.heightSpin()->value(), 4000);
        QCOMPARE(form.presetCombo()->currentIndex(), 0);
        // The swap turns the ratio round with the size, from 4000 / 3000 to 3000 / 4000.
        QCOMPARE(form.aspectRatio(), 0.75);
        form.presetCombo()->setCurrentIndex(11); // Square 4k
        // Swapping 4000 x 4000 changes neither value, so the preset stays selected.
        form.swapButton()->click();
        QCOMPARE(form.presetCombo()->currentIndex(), 11);
        QCOMPARE(form.widthSpin()->value(), 4000);
    }

    void autoName() {
        // Written before the form is built, because the form takes the state of its box from the
        // setting as it is constructed.
        AppSettings::instance().settings.setValue("canvas/autoDocumentName", false);
        NewCanvasForm form;
        QVERIFY(!form.autoNameBox()->isChecked());
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Untitled"));
        form.nameEdit()->setText(QStringLiteral("Harbour"));
        form.autoNameBox()->setChecked(true);
        // Only the shape of the stamp is matched, since this test runs on the real clock;
        // untouchedAutoNameTakesCreationMinute checks exact values.
        const QRegularExpression stamp(QStringLiteral("^Sketch_\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}$"));
        QVERIFY(stamp.match(form.nameEdit()->text()).hasMatch());
        QVERIFY(AppSettings::instance().settings.value("canvas/autoDocumentName").toBool());
        form.autoNameBox()->setChecked(false);
        // Ticking the box replaced the typed name with the stamp, and unticking it brings the
        // typed name back.
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Harbour"));
        QVERIFY(!AppSettings::instance().settings.value("canvas/autoDocumentName").toBool());
        // With an empty name there is nothing to bring back, so the round trip ends at the default
        // name and not at an empty field.
        form.nameEdit()->clear();
        form.autoNameBox()->setChecked(true);
        form.autoNameBox()->setChecked(false);
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Untitled"));
        // A name of spaces only counts as empty when the document name is asked for.
        form.nameEdit()->setText(QStringLiteral("   "));
        QCOMPARE(form.documentName(), QStringLiteral("Untitled"));
    }

    void roundNote() {
        NewCanvasForm form;
        // isVisible() is false for any child of a hidden window, so the form has to be shown
        // before the note can be checked.
        form.show();
        form.shapeCombo()->setCurrentIndex(1);
        QVERIFY(form.roundNote()->isVisible());
        form.shapeCombo()->setCurrentIndex(0);
        QVERIFY(!form.roundNote()->isVisible());
    }

    // In this layout the options panel is a child of the form itself and not of the challenge box.
    // Ticking the box must therefore show and hide a widget elsewhere, and announce the new size
    // hint once per toggle.
    void challengeInBar() {
        NewCanvasForm form(false, nullptr, true);
        form.show();
        // Created after show(), so signals sent while the form first appears are not counted.
        QSignalSpy spy(&form, &NewCanvasForm::sizeHintChanged);
        QWidget* options = form.challengeOptionsPanel();
        QVERIFY(options && options->parentWidget() == &form);
        QVERIFY(!options->isVisible());
        form.challengeWidget()->setChecked(true);
        QVERIFY(options->isVisible());
        QCOMPARE(spy.count(), 1);
        form.challengeWidget()->setChecked(false);
        QVERIFY(!options->isVisible());
        QCOMPARE(spy.count(), 2);
    }

    void challengeInDialogGrows() {
        NewCanvasDialog dialog;
        dialog.show();
        const int before = dialog.form()->challengeWidget()->height();
        dialog.form()->challengeWidget()->setChecked(true);
        // The layout reacts to the newly shown panel through posted events, which have to be
        // handled before the sizes are read.
        QCoreApplication::processEvents();
        QVERIFY(dialog.form()->challengeWidget()->optionsPanel()->isVisible());
        QVERIFY(dialog.form()->challengeWidget()->sizeHint().height() > before);
    }

    // With a large interface font the grown dialog is taller than the screen: it stays inside
    // the available area with its buttons, and the form scrolls instead.
    void grownDialogStaysOnScreen() {
        NewCanvasDialog dialog;
        QFont large = dialog.font();
        large.setPixelSize(22);
        dialog.setFont(large);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect available = dialog.screen()->availableGeometry();
        dialog.form()->challengeWidget()->setChecked(true);
        QCoreApplication::processEvents();
        // This is the condition for the rest of the test: if the form fitted on the screen, the
        // checks below would pass without any scrolling. The message gives both heights.
        QVERIFY2(dialog.form()->sizeHint().height() > available.height(),
                 qPrintable(QStringLiteral("form %1, screen %2")
                                .arg(dialog.form()->sizeHint().height())
                                .arg(available.height())));
        QVERIFY(available.contains(dialog.frameGeometry()));
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        for (QAbstractButton* button : buttons->buttons()) {
            // A button's own geometry is relative to its parent, so it is mapped to screen
            // coordinates before it is compared with the available area.
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(available.contains(onScreen), qPrintable(button->text()));
            QVERIFY(button->isVisible());
        }
    }

    void wheelChangesNothing() {
        NewCanvasForm form;
        form.show();
        QSpinBox* spin = form.widthSpin();
        const QPointF at(spin->width() / 2.0, spin->height() / 2.0);
        // An angle delta of 120 is one notch of an ordinary wheel, which a plain spin box answers
        // with a step.
        QWheelEvent wheel(at, spin->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event at once, so the value can be read on the next line. 3000 is
        // the width the form starts with.
        QApplication::sendEvent(spin, &wheel);
        QCOMPARE(spin->value(), 3000);
    }

    void presetsSaveAndSelect() {
        NewCanvasForm form;
        Answers a;
        answerThrough(form, a);
        form.widthSpin()->setValue(1234);
        form.heightSpin()->setValue(567);
        // The name is trimmed to "a/b", while the slash cannot be part of a file name and is
        // stored as an underscore. That is why "a_b" further down meets the same file.
        a.names << QStringLiteral("  a/b  ");
        form.onSavePreset();
        QVERIFY(a.asked.isEmpty());
        QCOMPARE(int(form.presets().size()), 13);
        // Twelve built-in presets plus this one make 13, and the custom entry at 0 puts the last
        // preset at position 13.
        QCOMPARE(form.presetCombo()->currentIndex(), 13);
        QVERIFY(form.deleteButton()->isEnabled());
        // A second name with the same stem asks before it replaces the file.
        a.names << QStringLiteral("a_b");
        a.yes = false;
        form.onSavePreset();
        QCOMPARE(a.asked,
                 QStringList{"Overwrite Preset?|A preset called \"a_b\" already exists. Overwrite it?"});
        // The refusal left the first preset in place under its own name; an overwrite would have
        // made it "a_b".
        QCOMPARE(QString::fromStdString(form.presets().back().name), QStringLiteral("a/b"));
        // A built-in's name is saved but the built-in is selected.
        a.names << QStringLiteral("Texture");
        // The answer to questions is still no, so the count rising to 14 shows that sharing a
        // built-in's name does not lead to a refused overwrite.
        form.onSavePreset();
        QCOMPARE(int(form.presets().size()), 14);
        // Both presets called "Texture" match, and the built-in comes first at position 12. It
        // cannot be deleted, hence the disabled button.
        QCOMPARE(form.presetCombo()->currentIndex(), 12);
        QVERIFY(!form.deleteButton()->isEnabled());
        // A user preset carries background, timelapse choice and restrictions.
        const DocumentPreset saved = form.presets().back();
        QVERIFY(saved.hasBackground && saved.hasLimitedMode);
    }

    void presetApplies() {
        DocumentPreset p;
        p.name = "Night";
        p.width = 800;
        p.height = 200;
        p.shape = 1;
        p.hasBackground = true;
        p.background = QColor(10, 20, 30);
        p.hasLimitedMode = true;
        p.recordTimelapse = true;
        p.limitedMode.blockPan = true;
        // Saved before the form exists, since the form has to find the file in order to list it at
        // position 13.
        QVERIFY(!saveDocumentPreset(p).empty());
        NewCanvasForm form;
        // The lock must not bend the preset's size. With 0.75 still in force a width of 800 would
        // give a height of 1067; instead the preset's 800 x 200 sets a new ratio of 4.
        form.ratioLock()->setChecked(true);
        form.presetCombo()->setCurrentIndex(13);
        QCOMPARE(form.widthSpin()->value(), 800);
        QCOMPARE(form.heightSpin()->value(), 200);
        QCOMPARE(form.aspectRatio(), 4.0);
        QCOMPARE(form.shapeIndex(), 1);
        QCOMPARE(form.backgroundColour(), QColor(10, 20, 30));
        QVERIFY(form.timelapseBox()->isChecked());
        QVERIFY(form.challengeWidget()->isChecked());
        QVERIFY(form.limitedMode().blockPan);
        // Going back to the custom entry only drops the selection; the values the preset filled in
        // stay.
        form.presetCombo()->setCurrentIndex(0);
        QVERIFY(!form.deleteButton()->isEnabled());
        QCOMPARE(form.widthSpin()->value(), 800);
    }

    void deletePreset() {
        DocumentPreset p;
        p.name = "Gone";
        const std::string path = saveDocumentPreset(p);
        NewCanvasForm form;
        Answers a;
        answerThrough(form, a);
        form.presetCombo()->setCurrentIndex(13);
        // The file vanished behind the program's back: the entry stays and the user is told.
        QVERIFY(QFile::remove(QString::fromStdString(path)));
        form.onDeletePreset();
        QCOMPARE(a.asked, QStringList({"Delete Preset?|Delete the preset \"Gone\"?",
                                       "Delete Failed|Could not remove the preset file."}));
        QCOMPARE(int(form.presets().size()), 13);
        // Puts the file back, so the same selected entry can now be deleted. The list returns to
        // the 12 built-ins and the selection to entry 0.
        saveDocumentPreset(p);
        a.asked.clear();
        form.onDeletePreset();
        QCOMPARE(int(form.presets().size()), 12);
        QCOMPARE(form.presetCombo()->currentIndex(), 0);
        QVERIFY(!QFile::exists(QString::fromStdString(path)));
    }

    void newDocumentFromForm() {
        MainWindow window;
        auto previous = MainWindow::makeBlankDocument(64, 64);
        window.addDocument(previous, QStringLiteral("Old"), true);
        ViewBookmark slot;
        slot.zoom = 3.0f;
        slot.set = true;
        // The bookmark is set on the canvas widget, not on the document. Creating another document
        // must hand it over to the one being left, which the check on viewBookmarks confirms.
        window.canvasWidget()->setViewSlot(2, slot);

        NewCanvasForm form;
        form.autoNameBox()->setChecked(false);
        form.nameEdit()->setText(QStringLiteral("  Harbour  "));
        form.widthSpin()->setValue(300);
        form.heightSpin()->setValue(200);
        form.shapeCombo()->setCurrentIndex(1);
        form.challengeWidget()->setChecked(true);
        // No palette is given, only a count of 2; the two colours come from the challenge widget.
        // The first becomes the foreground colour, the second the background colour and the fill.
        LimitedMode limits;
        limits.blockNewLayers = true;
        limits.limitColours = true;
        limits.paletteCount = 2;
        limits.fillBackground = true;
        form.challengeWidget()->setRestrictions(limits);
        NewCanvasForm::Prompts prompts;
        // Stands in for the colour picker, so clicking the button turns the background red at
        // once.
        prompts.colour = [](const QColor&) { return QColor(255, 0, 0); };
        form.setPrompts(prompts);
        form.colourButton()->click();
        window.createDocument(&form);

        QCOMPARE(previous->viewBookmarks[2], slot);
        const auto& doc = window.currentDocument();
        QVERIFY(doc && doc != previous);
        QCOMPARE(window.documents().count(), 2);
        QCOMPARE(doc->width(), 300);
        QCOMPARE(doc->height(), 200);
        QCOMPARE(doc->canvasShape, CanvasShape::Round);
        QCOMPARE(doc->backgroundColour.r, 1.0f);
        QCOMPARE(doc->backgroundColour.g, 0.0f);
        // Filling the first layer is part of creating the document and does not count as an edit.
        QVERIFY(!doc->modified);
        QCOMPARE(window.documents().titleFor(doc.get()), QStringLiteral("Harbour"));
        QVERIFY(doc->limits.blockNewLayers);
        QCOMPARE(int(doc->limits.palette.size()), 2);
        const Colour second = doc->limits.palette[1];
        // The middle of the 300 x 200 canvas, which is inside the round shape as well.
        const Colour px = doc->layers->layers[0]->pixels->pixelAt(150, 100);
        // The tolerance of 0.01 allows for rounding of about two steps of 1/255.
        QVERIFY(std::abs(px.r - second.r) < 0.01f && std::abs(px.g - second.g) < 0.01f && px.a > 0.99f);
        QCOMPARE(window.canvasWidget()->engine().foregroundColour.r, doc->limits.palette[0].r);
        QCOMPARE(window.canvasWidget()->engine().backgroundColour.b, second.b);
        QCOMPARE(window.recordNextDocument(), form.recordTimelapse());
    }

    void newFromMenu() {
        MainWindow window;
        // The prompt stands in for the dialog. Returning false cancels, and no document may
        // appear; returning true creates one from whatever the prompt left in the form.
        window.setNewCanvasPrompt([](NewCanvasForm&) { return false; });
        window.onNewDocument();
        QCOMPARE(window.documents().count(), 0);
        window.setNewCanvasPrompt([](NewCanvasForm& form) {
            form.presetCombo()->setCurrentIndex(9); // 1080p
            return true;
        });
        window.onNewDocument();
        QCOMPARE(window.documents().count(), 1);
        QCOMPARE(window.currentDocument()->width(), 1920);
        QCOMPARE(window.currentDocument()->height(), 1080);
    }

    void untouchedAutoNameTakesCreationMinute() {
        QDateTime now(QDate(2026, 3, 4), QTime(10, 0));
        // The clock refers to the local variable, so moving it on changes the time the form sees.
        setAutoNameClock([&now] { return now; });
        NewCanvasForm form;
        form.autoNameBox()->setChecked(true);
        QCOMPARE(form.nameEdit()->text(), QStringLiteral("Sketch_2026-03-04-10-00"));
        now = now.addSecs(7 * 60);
        // Seven minutes later the field still holds the stamp written at 10:00, so the name is
        // made anew for the moment it is asked for.
        QCOMPARE(form.documentName(), QStringLiteral("Sketch_2026-03-04-10-07"));
        // A name the user typed is kept as it is.
        form.nameEdit()->setText(QStringLiteral("Sketch_2026-03-04-10-00 copy"));
        QCOMPARE(form.documentName(), QStringLiteral("Sketch_2026-03-04-10-00 copy"));
        // The clock is set by a free function and not on the form, and its lambda refers to a
        // local of this test, so it is taken out at the end.
        setAutoNameClock({});
    }
};

QTEST_MAIN(TestNewCanvas)
#include "test_new_canvas.moc"
