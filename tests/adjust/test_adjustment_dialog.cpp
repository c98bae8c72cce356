// The adjustment dialog on a real document and its adjustment layer, driven through its real
// controls: how OK and Cancel leave the layer, the quick blend row and its store, every page's
// writes and labels, loading after an outside change, and the after-histogram.
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/adjust/before_after_histogram.h"
#include "ui/adjust/curve_editor_widget.h"
#include "ui/adjust/selective_colour_plus_widget.h"
#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace vesk;

namespace {

// A grey pixel layer under one adjustment layer of the given type, the adjustment active.
struct Fixture {
    // The dialog gets raw pointers to this document and its adjustment layer, so the fixture must
    // outlive the dialog. The tests declare the fixture first, which destroys the dialog first.
    std::shared_ptr<Document> doc;
    LayerPtr adj;

    // Builds a 32 by 32 document with two layers: the base, filled with one flat colour, and the
    // adjustment above it. Tests that need special starting values write them into adj before
    // calling open, because the dialog loads its controls from the layer as it opens.
    explicit Fixture(AdjustmentType type, Colour base = Colour{0.5f, 0.5f, 0.5f, 1.0f}) {
        doc = std::make_shared<Document>(32, 32, 16, 0, CanvasShape::Rectangle);
        // Empties the stack so that it holds exactly the two layers added below, whatever the
        // document started with.
        doc->layers->layers.clear();
        LayerPtr bottom = doc->layers->addLayer("Base");
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                bottom->pixels->setPixel(x, y, base);
        adj = doc->layers->addAdjustmentLayer(type, "Adj");
        // The type is written explicitly so that the layer really holds None when the dialog
        // opens, which the "opened as none" row depends on.
        if (type == AdjustmentType::None)
            adj->adjustment.type = AdjustmentType::None;
        // Cleared last, after the layers are built, so that a true flag later can only come from
        // the dialog.
        doc->modified = false;
    }
    // Returns the dialog without showing or executing it. The tests then drive its controls
    // directly and end it themselves, with no modal loop to block them.
    std::unique_ptr<AdjustmentDialog> open(bool recordUndo = true) {
        return std::make_unique<AdjustmentDialog>(adj.get(), nullptr, doc.get(), nullptr, recordUndo);
    }
};

// Finds the page by its object name, which is "page" followed by the enum's integer value. That
// number is not the position in the type combo, which adjustmentTypeIndex gives. The result is
// null when no page has that name.
QWidget* page(AdjustmentDialog& d, AdjustmentType type) {
    return d.pages()->findChild<QWidget*>(QStringLiteral("page%1").arg(int(type)));
}

// Looks only inside the page of the given type, because names repeat across pages: "Levels" and
// "Threshold" name sliders as well as types. Returns null if the page is missing or the widget is
// not a T, and most callers dereference the result at once.
template <typename T> T* control(AdjustmentDialog& d, AdjustmentType type, const QString& name) {
    QWidget* p = page(d, type);
    return p ? p->findChild<T*>(name) : nullptr;
}

// The value label right of a slider row.
QLabel* labelOf(QSlider* slider) {
    // Takes the first QLabel under the slider's parent. This works only while each slider has a
    // row widget of its own and the value label is the first label found in it.
    return slider->parentWidget()->findChild<QLabel*>();
}

// Finds a mode button by its text. When the row shows a mode twice, as with stored presets 2, 15,
// 2, the first match is returned.
QAbstractButton* blendButton(AdjustmentDialog& d, const QString& text) {
    // The property check passes over buttons in the row that do not stand for a blend mode.
    for (auto* b : d.blendRow()->findChildren<QAbstractButton*>())
        if (b->text() == text && b->property("veskBlendMode").isValid())
            return b;
    return nullptr;
}

// Reads the dialog's list of modes, not its buttons. blendPresets compares both with the same
// expected row, so that the list and the widgets cannot drift apart.
QStringList rowLabels(AdjustmentDialog& d) {
    QStringList out;
    for (BlendMode m : d.quickBlendModes())
        out << QString::fromLatin1(blendModeName(m));
    return out;
}

QByteArray cubeText(int size) {
    QByteArray text = "TITLE \"Ignored\"\nLUT_3D_SIZE " + QByteArray::number(size) + "\n";
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r)
                text += QByteArray::number(double(r) / (size - 1)) + " " +
                        QByteArray::number(double(g) / (size - 1)) + " " +
                        QByteArray::number(double(b) / (size - 1)) + "\n";
    return text;
}

// Compares stops through the equality of GradientMapData. All other fields keep their defaults on
// both sides, so only the stops can make a difference.
bool sameStops(const std::vector<GradientStop>& a, const std::vector<GradientStop>& b) {
    GradientMapData x;
    GradientMapData y;
    x.stops = a;
    y.stops = b;
    return x == y;
}

// Closes the next message box and keeps its text.
void answerMessageBox(QString* text) {
    // Must be called before the action that opens the box, because that action blocks in the box's
    // own event loop. The timer fires inside that loop and tries again until the active modal
    // widget is a message box. The string must stay alive until then.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        *text = box->text();
        // Stopped before the box is accepted, so the timer cannot fire again for a later box. It
        // is deleted later because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        box->accept();
    });
    timer->start();
}

} // namespace

