// The ramp editor over a temporary preset folder: its controls following the selected anchor,
// the preset row's states, applying, saving, updating and deleting presets with their
// questions answered from the event loop, and the dialog around it.
#include "document/tiles/gradient_stops.h"
#include "io/gradient_presets.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_dialog.h"
#include "ui/gradient/gradient_ramp_editor.h"
#include "ui/gradient/gradient_slider.h"
#include "ui/gradient/gradient_thumbnail.h"
#include "ui/widgets/eliding_label.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;
using vesk::test::sendMouse;

namespace {

using Stops = std::vector<GradientStop>;

// Black to white, which is also what a new editor starts with. The preset files are written with
// these stops, so a file tagged "old" has not been overwritten.
const Stops kOldStops = twoStopGradient(Colour{0, 0, 0, 1}, Colour{1, 1, 1, 1});
// Differs from kOldStops in its colours and in one midpoint, so a save that lost the midpoint
// would show up as "other".
const Stops kNewStops{GradientStop{0, Colour{1, 0, 0, 1}, 0.3f}, GradientStop{1, Colour{0, 0, 1, 1}, 0.5f}};
// Presets are listed with the built-ins first, so this count is also the index of the first user
// preset.
const int kBuiltIns = int(builtInGradients().size());

// The sizes are compared first so that the index stays valid in both lists. The floats are
// compared exactly, so a preset read back from its file has to return the same values it was saved
// with.
bool sameStops(const Stops& a, const Stops& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].position != b[i].position || !(a[i].colour == b[i].colour) || a[i].midpoint != b[i].midpoint)
            return false;
    return true;
}

// Asked for at each call and not kept in a constant, because initTestCase first has to point HOME
// at the temporary folder.
QString presetDir() {
    return gradientPresetsDir();
}

// "file.json=Name" writes a preset of that name and kOldStops into that file.
void writeFiles(const QStringList& files) {
    // The file name is given apart from the preset name, which lets a test store "Sunset" in
    // old.json. Neither part may contain an equals sign.
    for (const QString& entry : files) {
        const QStringList parts = entry.split(QLatin1Char('='));
        const GradientPreset preset{parts[1].toStdString(), kOldStops, false, QString()};
        // An empty result means that nothing was written. A failed QVERIFY leaves only this
        // helper; the test is marked as failed but runs on.
        QVERIFY(!saveGradientPresetTo(preset, presetDir() + QLatin1Char('/') + parts[0]).empty());
    }
}

// The folder as "file.json=Name:old|new|other" lines, in file-name order.
QStringList folderContents(const Stops& newStops = kNewStops) {
    // Reads the files back from disk and not from the editor's list, so it shows what was really
    // saved. The order puts capitals first: Sunset.json comes before old.json, and Mine.json
    // before mine.json.
    QStringList out;
    for (const GradientPreset& p : loadGradientPresets()) {
        // Old is tried before new, so a ramp equal to both would be tagged "old". Update tests
        // pass their flipped ramp as newStops.
        const QString tag = sameStops(p.stops, kOldStops)  ? QStringLiteral("old")
                            : sameStops(p.stops, newStops) ? QStringLiteral("new")
                                                           : QStringLiteral("other");
        out << QStringLiteral("%1=%2:%3")
                   .arg(QFileInfo(p.path).fileName(), QString::fromStdString(p.name), tag);
    }
    return out;
}

// Answers the modal dialogs that appear while it runs, from the event loop: the name dialog
// gets the given text (a null text cancels it), every message box is noted and answered with
// the given button when it has one, else with its OK button.
class DialogScript : public QObject {
public:
    // Null by default, so a script without a name cancels the name dialog. An empty but non-null
    // text would be entered and accepted.
    QString nameToEnter;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Holds the texts of message boxes alone, while titles gets an entry for each dialog answered,
    // the name dialog included.
    QStringList messages;
    QStringList titles;
    QString initialName;
    QString nameLabel;

    DialogScript() {
        // A modal dialog keeps the call that opened it from returning, so nothing after that call
        // could answer it. The timer still fires inside the dialog's own event loop.
        timer_.setInterval(2);
        connect(&timer_, &QTimer::timeout, this, &DialogScript::poll);
        timer_.start();
    }

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        // A dialog can still be the active one at the next tick. The property marks it as handled,
        // so that it is noted and answered once.
        if (!w || !w->isVisible() || w->property("vesk_test_answered").toBool())
            return;
        w->setProperty("vesk_test_answered", true);
        titles << w->windowTitle();
        if (auto* input = qobject_cast<QInputDialog*>(w)) {
            initialName = input->textValue();
            nameLabel = input->labelText();
            // Rejecting and accepting take the same path as the dialog's Cancel and OK, and both
            // end its event loop.
            if (nameToEnter.isNull()) {
                input->reject();
            } else {
                input->setTextValue(nameToEnter);
                input->accept();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(w)) {
            messages << box->text();
            // Null when the box has no such button, as for a plain message with OK alone; then OK
            // is clicked instead.
            QAbstractButton* button = box->button(answer);
            (button ? button : box->button(QMessageBox::Ok))->click();
        } else {
            // Any other modal window is closed, so an unexpected one makes the test fail in its
            // checks and not wait for a user.
            w->close();
        }
    }

    QTimer timer_;
};

QPushButton* button(QWidget* editor, const char* objectName) {
    return editor->findChild<QPushButton*>(QLatin1String(objectName));
}