class TestAdjustmentDialog : public QObject {
    Q_OBJECT

private slots:
    // The index is a position in the type combo. None has no entry of its own and falls back to 0,
    // the place of Levels, so the 13 entries run from 0 to 12.
    void typeOrder() {
        QCOMPARE(adjustmentTypeIndex(AdjustmentType::Levels), 0);
        QCOMPARE(adjustmentTypeIndex(AdjustmentType::GradientMap), 12);
        QCOMPARE(adjustmentTypeIndex(AdjustmentType::Threshold), 8);
        QCOMPARE(adjustmentTypeIndex(AdjustmentType::None), 0);
        Fixture f(AdjustmentType::Posterise);
        auto d = f.open();
        QCOMPARE(d->typeCombo()->count(), 13);
        QCOMPARE(d->typeCombo()->itemText(9), QStringLiteral("Posterise"));
        QCOMPARE(d->typeCombo()->currentIndex(), 9);
        QCOMPARE(d->pages()->currentWidget(), page(*d, AdjustmentType::Posterise));
    }

    // Edits through the real controls, then how the dialog ends.
    void endings_data() {
        // Each edit is a string split at its colons: "slider:Gamma:150" moves the slider named
        // Gamma to 150. The edits run in order, and a slider is looked up on the page of the type
        // the layer has at that moment. So "type:Threshold" must come before
        // "slider:Threshold:40".
        QTest::addColumn<int>("startType");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("restored");   // data and blend mode exactly as at opening
        QTest::addColumn<int>("steps");       // new undo steps
        QTest::addColumn<bool>("addAsLayer"); // the flag after the dialog ended
        const int levels = int(AdjustmentType::Levels);
        const int threshold = int(AdjustmentType::Threshold);
        QTest::newRow("cancel after type, slider, blend, preview off")
            << levels
            << QStringList{"type:Threshold", "slider:Threshold:40", "blend:Luminosity", "preview:off"}
            << "cancel" << true << 0 << false;
        // The slider is searched on the page of the layer's current type, so opening must already
        // have given the layer a type whose page has "Input black". Cancel must still bring back
        // None.
        QTest::newRow("cancel on a layer opened as none")
            << 0 << QStringList{"slider:Input black:9"} << "cancel" << true << 0 << false;
        QTest::newRow("escape is cancel")
            << levels << QStringList{"slider:Gamma:150"} << "escape" << true << 0 << false;
        // Accepting without an edit must not push the sliders' rounded values into the layer,
        // which would count as a change and record a step.
        QTest::newRow("ok untouched threshold") << threshold << QStringList{} << "ok" << true << 0 << false;
        // Preview only hides the layer while the dialog is open. It is not an edit, so OK shows
        // the layer again and records no undo step.
        QTest::newRow("ok with preview off")
            << levels << QStringList{"preview:off"} << "ok" << true << 0 << false;
        // The blend mode is stored on the layer, outside the adjustment data, so a change to it
        // alone must still be noticed and recorded.
        QTest::newRow("ok with a blend change alone")
            << levels << QStringList{"blend:Luminosity"} << "ok" << false << 1 << false;
        QTest::newRow("ok with a slider")
            << levels << QStringList{"slider:Input black:9"} << "ok" << false << 1 << false;
        QTest::newRow("add as layer")
            << levels << QStringList{"slider:Input black:9"} << "addAsLayer" << false << 1 << true;
        QTest::newRow("cancel never sets add as layer")
            << levels << QStringList{"slider:Input black:9"} << "cancel" << true << 0 << false;
    }
    // Runs once for each row above: it plays the edits on an open dialog, ends it in the given
    // way, then checks the layer, the undo history and the document flags.
    void endings() {
        QFETCH(int, startType);
        QFETCH(QStringList, edits);
        QFETCH(QString, ending);
        QFETCH(bool, restored);
        QFETCH(int, steps);
        QFETCH(bool, addAsLayer);
        // Must exist before the dialog opens, because the blend row is filled from QSettings. With
        // nothing stored the row has its default modes, among them the Luminosity button that some
        // rows click.
        test::ScopedSettingsStore store;
        // The braces matter: with round brackets this line would declare a function that takes an
        // AdjustmentType, not create a fixture.
        Fixture f{AdjustmentType(startType)};
        // Copied before the dialog opens, so that anything opening itself changes, such as
        // replacing None, must also be undone by Cancel.
        const AdjustmentData before = f.adj->adjustment;
        const BlendMode blendBefore = f.adj->blendMode;
        auto d = f.open();
        d->addAsLayerButton()->show();
        for (const QString& edit : edits) {
            const QStringList parts = edit.split(QLatin1Char(':'));
            if (parts[0] == "type") {
                d->typeCombo()->setCurrentText(parts[1]);
            } else if (parts[0] == "slider") {
                // Read again for each edit, since an earlier "type" edit may have moved the layer
                // to another page.
                const AdjustmentType type = f.adj->adjustment.type;
                auto* s = control<QSlider>(*d, type, parts[1]);
                QVERIFY2(s, qPrintable(parts[1]));
                s->setValue(parts[2].toInt());
            } else if (parts[0] == "blend") {
                QAbstractButton* b = blendButton(*d, parts[1]);
                QVERIFY(b);
                b->click();
                // The click must reach the layer at once, while the dialog is still open, so that
                // the canvas can preview it.
                QCOMPARE(int(f.adj->blendMode), b->property("veskBlendMode").toInt());
            } else if (parts[0] == "preview") {
                d->previewCheck()->setChecked(false);
                // Preview works through the layer's own visibility flag, which is why every ending
                // has to switch it back on.
                QVERIFY(!f.adj->visible);
            }
        }
        if (ending == "ok")
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        else if (ending == "cancel")
            d->reject();
        else if (ending == "escape")
            QTest::keyClick(d.get(), Qt::Key_Escape);
        else
            d->addAsLayerButton()->click();
        QCOMPARE(d->result(),
                 int(ending == "ok" || ending == "addAsLayer" ? QDialog::Accepted : QDialog::Rejected));
        // Holds for every ending, including those where an edit had turned the preview off.
        QVERIFY(f.adj->visible);
        // Restored means that data and blend mode both equal the copies. Where the row says false,
        // a difference in either one is enough.
        QCOMPARE(f.adj->adjustment == before && f.adj->blendMode == blendBefore, restored);
        if (restored)
            QCOMPARE(int(f.adj->adjustment.type), startType);
        // OK adds one step when data or blend mode changed and none otherwise, however many
        // controls were moved. Cancel adds none.
        QCOMPARE(f.doc->history->undoCount(), steps);
        if (steps)
            QCOMPARE(f.doc->history->undoLabels().last(), QStringLiteral("Adjustment"));
        // Unlike the undo step, the modified flag is set by every accept, even when nothing
        // changed. Cancel leaves it clear.
        QCOMPARE(f.doc->modified, ending == "ok" || ending == "addAsLayer");
        QCOMPARE(d->addAsLayerRequested(), addAsLayer);
    }

    // Neither start value lies on a slider step: 0.5 * 255 = 127.5 shows as 128, and 0.998 * 255 =
    // 254.49 shows as 254. Accepting must keep the exact floats. Writing back from the slider
    // would turn 0.5 into 128 / 255, about 0.502.
    void untouchedThresholdKeepsItsExactValue() {
        Fixture f(AdjustmentType::Threshold);
        f.adj->adjustment.threshold.level = 0.5f;
        f.adj->adjustment.levels.inWhite = 0.998f;
        auto d = f.open();
        QCOMPARE(control<QSlider>(*d, AdjustmentType::Threshold, "Threshold")->value(), 128);
        QCOMPARE(labelOf(control<QSlider>(*d, AdjustmentType::Threshold, "Threshold"))->text(),
                 QStringLiteral("128"));
        QCOMPARE(labelOf(control<QSlider>(*d, AdjustmentType::Levels, "Input white"))->text(),
                 QStringLiteral("254"));
        // Here the document becomes modified although no undo step is added, the same rule as for
        // the untouched rows of endings.
        d->accept();
        QCOMPARE(f.adj->adjustment.threshold.level, 0.5f);
        QCOMPARE(f.adj->adjustment.levels.inWhite, 0.998f);
        QCOMPARE(f.doc->history->undoCount(), 0);
        QVERIFY(f.doc->modified);
    }

    // The data keeps the values of every type side by side, so changing the type must touch only
    // the type field. After going to Curves and back the whole struct, not just gamma, has to
    // equal the copy taken before.
    void switchingTypeAndBackKeepsControls() {
        Fixture f(AdjustmentType::Levels);
        auto d = f.open();
        control<QSlider>(*d, AdjustmentType::Levels, "Gamma")->setValue(240);
        const AdjustmentData edited = f.adj->adjustment;
        d->typeCombo()->setCurrentText("Curves");
        QCOMPARE(f.adj->adjustment.type, AdjustmentType::Curves);
        QCOMPARE(d->pages()->currentWidget(), page(*d, AdjustmentType::Curves));
        d->typeCombo()->setCurrentText("Levels");
        QVERIFY(f.adj->adjustment == edited);
        QCOMPARE(control<QSlider>(*d, AdjustmentType::Levels, "Gamma")->value(), 240);
        QCOMPARE(labelOf(control<QSlider>(*d, AdjustmentType::Levels, "Gamma"))->text(),
                 QStringLiteral("2.40"));
    }

    void blendPresets_data() {
        // Stored presets are the integer values of BlendMode: 2 is Multiply, 15 Difference and 41
        // One Coat. An empty list here means that the settings key is not written at all.
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("nothing stored")
            << QVariantList{} << QStringList{"Normal", "Luminosity", "Color", "Hue"};
        // Invalid entries are dropped one by one, and the defaults come back only when none is
        // left.
        QTest::newRow("only invalid entries") << QVariantList{21, 42, QStringLiteral("x")}
                                              << QStringList{"Normal", "Luminosity", "Color", "Hue"};
        QTest::newRow("one coat is shown") << QVariantList{41} << QStringList{"One Coat"};
        QTest::newRow("repeats kept, invalid dropped")
            << QVariantList{2, -1, 2, 21, 15} << QStringList{"Multiply", "Multiply", "Difference"};
    }
    // The settings are written before open, since the dialog reads them while it builds the row.
    void blendPresets() {
        QFETCH(QVariantList, stored);
        QFETCH(QStringList, row);
        test::ScopedSettingsStore store;
        if (!stored.isEmpty())
            QSettings().setValue("adjustments/blendPresets", stored);
        Fixture f(AdjustmentType::Levels);
        auto d = f.open();
        QCOMPARE(rowLabels(*d), row);
        QStringList buttons;
        // Checks the widgets as well as the list: one button for each mode, repeats included, in
        // the same order.
        for (auto* b : d->blendRow()->findChildren<QAbstractButton*>())
            if (b->property("veskBlendMode").isValid())
                buttons << b->text();
        QCOMPARE(buttons, row);
    }