// Buttons with an object name are passed over, so "Delete" finds the anchor's button even if a
// named button of the preset row has the same text. Null when there is none.
QPushButton* buttonWithText(QWidget* editor, const QString& text) {
    for (QPushButton* b : editor->findChildren<QPushButton*>())
        if (b->text() == text && b->objectName().isEmpty())
            return b;
    return nullptr;
}

template <typename T> T* child(QWidget* editor, const char* objectName) {
    return editor->findChild<T*>(QLatin1String(objectName));
}

// The value label: the third column of the slider's grid row.
QString valueLabel(QWidget* editor, const char* sliderName) {
    // The slider's grid is not known beforehand, so each grid in the editor is asked for it;
    // indexOf gives -1 in those that don't hold it.
    QWidget* slider = editor->findChild<QWidget*>(QLatin1String(sliderName));
    for (QGridLayout* grid : editor->findChildren<QGridLayout*>()) {
        const int index = grid->indexOf(slider);
        if (index < 0)
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        return qobject_cast<QLabel*>(grid->itemAtPosition(row, 2)->widget())->text();
    }
    // A text no label has, so a slider outside every grid fails the comparison with a readable
    // message.
    return QStringLiteral("(no label)");
}

// findChildren gives no order on screen, so the buttons are sorted by row and then by column. The
// position in this list is then the preset's index, which works only once the editor has been laid
// out.
std::vector<QToolButton*> swatches(QWidget* editor) {
    std::vector<QToolButton*> out;
    for (QToolButton* b : child<QWidget>(editor, "gradPresetHost")->findChildren<QToolButton*>())
        out.push_back(b);
    std::sort(out.begin(), out.end(), [](QToolButton* a, QToolButton* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    return out;
}

// Gives the index of the one checked swatch, -1 for none and -2 for several, so a selection that
// was not cleared cannot pass for a valid one.
int checkedSwatch(QWidget* editor) {
    int found = -1;
    const std::vector<QToolButton*> list = swatches(editor);
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)]->isChecked()) {
            if (found >= 0)
                return -2; // more than one
            found = i;
        }
    return found;
}

// Position 0 lies 8 pixels from the left edge and position 1 at the width less 9, which leaves
// width - 17 between them. In a widget 417 wide, an anchor at 0.5 is clicked at 8 + 200 = 208. The
// height 44 hits the handles below the ramp.
void clickAnchor(GradientAnchorsWidget* anchors, int index) {
    const int u = anchors->width() - 17;
    const QPoint at(8 + int(std::lround(u * double(anchors->stops()[size_t(index)].position))), 44);
    sendMouse(anchors, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    // Released at the point of the press, so the anchor is selected without being moved. The last
    // argument is the buttons still down, none after a release.
    sendMouse(anchors, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(anchors->selectedAnchor(), index);
}

// Shown at a fixed size so that the layouts run: swatches() sorts by position and clickAnchor()
// needs the real width of the strip.
std::unique_ptr<GradientRampEditor> shownEditor() {
    auto editor = std::make_unique<GradientRampEditor>();
    editor->resize(520, 640);
    editor->show();
    return editor;
}

} // namespace

// Most tests write preset files if they need them, build a shown editor, put stops into its
// anchors widget and work its controls as a user would. They then compare the stops, the
// rampChanged count, the preset row and the files on disk. A DialogScript has to be alive before
// any click that opens a modal dialog. The preset folder is emptied before each row, so user
// presets are counted from kBuiltIns.
class TestGradientRampEditor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void layout();
    void controlsFollowTheSelectedAnchor_data();
    void controlsFollowTheSelectedAnchor();
    void greyAnchorKeepsTheHue();
    void slidersEditTheSelectedAnchor_data();
    void slidersEditTheSelectedAnchor();
    void wheelLeavesSlidersAlone();
    void presetRow_data();
    void presetRow();
    void applyingIsNotAnEdit();
    void savePreset_data();
    void savePreset();
    void saveAs_data();
    void saveAs();
    void updateWritesOverItsOwnFile_data();
    void updateWritesOverItsOwnFile();
    void deletePreset_data();
    void deletePreset();
    void thumbnail();
    void dialog();

private:
    // Made once in initTestCase and kept for the whole run, unlike the preset folder, which each
    // row starts anew.
    std::unique_ptr<test::ScopedSettingsStore> settings_;
    QTemporaryDir home_;
};

void TestGradientRampEditor::initTestCase() {
    // The preset folder lies under the home folder in test mode: a temporary one.
    QVERIFY(home_.isValid());
    // Has to come before the preset folder is first asked for, as its path is built from the home
    // folder.
    qputenv("HOME", home_.path().toLocal8Bit());
    settings_ = std::make_unique<test::ScopedSettingsStore>();
    // Guards init(), which deletes this folder with all it holds: if the path did not follow HOME,
    // the user's real presets would be removed.
    QVERIFY(presetDir().startsWith(home_.path()));
}

void TestGradientRampEditor::init() {
    // Runs before each data row too, so presets saved by one row cannot shift the indices of the
    // next.
    QDir(presetDir()).removeRecursively();
    QDir().mkpath(presetDir());
}