    // The stored row is Multiply, Difference, Multiply. The repeat is there to show that unticking
    // a mode removes one occurrence, not all of them.
    void customiseMenu() {
        test::ScopedSettingsStore store;
        QSettings().setValue("adjustments/blendPresets", QVariantList{2, 15, 2});
        Fixture f(AdjustmentType::Levels);
        // Difference is in the row, so its button must be checked from the start.
        f.adj->blendMode = BlendMode(15);
        auto d = f.open();
        QMenu* menu = d->blendCustomiseMenu();
        // Searches the menu afresh on each call, so no action pointer is kept across a trigger,
        // which may change the menu.
        auto action = [menu](const QString& text) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    return a;
            return nullptr;
        };
        // One Coat is shown when it is already stored, as blendPresets checks, but the menu does
        // not offer it for adding.
        QVERIFY(!action("One Coat"));
        QVERIFY(action("Multiply")->isChecked());
        QVERIFY(blendButton(*d, "Difference")->isChecked());
        // Triggering an unticked mode appends it to the end: 2, 15, 2 becomes 2, 15, 2, 6.
        action("Screen")->trigger();
        QCOMPARE(rowLabels(*d), (QStringList{"Multiply", "Difference", "Multiply", "Screen"}));
        // Triggering a ticked mode removes its first occurrence only: 2, 15, 2, 6 becomes 15, 2,
        // 6. The new list is in the settings straight away, without waiting for OK.
        action("Multiply")->trigger();
        QCOMPARE(rowLabels(*d), (QStringList{"Difference", "Multiply", "Screen"}));
        QCOMPARE(QSettings().value("adjustments/blendPresets").toList(), (QVariantList{15, 2, 6}));
        // Brings back the default row and has to refresh every tick as well, since Screen and
        // Multiply were ticked a moment ago.
        action("Restore Defaults")->trigger();
        QCOMPARE(rowLabels(*d), (QStringList{"Normal", "Luminosity", "Color", "Hue"}));
        QVERIFY(action("Normal")->isChecked());
        QVERIFY(action("Hue")->isChecked());
        QVERIFY(!action("Screen")->isChecked());
        QVERIFY(!action("Multiply")->isChecked());
        // The rebuilt row shows the layer's mode only when it is offered.
        QVERIFY(!blendButton(*d, "Normal")->isChecked());
        blendButton(*d, "Hue")->click();
        QCOMPARE(f.adj->blendMode, BlendMode(17));
        QVERIFY(blendButton(*d, "Hue")->isChecked());
    }

    // One value moved on a form page: what the layer holds and the label.
    void formPages_data() {
        // The rows show how slider steps map to stored values. Tones are divided by 255, so 10 is
        // stored as 10 / 255. Gamma is in hundredths, so 150 is 1.5. Brightness and lookup amount
        // are in percent, so -35 is -0.35. Hue, vibrance, tint and posterise levels are stored as
        // they stand.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("controlName");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("field"); // index into fieldOf
        QTest::addColumn<float>("expected");
        QTest::addColumn<QString>("label");
        using T = AdjustmentType;
        QTest::newRow("levels input black")
            << int(T::Levels) << "Input black" << 10 << 0 << 10.0f / 255.0f << "10";
        QTest::newRow("levels gamma") << int(T::Levels) << "Gamma" << 150 << 1 << 1.5f << "1.50";
        QTest::newRow("levels output white")
            << int(T::Levels) << "Output white" << 200 << 2 << 200.0f / 255.0f << "200";
        QTest::newRow("brightness") << int(T::BrightnessContrast) << "Brightness" << -35 << 3 << -0.35f
                                    << "-35";
        // Check boxes and combo boxes have no value label, so their rows leave the label empty and
        // formPages does not compare it.
        QTest::newRow("legacy off") << int(T::BrightnessContrast) << "Legacy" << 0 << 4 << 0.0f << QString();
        QTest::newRow("hue") << int(T::HueSaturation) << "Hue" << 120 << 5 << 120.0f << "120";
        QTest::newRow("space lab") << int(T::HueSaturation) << "Space" << 1 << 6 << 1.0f << QString();
        QTest::newRow("vibrance") << int(T::Vibrance) << "Vibrance" << 44 << 7 << 44.0f << "44";
        QTest::newRow("ignore skin") << int(T::Vibrance) << "Ignore skin" << 1 << 8 << 1.0f << QString();
        QTest::newRow("tint") << int(T::ColourBalance) << "Tint" << -60 << 9 << -60.0f << "-60";
        QTest::newRow("threshold") << int(T::Threshold) << "Threshold" << 64 << 10 << 64.0f / 255.0f << "64";
        QTest::newRow("threshold never below 1")
            << int(T::Threshold) << "Threshold" << 0 << 10 << 1.0f / 255.0f << "1";
        QTest::newRow("white falloff")
            << int(T::Threshold) << "White falloff" << 30 << 11 << 30.0f / 255.0f << "30";
        QTest::newRow("posterise") << int(T::Posterise) << "Levels" << 7 << 12 << 7.0f << "7";
        QTest::newRow("lookup amount") << int(T::ColourLookup) << "Amount" << 40 << 13 << 0.4f << "40";
    }
    void formPages() {
        QFETCH(int, type);
        QFETCH(QString, controlName);
        QFETCH(int, value);
        QFETCH(int, field);
        QFETCH(float, expected);
        QFETCH(QString, label);
        // A row's field number is a position in this list, so new readers belong at the end; one
        // put in the middle would shift the rows after it. Flags and integers are cast to float so
        // that one expected column serves all.
        static const std::vector<std::function<float(const AdjustmentData&)>> fieldOf{
            [](const AdjustmentData& d) { return d.levels.inBlack; },
            [](const AdjustmentData& d) { return d.levels.gamma; },
            [](const AdjustmentData& d) { return d.levels.outWhite; },
            [](const AdjustmentData& d) { return d.brightnessContrast.brightness; },
            [](const AdjustmentData& d) { return float(d.brightnessContrast.legacy); },
            [](const AdjustmentData& d) { return d.hueSaturation.hue; },
            [](const AdjustmentData& d) { return float(d.hueSaturation.space); },
            [](const AdjustmentData& d) { return d.vibrance.vibrance; },
            [](const AdjustmentData& d) { return float(d.vibrance.ignoreSkin); },
            [](const AdjustmentData& d) { return d.colourBalance.tint; },
            [](const AdjustmentData& d) { return d.threshold.level; },
            [](const AdjustmentData& d) { return d.threshold.whiteFalloff; },
            [](const AdjustmentData& d) { return float(d.posteriseLevels); },
            [](const AdjustmentData& d) { return d.colourLookup.amount; },
        };
        Fixture f{AdjustmentType(type)};
        auto d = f.open();
        // Searched as a plain QWidget because the kind of control differs by row. The casts below
        // then choose how to set it.
        QWidget* w = page(*d, AdjustmentType(type))->findChild<QWidget*>(controlName);
        QVERIFY(w);
        if (auto* s = qobject_cast<QSlider*>(w)) {
            // Moved off first, so a value equal to the start still runs the handler.
            s->setValue(s->value() == value ? value + 1 : s->value() + (s->value() < s->maximum() ? 1 : -1));
            s->setValue(value);
            QCOMPARE(labelOf(s)->text(), label);
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            // A check box that already has this state emits nothing, and nor does a combo box
            // already at the index. Such a row reaches the handler only if it names a state other
            // than the starting one.
            c->setChecked(value != 0);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setCurrentIndex(value);
        }
        QCOMPARE(fieldOf[size_t(field)](f.adj->adjustment), expected);
    }

    // Counterpart of untouchedThresholdKeepsItsExactValue. Moving one slider writes the whole page
    // from its controls, so the neighbours snap to their steps too: 0.998 becomes 254 / 255, and
    // 1.234, shown at step 123, becomes 1.23.
    void firstMoveRequantisesThePage() {
        Fixture f(AdjustmentType::Levels);
        f.adj->adjustment.levels.inWhite = 0.998f;
        f.adj->adjustment.levels.gamma = 1.234f;
        auto d = f.open();
        control<QSlider>(*d, AdjustmentType::Levels, "Output black")->setValue(3);
        QCOMPARE(f.adj->adjustment.levels.inWhite, 254.0f / 255.0f);
        QCOMPARE(f.adj->adjustment.levels.gamma, 1.23f);
        QCOMPARE(f.adj->adjustment.levels.outBlack, 3.0f / 255.0f);
    }

    // One set of sliders serves nine colour ranges. Choosing a range must only load its row into
    // the sliders, and moving a slider must write only the chosen range.
    void oldSelectiveColour() {
        Fixture f(AdjustmentType::OldSelectiveColour);
        f.adj->adjustment.selectiveColour.ranges[2] = SelectiveColourRow{10, -20, 30, -40};
        auto d = f.open();
        const AdjustmentType t = AdjustmentType::OldSelectiveColour;
        auto* colours = control<QComboBox>(*d, t, "Colours");
        auto* cyan = control<QSlider>(*d, t, "Cyan");
        auto* black = control<QSlider>(*d, t, "Black");
        // Copied after opening and before the range is chosen, so the comparison below isolates
        // what the choice itself does.
        const AdjustmentData opened = f.adj->adjustment;
        colours->setCurrentIndex(2);
        QVERIFY(f.adj->adjustment == opened);
        QCOMPARE(cyan->value(), 10);
        QCOMPARE(black->value(), -40);
        QCOMPARE(labelOf(black)->text(), QStringLiteral("-40"));
        cyan->setValue(55);
        // A reference into the live layer data, so it shows the write just made by the cyan
        // slider.
        const SelectiveColourData& sc = f.adj->adjustment.selectiveColour;
        QCOMPARE(sc.ranges[2], (SelectiveColourRow{55, -20, 30, -40}));
        // The other eight ranges must still be at their defaults, which shows that the write did
        // not go to a fixed or previous range.
        for (size_t k = 0; k < 9; ++k)
            if (k != 2)
                QCOMPARE(sc.ranges[k], SelectiveColourRow{});
        control<QComboBox>(*d, t, "Method")->setCurrentIndex(1);
        QVERIFY(f.adj->adjustment.selectiveColour.absolute);
    }

    void invertWritesAllSix() {
        Fixture f(AdjustmentType::Invert);
        auto d = f.open();
        const AdjustmentType t = AdjustmentType::Invert;
        QVERIFY(control<QPushButton>(*d, t, "R")->isChecked());
        QVERIFY(!control<QPushButton>(*d, t, "a")->isChecked());
        // Each click toggles one button and the handler stores all six: G goes from on to off and
        // "Swap a/b" from off to on, while the other four keep their state.
        control<QPushButton>(*d, t, "G")->click();
        control<QPushButton>(*d, t, "Swap a/b")->click();
        QCOMPARE(f.adj->adjustment.invert, (InvertData{true, false, true, false, false, true}));
    }

    void curves() {
        Fixture f(AdjustmentType::Curves);
        // A reference to the layer's own data, so later checks on c see what the dialog has
        // written, and assignments to c change the layer without telling the dialog.
        CurvesData& c = f.adj->adjustment.curves;
        c.perChannel = true;
        c.red = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
        // Blue has only its two end points but starts at 0.2, so it is not the identity and must
        // be drawn as a reference curve.
        c.blue = {{0, 0.2f}, {1, 1}};
        auto d = f.open();
        CurveEditorWidget* editor = d->curveEditor();
        // These lookups take the first widget of each kind on the page, so they depend on the
        // order of its children. The click on the first push button further down relies on the
        // same thing to reach "Reset".
        auto* split = page(*d, AdjustmentType::Curves)->findChild<QCheckBox*>();
        auto* channel = page(*d, AdjustmentType::Curves)->findChild<QComboBox*>();
        QVERIFY(split->isChecked());
        QVERIFY(channel->isEnabled());
        QCOMPARE(editor->referenceCurves().size(), size_t(2)); // red and blue, not the identity green
        QCOMPARE(editor->referenceCurves()[0].colour, QColor(235, 90, 90));
        QCOMPARE(editor->histogram().peak, d->sourceHistogram().peak);
        QVERIFY(editor->showHistogram());

        channel->setCurrentIndex(1); // red: nothing is written
        const AdjustmentData before = f.adj->adjustment;
        QVERIFY(f.adj->adjustment == before);
        QCOMPARE(editor->points(), c.red);
        QCOMPARE(editor->curveColour(), QColor(235, 90, 90));
        QVERIFY(!editor->neutralFill());
        // The channel being edited is left out of the reference curves because the editor already
        // draws it as the main curve. Green is still the identity, so blue alone remains.
        QCOMPARE(editor->referenceCurves().size(), size_t(1)); // blue only
        // Real copies, not references, because Reset writes into c and could otherwise change both
        // sides of the comparison.
        const std::vector<Point2D> master = c.master;
        const std::vector<Point2D> blue = c.blue;
        page(*d, AdjustmentType::Curves)->findChild<QPushButton*>()->click(); // "Reset"
        QCOMPARE(c.red, (std::vector<Point2D>{{0, 0}, {1, 1}}));
        QCOMPARE(c.blue, blue);
        QCOMPARE(c.master, master);

        // Gives red its bend back directly in the layer, so the next steps can show that turning
        // the split off hides the channel curves without discarding them.
        c.red = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
        split->setChecked(false);
        QVERIFY(!c.perChannel);
        // Without the split only the master curve can be edited, so the selector returns to entry
        // 0 and is disabled, and no reference curves are drawn.
        QCOMPARE(channel->currentIndex(), 0);
        QVERIFY(!channel->isEnabled());
        QVERIFY(editor->referenceCurves().empty());
        QVERIFY(editor->neutralFill());
        QCOMPARE(c.red.size(), size_t(3));
        split->setChecked(true);
        // Red and blue come back as references, built from the curves the layer kept while the
        // split was off.
        QCOMPARE(editor->referenceCurves().size(), size_t(2));
    }

    void colourLookup() {
        QTemporaryDir dir;
        // The two dots matter: the lookup's name is the part before the first dot, "a", and does
        // not come from the TITLE line inside the file.
        const QString good = dir.filePath("a.b.cube");
        const QString broken = dir.filePath("broken.cube");
        {
            // The inner block closes both files at its end, so their contents are on disk before
            // the dialog reads them.
            QFile g(good);
            QVERIFY(g.open(QIODevice::WriteOnly));
            g.write(cubeText(2));
            QFile b(broken);
            QVERIFY(b.open(QIODevice::WriteOnly));
            // Size 2 promises 2 * 2 * 2 = 8 rows, but only one follows, so the file opens and then
            // fails to parse.
            b.write("LUT_3D_SIZE 2\n0 0 0\n");
        }
        Fixture f(AdjustmentType::ColourLookup);
        auto d = f.open();
        QString next;
        QStringList asked;
        // Replaces the file dialog. The lambda refers to next, so each test step sets the path
        // that the following click receives, and asked records the caption and filter shown.
        d->setFileChooser([&](const QString& caption, const QString& filter) {
            asked << caption << filter;
            return next;
        });
        QCOMPARE(d->lutLabel()->text(), QStringLiteral("(no LUT loaded)"));
        auto* load = page(*d, AdjustmentType::ColourLookup)->findChild<QPushButton*>();
        QCOMPARE(load->text(), QStringLiteral("Load .cube..."));
        next = good;
        load->click();
        QCOMPARE(asked, (QStringList{"Load Colour Lookup Table", "Cube LUT (*.cube);;All files (*)"}));
        QCOMPARE(d->lutLabel()->text(), QStringLiteral("a  (2x2x2)"));
        // Holds the loaded table itself. The later comparisons are by pointer, so a failed or
        // cancelled load must leave the very same object in the layer.
        const std::shared_ptr<const Lut3D> loaded = f.adj->adjustment.colourLookup.lut;
        QVERIFY(loaded && loaded->name == "a");

        next = broken;
        QString warning;
        // Set up before the click, which does not return until the warning box is closed.
        answerMessageBox(&warning);
        load->click();
        QVERIFY2(warning.startsWith("That .cube file could not be read:\ncube: "), qPrintable(warning));
        QCOMPARE(f.adj->adjustment.colourLookup.lut, loaded);

        // A file that cannot be opened has its own message, different from one that opens but
        // cannot be parsed. The exact comparison also shows that the earlier warning text was
        // replaced.
        next = dir.filePath("missing.cube");
        answerMessageBox(&warning);
        load->click();
        QCOMPARE(warning, QStringLiteral("Could not open that file."));
        QCOMPARE(f.adj->adjustment.colourLookup.lut, loaded);

        // An empty path stands for a cancelled choice. No box is expected, so none is answered
        // here, and a warning would leave the click waiting.
        next.clear();
        load->click();
        QCOMPARE(f.adj->adjustment.colourLookup.lut, loaded);

        for (auto* b : page(*d, AdjustmentType::ColourLookup)->findChildren<QPushButton*>())
            if (b->text() == "Clear")
                b->click();
        QVERIFY(!f.adj->adjustment.colourLookup.lut);
        QCOMPARE(d->lutLabel()->text(), QStringLiteral("(no LUT loaded)"));
    }

    void gradientMap() {
        Fixture f(AdjustmentType::GradientMap);
        f.adj->adjustment.gradientMap.stops = {GradientStop{0.0f, Colour{1, 0, 0, 1}, 0.5f},
                                               GradientStop{1.0f, Colour{0, 0, 1, 1}, 0.5f}};
        f.adj->adjustment.gradientMap.luma = 1;
        // Switched off before opening because the test later clicks each check box once and
        // expects all three options to end up on.
        f.adj->adjustment.gradientMap.transparency = false;
        auto d = f.open();
        GradientRampEditor* editor = d->gradientRampEditor();
        QVERIFY(sameStops(editor->anchors()->stops(), f.adj->adjustment.gradientMap.stops));
        auto* tone = page(*d, AdjustmentType::GradientMap)->findChild<QComboBox*>();
        // The tone combo carries the luma value as item data, so the test reads the data here and
        // not the index.
        QCOMPARE(tone->currentData().toInt(), 1);
        // The stops run from red to blue, so after the flip the first one is blue. The layer takes
        // the new stops when rampChanged is emitted, which the next line does by hand.
        editor->anchors()->flip();
        emit editor->anchors()->rampChanged();
        QVERIFY(sameStops(f.adj->adjustment.gradientMap.stops, editor->anchors()->stops()));
        QCOMPARE(f.adj->adjustment.gradientMap.stops.front().colour.b, 1.0f);
        tone->setCurrentIndex(0);
        QCOMPARE(f.adj->adjustment.gradientMap.luma, uint8_t(0));
        for (auto* box : page(*d, AdjustmentType::GradientMap)->findChildren<QCheckBox*>())
            box->click();
        QVERIFY(f.adj->adjustment.gradientMap.reverse);
        QVERIFY(f.adj->adjustment.gradientMap.dither);
        QVERIFY(f.adj->adjustment.gradientMap.transparency);
    }

    // The hue shift of 20 sets the entry apart from a default one, so the first comparison shows
    // that the widget loaded the layer's own entry.
    void selectiveColourPlus() {
        Fixture f(AdjustmentType::SelectiveColourPlus);
        SelColourPlusEntry e;
        e.hueShift = 20.0f;
        f.adj->adjustment.selColourPlus = {e};
        auto d = f.open();
        SelectiveColourPlusWidget* w = d->selectiveColourPlus();
        QCOMPARE(w->entries(), f.adj->adjustment.selColourPlus);
        QVERIFY(!w->rows().isEmpty());
        // The entry starts enabled, so one click turns it off. The change has to reach both the
        // widget's entries and the layer, which the last two checks compare.
        w->rows().first()->enableButton()->click();
        QVERIFY(!f.adj->adjustment.selColourPlus.at(0).enabled);
        QCOMPARE(f.adj->adjustment.selColourPlus, w->entries());
    }

    // An outside change (undo, a preset) loads into every page and runs no handler.
    void syncControlsFromDataWritesNothing() {
        Fixture f(AdjustmentType::Levels);
        auto d = f.open();
        // Several values are chosen off the slider steps: 0.998 shows as 254, 0.3333 * 255 = 84.99
        // as 85 and 0.256 as 26. If loading a control ran its handler, the value would be rounded
        // in the layer and the equality check would fail.
        AdjustmentData outside;
        outside.type = AdjustmentType::Levels;
        outside.levels.inWhite = 0.998f;
        outside.threshold.level = 0.3333f;
        outside.brightnessContrast.legacy = false;
        outside.hueSaturation.space = 1;
        outside.invert.green = false;
        outside.curves.perChannel = true;
        outside.curves.green = {{0, 0.1f}, {1, 0.9f}};
        outside.selectiveColour.absolute = true;
        outside.selectiveColour.ranges[0] = SelectiveColourRow{5, 6, 7, 8};
        outside.colourLookup.amount = 0.256f;
        outside.gradientMap.reverse = true;
        outside.selColourPlus = {SelColourPlusEntry{}};
        // Written straight into the layer, as an undo would do, so the controls are out of date
        // until the sync below.
        f.adj->adjustment = outside;
        d->syncControlsFromData();
        QVERIFY(f.adj->adjustment == outside);
        QCOMPARE(control<QSlider>(*d, AdjustmentType::Levels, "Input white")->value(), 254);
        QCOMPARE(control<QSlider>(*d, AdjustmentType::Threshold, "Threshold")->value(), 85);
        QVERIFY(!control<QCheckBox>(*d, AdjustmentType::BrightnessContrast, "Legacy")->isChecked());
        QCOMPARE(control<QComboBox>(*d, AdjustmentType::HueSaturation, "Space")->currentIndex(), 1);
        QVERIFY(!control<QPushButton>(*d, AdjustmentType::Invert, "G")->isChecked());
        QCOMPARE(control<QSlider>(*d, AdjustmentType::OldSelectiveColour, "Black")->value(), 8);
        QCOMPARE(control<QComboBox>(*d, AdjustmentType::OldSelectiveColour, "Method")->currentIndex(), 1);
        QCOMPARE(control<QSlider>(*d, AdjustmentType::ColourLookup, "Amount")->value(), 26);
        // Only green differs from the identity, so a single reference curve is expected.
        QCOMPARE(d->curveEditor()->referenceCurves().size(), size_t(1));
        QCOMPARE(d->selectiveColourPlus()->entries().size(), size_t(1));
        bool reverseChecked = false;
        for (auto* box : page(*d, AdjustmentType::GradientMap)->findChildren<QCheckBox*>())
            if (box->text() == "Reverse")
                reverseChecked = box->isChecked();
        QVERIFY(reverseChecked);
        QVERIFY(f.adj->adjustment == outside);
    }

    // The modifier panel's four operations on a modal dialog.
    void panelContract() {
        Fixture f(AdjustmentType::Levels);
        auto d = f.open();
        QVERIFY(!d->state());
        control<QSlider>(*d, AdjustmentType::Levels, "Input black")->setValue(40);
        // A flush in the modal dialog records nothing even though a slider has moved: its one undo
        // step is made on OK.
        d->flush();
        QCOMPARE(f.doc->history->undoCount(), 0);
        // An outside change (undo) of type and values: the selector, the page and the controls
        // follow, and nothing is written back.
        AdjustmentData outside;
        outside.type = AdjustmentType::Threshold;
        // 0.25 * 255 = 63.75, so the slider shows 64. Writing that back would store 64 / 255,
        // about 0.251, and the equality check below would catch it.
        outside.threshold.level = 0.25f;
        f.adj->adjustment = outside;
        d->syncFromLayer();
        QCOMPARE(d->typeCombo()->currentText(), QStringLiteral("Threshold"));
        QCOMPARE(d->pages()->currentWidget(), page(*d, AdjustmentType::Threshold));
        QCOMPARE(control<QSlider>(*d, AdjustmentType::Threshold, "Threshold")->value(), 64);
        QVERIFY(f.adj->adjustment == outside);
        // close is Cancel: the layer goes back to what it was at opening.
        QVERIFY(d->close());
        QCOMPARE(d->result(), int(QDialog::Rejected));
        // Cancel returns to the copy from opening, not to the latest outside change: the type is
        // Levels again, and the black point is 0, not the 40 set by the slider.
        QCOMPARE(f.adj->adjustment.type, AdjustmentType::Levels);
        QCOMPARE(f.adj->adjustment.levels.inBlack, 0.0f);
    }

    // Every pixel of the base is black, so inverting moves the whole count of each channel from
    // bin 0 to bin 255, and the two bins can be compared directly.
    void afterHistogramOfInvertOverBlack() {
        Fixture f(AdjustmentType::Invert, Colour{0, 0, 0, 1});
        auto d = f.open();
        const ChannelHistogram& before = d->histogramStrip()->before();
        // Without this check the comparisons below would also pass on empty histograms, as zero
        // equals zero.
        QVERIFY(before.red[0] > 0);
        const ChannelHistogram& after = d->histogramStrip()->after();
        QVERIFY(d->histogramStrip()->hasAfter());
        QCOMPARE(after.red[255], before.red[0]);
        QCOMPARE(after.green[255], before.green[0]);
        QCOMPARE(after.blue[255], before.blue[0]);
        QCOMPARE(after.red[0], 0u);
        // The source is the layers below only, on white.
        QCOMPARE(d->sourceWidth(), 32);
        QCOMPARE(d->sourceHeight(), 32);
    }
};

// Provides main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAdjustmentDialog)
#include "test_adjustment_dialog.moc"