void TestGradientRampEditor::layout() {
    auto editor = shownEditor();
    // Both sliders count in thousandths, so 375 is 37.5 percent. Mid stops at 5 and 95 percent,
    // which keeps the midpoint off the anchors on either side.
    const struct {
        const char* name;
        int minimum, maximum;
    } sliders[] = {{"gradPos", 0, 1000}, {"gradMid", 50, 950}};
    for (const auto& s : sliders) {
        auto* slider = child<QSlider>(editor.get(), s.name);
        QVERIFY2(slider, s.name);
        QCOMPARE(slider->minimum(), s.minimum);
        QCOMPARE(slider->maximum(), s.maximum);
        QCOMPARE(slider->focusPolicy(), Qt::NoFocus);
    }
    const struct {
        const char* name;
        int maximum;
    } colourSliders[] = {{"gradH", 359}, {"gradS", 100}, {"gradL", 100}, {"gradA", 100}};
    // Hue ends at 359 because 360 would be the same hue as 0; the others are percentages.
    for (const auto& s : colourSliders) {
        auto* slider = child<GradientSlider>(editor.get(), s.name);
        QVERIFY2(slider, s.name);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), s.maximum);
        // The alpha slider alone has a checkerboard, since its ramp is the one that shows
        // transparency.
        QCOMPARE(slider->checkerboard(), std::string(s.name) == "gradA");
    }
    QVERIFY(child<ElidingLabel>(editor.get(), "gradPresetName"));
    for (const char* name : {"gradUpdate", "gradSaveAs", "gradDeletePreset"})
        QVERIFY2(button(editor.get(), name), name);
    for (const QString& text :
         {QStringLiteral("Colour..."), QStringLiteral("Delete"), QStringLiteral("Flip")}) {
        QPushButton* b = buttonWithText(editor.get(), text);
        QVERIFY2(b, qPrintable(text));
        QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }
    // init() has left the folder empty, so there are the built-in swatches and no others.
    QCOMPARE(int(swatches(editor.get()).size()), kBuiltIns);
    QCOMPARE(swatches(editor.get())[0]->size(), QSize(58, 26));
    QCOMPARE(swatches(editor.get())[4]->toolTip(), QStringLiteral("Rainbow (built-in)"));
    // Starts as black to white, from no preset.
    QVERIFY(sameStops(editor->anchors()->stops(), kOldStops));
    // -1 stands for no preset, even though the starting ramp is the same as plain black to white.
    QCOMPARE(editor->currentPreset(), -1);
    QCOMPARE(child<ElidingLabel>(editor.get(), "gradPresetName")->fullText(), QStringLiteral("(custom)"));
}

void TestGradientRampEditor::controlsFollowTheSelectedAnchor_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("inner");
    QTest::addColumn<bool>("midEnabled");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("posLabel");
    QTest::addColumn<int>("mid");
    QTest::addColumn<QString>("midLabel");
    // The end anchors can be neither moved nor deleted, so Pos and Delete are off for them. The
    // first still has a gap after it, which its midpoint 0.25 bends: 250 on the slider.
    QTest::newRow("first") << 0 << false << true << 0 << "0.0%" << 250 << "25%";
    QTest::newRow("inner") << 1 << true << true << 375 << "37.5%" << 700 << "70%";
    // The last anchor has no gap after it: Mid is off at 50 % whatever its stored midpoint.
    QTest::newRow("last") << 2 << false << false << 1000 << "100.0%" << 500 << "50%";
}

void TestGradientRampEditor::controlsFollowTheSelectedAnchor() {
    QFETCH(int, selected);
    QFETCH(bool, inner);
    QFETCH(bool, midEnabled);
    QFETCH(int, pos);
    QFETCH(QString, posLabel);
    QFETCH(int, mid);
    QFETCH(QString, midLabel);
    auto editor = shownEditor();
    // Made before the stops are set, so the zero at the end covers setting them, loading the
    // controls and selecting an anchor.
    QSignalSpy ramp(editor.get(), &GradientRampEditor::rampChanged);
    editor->anchors()->setAnchors({GradientStop{0, Colour{0, 0, 0, 1}, 0.25f},
                                   GradientStop{0.375f, Colour{0.25f, 0.75f, 0.5f, 0.3f}, 0.7f},
                                   GradientStop{1, Colour{1, 1, 1, 1}, 0.3f}});
    editor->syncControls();
    clickAnchor(editor->anchors(), selected);
    auto* posSlider = child<QSlider>(editor.get(), "gradPos");
    auto* midSlider = child<QSlider>(editor.get(), "gradMid");
    QCOMPARE(posSlider->isEnabled(), inner);
    QCOMPARE(buttonWithText(editor.get(), QStringLiteral("Delete"))->isEnabled(), inner);
    QCOMPARE(midSlider->isEnabled(), midEnabled);
    QCOMPARE(posSlider->value(), pos);
    QCOMPARE(valueLabel(editor.get(), "gradPos"), posLabel);
    QCOMPARE(midSlider->value(), mid);
    QCOMPARE(valueLabel(editor.get(), "gradMid"), midLabel);
    // The largest channel is green at 0.75 and the smallest red at 0.25. Lightness is their mean,
    // 0.5; saturation is 0.5 / 1 = 0.5; hue is 60 * (2 + (0.5 - 0.25) / 0.5) = 150.
    if (selected == 1) {
        // (0.25, 0.75, 0.5) is HSL (150, 0.5, 0.5); alpha 0.3.
        QCOMPARE(child<GradientSlider>(editor.get(), "gradH")->value(), 150);
        QCOMPARE(child<GradientSlider>(editor.get(), "gradS")->value(), 50);
        QCOMPARE(child<GradientSlider>(editor.get(), "gradL")->value(), 50);
        QCOMPARE(child<GradientSlider>(editor.get(), "gradA")->value(), 30);
        QCOMPARE(valueLabel(editor.get(), "gradH"), QStringLiteral("150"));
        QCOMPARE(valueLabel(editor.get(), "gradA"), QStringLiteral("30%"));
    }
    // Loading the controls is no edit.
    QCOMPARE(ramp.size(), 0);
    QVERIFY(!editor->isEdited());
}

// A grey has no hue of its own, so reading the hue back from the anchor's colour would throw the
// slider to 0. The test takes red down to grey, turns the hue, and checks that the editor
// remembers it.
void TestGradientRampEditor::greyAnchorKeepsTheHue() {
    auto editor = shownEditor();
    editor->anchors()->setAnchors(twoStopGradient(Colour{1, 0, 0, 1}, Colour{1, 1, 1, 1}));
    editor->syncControls();
    auto* h = child<GradientSlider>(editor.get(), "gradH");
    auto* s = child<GradientSlider>(editor.get(), "gradS");
    QCOMPARE(h->value(), 0);
    QCOMPARE(s->value(), 100);

    // The slider's travel starts one pixel in from its left edge, so x = 1 is the value 0. Red at
    // lightness 0.5 without saturation is the grey (0.5, 0.5, 0.5).
    sendMouse(s, QEvent::MouseButtonPress, {1, 9}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(s->value(), 0);
    const Colour grey = editor->anchors()->stops()[0].colour;
    QCOMPARE(grey, (Colour{0.5f, 0.5f, 0.5f, 1}));
    // The right end of the saturation ramp shows the current hue at full strength. It is the place
    // where the remembered hue can be seen while the anchor is grey: red now, green after the hue
    // moves to 120.
    const QColor saturatedEndBefore = s->ramp().pixelColor(s->ramp().width() - 1, 0);
    QCOMPARE(saturatedEndBefore, QColor(255, 0, 0));

    // A third of the way: hue 120. The anchor stays the same grey, the hue stays where it was put.
    const int x = 1 + int(std::lround((h->width() - 3) * 120.0 / 359.0));
    // The travel is the width less 3 pixels for 359 steps. In a slider 362 wide, hue 120 lies at 1
    // + 359 * 120 / 359 = 121.
    sendMouse(h, QEvent::MouseButtonPress, {double(x), 9}, Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(h->value(), 120);
    // With saturation 0 every hue gives the same colour, so the anchor must not change by a single
    // bit.
    QCOMPARE(editor->anchors()->stops()[0].colour, grey);
    QCOMPARE(valueLabel(editor.get(), "gradH"), QStringLiteral("120"));
    QCOMPARE(s->value(), 0);
    QCOMPARE(s->ramp().pixelColor(s->ramp().width() - 1, 0), QColor(0, 255, 0));
    // Another anchor and back: a grey keeps the remembered hue.
    clickAnchor(editor->anchors(), 1);
    clickAnchor(editor->anchors(), 0);
    QCOMPARE(h->value(), 120);
}

void TestGradientRampEditor::slidersEditTheSelectedAnchor_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("positions");
    QTest::addColumn<QString>("midpoints");
    QTest::addColumn<int>("selectedAfter");
    // Anchor 1 goes from 0.3 to 900 / 1000 = 0.9 and passes the one at 0.6. The list stays sorted,
    // so it becomes index 2; its midpoint 0.4 travels with it and it stays selected.
    QTest::newRow("Pos moves an inner anchor past its neighbour") << 1 << "gradPos" << 900 << "0 0.6 0.9 1"
                                                                  << "0.5 0.5 0.4 0.5" << 2;
    QTest::newRow("Pos leaves the first anchor") << 0 << "gradPos" << 500 << "0 0.3 0.6 1"
                                                 << "0.5 0.4 0.5 0.5" << 0;
    QTest::newRow("Pos leaves the last anchor") << 3 << "gradPos" << 500 << "0 0.3 0.6 1"
                                                << "0.5 0.4 0.5 0.5" << 3;
    // 200 thousandths are stored as 0.2 in the selected anchor itself, since a midpoint belongs to
    // the anchor at the start of its gap.
    QTest::newRow("Mid bends the gap after the anchor") << 1 << "gradMid" << 200 << "0 0.3 0.6 1"
                                                        << "0.5 0.2 0.5 0.5" << 1;
    QTest::newRow("Mid leaves the last anchor") << 3 << "gradMid" << 200 << "0 0.3 0.6 1"
                                                << "0.5 0.4 0.5 0.5" << 3;
}

void TestGradientRampEditor::slidersEditTheSelectedAnchor() {
    QFETCH(int, selected);
    QFETCH(QString, slider);
    QFETCH(int, value);
    QFETCH(QString, positions);
    QFETCH(QString, midpoints);
    QFETCH(int, selectedAfter);
    auto editor = shownEditor();
    editor->anchors()->setAnchors(
        {GradientStop{0, Colour{0, 0, 0, 1}, 0.5f}, GradientStop{0.3f, Colour{1, 0, 0, 1}, 0.4f},
         GradientStop{0.6f, Colour{0, 0, 1, 1}, 0.5f}, GradientStop{1, Colour{1, 1, 1, 1}, 0.5f}});
    editor->syncControls();
    clickAnchor(editor->anchors(), selected);
    // Created after the stops are set and the anchor is selected, so that it counts the slider's
    // change alone.
    QSignalSpy ramp(editor.get(), &GradientRampEditor::rampChanged);
    // A drag of the slider, as the user makes it (programmatic moves of a disabled slider
    // reach the handler too, which must still leave the ends alone).
    child<QSlider>(editor.get(), slider.toLatin1().constData())->setValue(value);
    QStringList p, m;
    for (const GradientStop& s : editor->anchors()->stops()) {
        // QString::number writes six significant digits, so the float nearest to 0.3 prints as
        // "0.3" and the rows can be written as plain text.
        p << QString::number(s.position);
        m << QString::number(s.midpoint);
    }
    QCOMPARE(p.join(QLatin1Char(' ')), positions);
    QCOMPARE(m.join(QLatin1Char(' ')), midpoints);
    QCOMPARE(editor->anchors()->selectedAnchor(), selectedAfter);
    const bool changed =
        positions != QStringLiteral("0 0.3 0.6 1") || midpoints != QStringLiteral("0.5 0.4 0.5 0.5");
    // One signal for a real change and none when an end anchor refuses it, so listeners are not
    // told of a ramp that is still the same.
    QCOMPARE(ramp.size(), changed ? 1 : 0);
    if (slider == QStringLiteral("gradPos") && changed)
        QCOMPARE(valueLabel(editor.get(), "gradPos"), QStringLiteral("90.0%"));
}

void TestGradientRampEditor::wheelLeavesSlidersAlone() {
    auto editor = shownEditor();
    editor->anchors()->setAnchors({GradientStop{0, Colour{0, 0, 0, 1}, 0.5f},
                                   GradientStop{0.5f, Colour{1, 0, 0, 1}, 0.5f},
                                   GradientStop{1, Colour{1, 1, 1, 1}, 0.5f}});
    // An inner anchor is selected because Pos and Mid are both enabled for it; a disabled slider
    // would ignore the wheel anyway and the test would show nothing.
    clickAnchor(editor->anchors(), 1);
    for (const char* name : {"gradPos", "gradMid"}) {
        auto* slider = child<QSlider>(editor.get(), name);
        const int before = slider->value();
        // An angle delta of -120 is one notch of an ordinary wheel, which would move a plain
        // QSlider.
        QWheelEvent wheel(QPointF(20, 5), slider->mapToGlobal(QPointF(20, 5)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &wheel);
        QCOMPARE(slider->value(), before);
    }
}

void TestGradientRampEditor::presetRow_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("remove");
    // Update needs a user preset that has been edited; deleting needs just a user preset. The
    // edited mark shows only when there is a preset to be an edit of, so an edited ramp without
    // one is still "(custom)".
    QTest::newRow("none") << -1 << false << "(custom)"
                          << "" << false << false;
    QTest::newRow("none, edited") << -1 << true << "(custom)"
                                  << "" << false << false;
    QTest::newRow("built-in, edited") << 4 << true << "Rainbow"
                                      << " (edited)" << false << false;
    QTest::newRow("user preset") << kBuiltIns << false << "Mine"
                                 << "" << false << true;
    QTest::newRow("user preset, edited") << kBuiltIns << true << "Mine"
                                         << " (edited)" << true << true;
    // One user preset is written, so kBuiltIns is the last valid index. The next one has to be
    // treated like -1 and not be read from the list.
    QTest::newRow("past the list") << kBuiltIns + 1 << true << "(custom)"
                                   << "" << false << false;
}

void TestGradientRampEditor::presetRow() {
    QFETCH(int, index);
    QFETCH(bool, edited);
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    QFETCH(bool, update);
    QFETCH(bool, remove);
    // Written before the editor is built, so that the preset is in its list from the start.
    writeFiles({QStringLiteral("Mine.json=Mine")});
    auto editor = shownEditor();
    editor->setCurrentPreset(index, edited);
    auto* label = child<ElidingLabel>(editor.get(), "gradPresetName");
    QCOMPARE(label->fullText(), name);
    QCOMPARE(label->suffix(), suffix);
    QCOMPARE(label->toolTip(), name + suffix);
    QCOMPARE(button(editor.get(), "gradUpdate")->isEnabled(), update);
    QCOMPARE(button(editor.get(), "gradDeletePreset")->isEnabled(), remove);
    // Indices up to kBuiltIns exist here and check their own swatch, with -1 giving none; the
    // index past the list must not leave a swatch checked.
    QCOMPARE(checkedSwatch(editor.get()), index <= kBuiltIns ? index : -1);
}

void TestGradientRampEditor::applyingIsNotAnEdit() {
    writeFiles({QStringLiteral("Mine.json=Mine")});
    auto editor = shownEditor();
    QSignalSpy ramp(editor.get(), &GradientRampEditor::rampChanged);
    auto* label = child<ElidingLabel>(editor.get(), "gradPresetName");
    // Applying a preset changes the ramp, so rampChanged is raised once, but the edited flag must
    // stay off because the ramp still equals the preset.
    swatches(editor.get())[4]->click();
    QCOMPARE(ramp.size(), 1);
    QVERIFY(sameStops(editor->anchors()->stops(), builtInGradients()[4].stops));
    QCOMPARE(editor->currentPreset(), 4);
    QVERIFY(!editor->isEdited());
    QCOMPARE(label->fullText() + label->suffix(), QStringLiteral("Rainbow"));
    QCOMPARE(checkedSwatch(editor.get()), 4);

    buttonWithText(editor.get(), QStringLiteral("Flip"))->click();
    QCOMPARE(ramp.size(), 2);
    QVERIFY(editor->isEdited());
    QCOMPARE(label->fullText() + label->suffix(), QStringLiteral("Rainbow (edited)"));
    QVERIFY(!button(editor.get(), "gradUpdate")->isEnabled()); // a built-in
    // Two flips bring back the original stops, yet the preset stays marked: the flag records that
    // an edit was made and is not a comparison with the preset.
    buttonWithText(editor.get(), QStringLiteral("Flip"))->click();
    QCOMPARE(label->fullText() + label->suffix(), QStringLiteral("Rainbow (edited)"));
    QCOMPARE(checkedSwatch(editor.get()), 4);

    // A user preset: the same, with Update offered once it is edited.
    swatches(editor.get())[size_t(kBuiltIns)]->click();
    // Applying another preset clears the edited flag left by the flips.
    QVERIFY(!editor->isEdited());
    QVERIFY(!button(editor.get(), "gradUpdate")->isEnabled());
    QVERIFY(button(editor.get(), "gradDeletePreset")->isEnabled());
    clickAnchor(editor->anchors(), 1);
    QVERIFY(!editor->isEdited()); // selecting is no edit
    buttonWithText(editor.get(), QStringLiteral("Flip"))->click();
    QVERIFY(button(editor.get(), "gradUpdate")->isEnabled());
}

void TestGradientRampEditor::savePreset_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("blockFile");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("messages");
    // savePreset itself accepts a built-in's name. The refusal belongs to the Save As button, as
    // the "rAINBOW" row of saveAs shows.
    QTest::newRow("a built-in's name makes a user preset") << "Rainbow" << false << true << QStringList();
    QTest::newRow("file cannot be written")
        << "Fail" << true << false << QStringList{QStringLiteral("Couldn't write the preset file.")};
}

void TestGradientRampEditor::savePreset() {
    QFETCH(QString, name);
    QFETCH(bool, blockFile);
    QFETCH(bool, saved);
    QFETCH(QStringList, messages);
    // A folder at the file's path makes the write fail for any user, while read-only permissions
    // would not stop root.
    if (blockFile) // a folder where the file would go
        QVERIFY(QDir().mkpath(gradientPresetPath(name.toStdString())));
    auto editor = shownEditor();
    editor->anchors()->setAnchors(kNewStops);
    // Alive before the call, because a failed save opens a message box that would otherwise wait
    // for an answer.
    DialogScript script;
    QCOMPARE(editor->savePreset(name), saved);
    QCOMPARE(script.messages, messages);
    for (const QString& title : script.titles)
        QCOMPARE(title, QStringLiteral("Save Gradient"));
    QCOMPARE(int(swatches(editor.get()).size()), kBuiltIns + (saved ? 1 : 0));
    if (saved) {
        // The folder was empty, so the saved preset is the first user preset and becomes the
        // current one.
        QCOMPARE(editor->currentPreset(), kBuiltIns);
        QCOMPARE(QString::fromStdString(editor->presets()[size_t(kBuiltIns)].name), name);
        QVERIFY(!editor->isEdited());
        QCOMPARE(folderContents(),
                 QStringList{name + QStringLiteral(".json=") + name + QStringLiteral(":new")});
    } else {
        // After a failed write the ramp still belongs to no preset, and no swatch has been added.
        QCOMPARE(editor->currentPreset(), -1);
    }
}

void TestGradientRampEditor::saveAs_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("entered"); // null: the name dialog is cancelled
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("current");
    const int yes = QMessageBox::Yes, no = QMessageBox::No;
    QTest::newRow("new name") << QStringList() << "Dusk" << yes << QStringList()
                              << QStringList{"Dusk.json=Dusk:new"} << "Dusk";
    // Spaces and tabs are cut from both ends before the name is used, for the preset and for its
    // file.
    QTest::newRow("trimmed") << QStringList() << "  Dusk \t" << yes << QStringList()
                             << QStringList{"Dusk.json=Dusk:new"} << "Dusk";
    // Built-in names are compared without regard to case, and the name is refused outright: the
    // box has no Yes, so the script falls back to OK.
    QTest::newRow("built-in's name in other case")
        << QStringList() << "rAINBOW" << yes
        << QStringList{"\"rAINBOW\" is a built-in preset. Pick another name."} << QStringList() << "(custom)";
    // A name that is empty after trimming counts as a cancel, with no message.
    QTest::newRow("blank") << QStringList() << "   " << yes << QStringList() << QStringList() << "(custom)";
    QTest::newRow("cancelled") << QStringList{"Mine.json=Mine"} << QString() << yes << QStringList()
                               << QStringList{"Mine.json=Mine:old"} << "(custom)";
    QTest::newRow("user preset's name, kept") << QStringList{"Mine.json=Mine"} << "Mine" << no
                                              << QStringList{"Replace the existing preset \"Mine\"?"}
                                              << QStringList{"Mine.json=Mine:old"} << "(custom)";
    QTest::newRow("user preset's name, replaced") << QStringList{"Mine.json=Mine"} << "Mine" << yes
                                                  << QStringList{"Replace the existing preset \"Mine\"?"}
                                                  << QStringList{"Mine.json=Mine:new"} << "Mine";
    // The existing preset is found by the name inside the file and written back to that file. A
    // new Sunset.json next to old.json would leave two presets of one name.
    QTest::newRow("user preset's name in a file of another name")
        << QStringList{"old.json=Sunset"} << "Sunset" << yes
        << QStringList{"Replace the existing preset \"Sunset\"?"} << QStringList{"old.json=Sunset:new"}
        << "Sunset";
    // User presets, unlike the built-ins, are told apart by case. The row expects two files whose
    // names differ only in case, so it needs a case-sensitive file system.
    QTest::newRow("user preset's name in other case is another preset")
        << QStringList{"Mine.json=Mine"} << "mine" << yes << QStringList()
        << QStringList{"Mine.json=Mine:old", "mine.json=mine:new"} << "mine";
    // A slash becomes an underscore in the file name, so "Sun/set" lands on Sun_set.json although
    // no preset has that name. The question must name the preset that would be lost, not the one
    // entered.
    QTest::newRow("a file shared with another name, kept")
        << QStringList{"Sun_set.json=Sun_set"} << "Sun/set" << no
        << QStringList{"Replace the existing preset \"Sun_set\"?"} << QStringList{"Sun_set.json=Sun_set:old"}
        << "(custom)";
    // The file keeps its name while the preset inside takes the new one, slash included.
    QTest::newRow("a file shared with another name, replaced")
        << QStringList{"Sun_set.json=Sun_set"} << "Sun/set" << yes
        << QStringList{"Replace the existing preset \"Sun_set\"?"} << QStringList{"Sun_set.json=Sun/set:new"}
        << "Sun/set";
}

void TestGradientRampEditor::saveAs() {
    QFETCH(QStringList, files);
    QFETCH(QString, entered);
    QFETCH(int, answer);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, after);
    QFETCH(QString, current);
    writeFiles(files);
    auto editor = shownEditor();
    editor->anchors()->setAnchors(kNewStops);
    editor->syncControls();

    DialogScript script;
    script.nameToEnter = entered;
    script.answer = QMessageBox::StandardButton(answer);
    // Returns only when the name dialog and any question after it have been answered, so
    // everything below sees the finished result.
    button(editor.get(), "gradSaveAs")->click();

    QCOMPARE(script.initialName, QString()); // no current preset
    QCOMPARE(script.nameLabel, QStringLiteral("Preset name:"));
    QCOMPARE(script.messages, messages);
    for (const QString& title : script.titles)
        QCOMPARE(title, QStringLiteral("Save Gradient"));
    QCOMPARE(folderContents(), after);
    auto* label = child<ElidingLabel>(editor.get(), "gradPresetName");
    QCOMPARE(label->fullText() + label->suffix(), current);
    // One swatch for each file now in the folder: the list is in step with the disk after a save,
    // a replacement or a cancel.
    QCOMPARE(int(swatches(editor.get()).size()), kBuiltIns + int(after.size()));
    if (current != QStringLiteral("(custom)")) {
        QVERIFY(editor->currentPreset() >= kBuiltIns);
        QCOMPARE(checkedSwatch(editor.get()), editor->currentPreset());
    }
    // Saving, refusing and cancelling all leave the ramp in the editor as it was.
    QVERIFY(sameStops(editor->anchors()->stops(), kNewStops));
}

void TestGradientRampEditor::updateWritesOverItsOwnFile_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("swatch");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("a file not named after the preset")
        << QStringList{"old.json=Sunset"} << kBuiltIns << QStringList{"old.json=Sunset:new"};
    // Two files hold a "Sunset": the one updated stays the current one.
    QTest::newRow("the second of two of one name")
        << QStringList{"Sunset.json=Sunset", "old.json=Sunset"} << kBuiltIns + 1
        << QStringList{"Sunset.json=Sunset:old", "old.json=Sunset:new"};
}

void TestGradientRampEditor::updateWritesOverItsOwnFile() {
    QFETCH(QStringList, files);
    QFETCH(int, swatch);
    QFETCH(QStringList, after);
    writeFiles(files);
    auto editor = shownEditor();
    // Applying the preset first ties the editor to that file; with no current preset, Update would
    // stay off.
    swatches(editor.get())[size_t(swatch)]->click();
    QVERIFY(!button(editor.get(), "gradUpdate")->isEnabled());
    buttonWithText(editor.get(), QStringLiteral("Flip"))->click();
    // Kept so that folderContents can tag the flipped ramp as "new"; kNewStops plays no part in
    // this test.
    const Stops edited = editor->anchors()->stops();
    QVERIFY(button(editor.get(), "gradUpdate")->isEnabled());

    DialogScript script;
    button(editor.get(), "gradUpdate")->click();
    // Update asks no question, because the user has chosen this very preset and not typed a name
    // that may collide.
    QCOMPARE(script.messages, QStringList());
    QCOMPARE(folderContents(edited), after);
    // Reloading the list after the write must find the same preset again, even where another has
    // the same name.
    QCOMPARE(editor->currentPreset(), swatch);
    QVERIFY(!editor->isEdited());
    QCOMPARE(checkedSwatch(editor.get()), swatch);
    QVERIFY(!button(editor.get(), "gradUpdate")->isEnabled());

    // Save As offers the current preset's name.
    script.nameToEnter = QString();
    // The null name cancels the dialog, so the script just notes what was offered and no file is
    // written.
    button(editor.get(), "gradSaveAs")->click();
    QCOMPARE(script.initialName, QStringLiteral("Sunset"));
}

void TestGradientRampEditor::deletePreset_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

void TestGradientRampEditor::deletePreset() {
    QFETCH(int, answer);
    writeFiles({QStringLiteral("Mine.json=Mine")});
    auto editor = shownEditor();
    swatches(editor.get())[size_t(kBuiltIns)]->click();
    clickAnchor(editor->anchors(), 1);
    // Starts after the preset has been applied, which raises the signal itself, so it counts only
    // what deleting does.
    QSignalSpy ramp(editor.get(), &GradientRampEditor::rampChanged);

    DialogScript script;
    script.answer = QMessageBox::StandardButton(answer);
    button(editor.get(), "gradDeletePreset")->click();
    QCOMPARE(script.titles, QStringList{QStringLiteral("Delete Gradient")});
    QCOMPARE(script.messages, QStringList{QStringLiteral("Delete the preset \"Mine\"?")});
    auto* label = child<ElidingLabel>(editor.get(), "gradPresetName");
    // With Yes the file and the swatch go and the ramp belongs to no preset any more; with No the
    // preset stays the current one.
    if (answer == QMessageBox::Yes) {
        QCOMPARE(folderContents(), QStringList());
        QCOMPARE(int(swatches(editor.get()).size()), kBuiltIns);
        QCOMPARE(label->fullText(), QStringLiteral("(custom)"));
        QVERIFY(!button(editor.get(), "gradDeletePreset")->isEnabled());
    } else {
        QCOMPARE(folderContents(), QStringList{QStringLiteral("Mine.json=Mine:old")});
        QCOMPARE(label->fullText(), QStringLiteral("Mine"));
    }
    // The ramp stays in the editor either way.
    QVERIFY(sameStops(editor->anchors()->stops(), kOldStops));
    // Deleting a preset does not change the ramp, so there is nothing to announce.
    QCOMPARE(ramp.size(), 0);
}

void TestGradientRampEditor::thumbnail() {
    const QImage black = renderGradientThumbnail(kOldStops, 54, 22).toImage();
    QCOMPARE(black.size(), QSize(54, 22));
    const QColor outline(110, 110, 118);
    // The four corners and one point on each side, enough to show a closed outline one pixel wide.
    for (const QPoint p : {QPoint(0, 0), QPoint(53, 0), QPoint(0, 21), QPoint(53, 21), QPoint(20, 0),
                           QPoint(20, 21), QPoint(0, 10), QPoint(53, 10)})
        QCOMPARE(black.pixelColor(p).rgb(), outline.rgb());
    // Column x shows the ramp at x / 53, the width less 1. The outline covers columns 0 and 53, so
    // the visible ramp runs from 1/53 to 52/53 and never quite reaches its end colours.
    QCOMPARE(black.pixelColor(1, 10).rgb(), QColor::fromRgbF(1 / 53.0f, 1 / 53.0f, 1 / 53.0f).rgb());
    QCOMPARE(black.pixelColor(52, 10).rgb(), QColor::fromRgbF(52 / 53.0f, 52 / 53.0f, 52 / 53.0f).rgb());
    // Transparent parts show the black under them.
    const QImage clear = renderGradientThumbnail(builtInGradients()[3].stops, 54, 22).toImage();
    // At column 1 white over black at opacity 52/53 gives 255 * 52 / 53, about 250. At column 52
    // the opacity is 1/53, which gives about 5 and stays under the limit of 8.
    QVERIFY(std::abs(qGray(clear.pixelColor(1, 10).rgb()) - 250) <= 1); // white at 52/53 opacity
    QVERIFY(qGray(clear.pixelColor(52, 10).rgb()) < 8);
}

void TestGradientRampEditor::dialog() {
    // Out of order on purpose: the dialog has to sort the stops before its editor can use them.
    const Stops start{GradientStop{0.8f, Colour{1, 0, 0, 1}, 0.5f},
                      GradientStop{0.2f, Colour{0, 0, 1, 1}, 0.5f},
                      GradientStop{1, Colour{1, 1, 1, 1}, 0.5f}};
    GradientRampDialog dialog(start);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gradient Ramp"));
    QCOMPARE(dialog.minimumWidth(), 420);
    QVERIFY(sameStops(dialog.stops(), normaliseGradientStops(start)));
    // The first anchor after sorting lies at 0.2 and is the selected one, so Pos reads 200; it is
    // not pulled to 0.
    QCOMPARE(child<QSlider>(dialog.editor(), "gradPos")->value(), 200); // the controls loaded
    QSignalSpy ramp(&dialog, &GradientRampDialog::rampChanged);
    // exec() blocks until the dialog closes, so the clicks are queued first and run inside its
    // event loop.
    QTimer::singleShot(0, &dialog, [&] {
        buttonWithText(dialog.editor(), QStringLiteral("Flip"))->click();
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // The one signal comes from the flip; cancelling announces nothing.
    QCOMPARE(ramp.size(), 1);
    // Cancel leaves the edit in place: the caller kept what it started with.
    QCOMPARE(dialog.stops().front().colour, (Colour{1, 1, 1, 1}));
    // Sorted, the stops are blue at 0.2, red at 0.8 and white at 1. Flipped, white comes first and
    // blue last, and both ends are still so after Cancel.
    QCOMPARE(dialog.stops().back().colour, (Colour{0, 0, 1, 1}));
}

QTEST_MAIN(TestGradientRampEditor)
#include "test_gradient_ramp_editor.moc"
