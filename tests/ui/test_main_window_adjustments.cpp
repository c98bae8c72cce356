// The adjustment entries in the window on the offscreen platform, the real adjustment dialog
// answered through the window's dialog prompt: a new adjustment layer opens it, Image >
// Adjustments bakes on OK in one step, keeps a layer on "Add as Layer" and leaves the pixels on
// Cancel, and an edit of an adjustment layer is one step that undo takes back.
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "support/test_settings.h"
#include "ui/adjust/adjustment_dialog.h"
#include "ui/mainwindow/main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>

using namespace vesk;

namespace {

// In bytes this is 204, 102 and 51. The Levels test raises the input black to 100, which is above
// the blue channel, so the pixel is bound to change.
const Colour kPaint{0.8f, 0.4f, 0.2f, 1.0f};

// Drops the mnemonic ampersands and everything from the first tab on, where Qt menu texts keep a
// shortcut: "&Levels...\tCtrl+L" becomes "Levels...". The argument is taken by value, so remove()
// edits a copy.
QString plain(QString text) {
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

// Returns the action named by the last step, or null as soon as one step has no match, so callers
// can report the path that failed.
QAction* menuAction(QMenuBar* bar, const QStringList& path) {
    QList<QAction*> actions = bar->actions();
    QAction* found = nullptr;
    for (const QString& step : path) {
        found = nullptr;
        for (QAction* a : actions)
            if (plain(a->text()) == step)
                found = a;
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

// The slider is looked up by object name on the page of the given type, which need not be the
// current page. The result is null when the page or the slider does not exist.
QSlider* sliderOn(AdjustmentDialog& d, AdjustmentType type, const QString& name) {
    QWidget* page = d.pages()->widget(adjustmentTypeIndex(type));
    return page ? page->findChild<QSlider*>(name) : nullptr;
}

// The member order matters: the settings store is built before the window and destroyed after it,
// so the window lives entirely within the scoped settings.
struct Fixture {
    test::ScopedSettingsStore store;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();
    std::shared_ptr<Document> doc = MainWindow::makeBlankDocument(48, 32);
    LayerPtr painted;

    Fixture() {
        window->addDocument(doc, QStringLiteral("Doc"), true);
        LayerStack& stack = *doc->layers;
        painted = stack.activeLayer();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                painted->pixels->setPixel(x, y, kPaint);
        // Tests count undo steps from zero, so whatever the set-up recorded is dropped here.
        doc->history->clear();
    }
    QAction* action(const QStringList& path) const { return menuAction(window->menuBar(), path); }
};

} // namespace

class TestMainWindowAdjustments : public QObject {
    Q_OBJECT

private slots:
    // The active layer here is the plain painted one, so this also pins down that "Edit
    // Adjustment..." is enabled without an adjustment layer being active.
    void entriesAreEnabled() {
        Fixture f;
        for (const QStringList& path :
             {QStringList{"Layer", "New Adjustment Layer", "Curves..."},
              QStringList{"Layer", "New Adjustment Layer", "Gradient Map..."},
              QStringList{"Layer", "Edit Adjustment..."}, QStringList{"Image", "Adjustments", "Levels..."},
              QStringList{"Image", "Adjustments", "Hue/Saturation..."},
              QStringList{"Image", "Adjustments", "Gradient Map..."}}) {
            QAction* a = f.action(path);
            QVERIFY2(a, qPrintable(path.join(" > ")));
            QVERIFY2(a->isEnabled(), qPrintable(path.join(" > ")));
        }
    }

    void newAdjustmentLayerOpensTheDialog() {
        Fixture f;
        int opened = 0;
        f.window->setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            ++opened;
            // The checks sit in a void lambda because QCOMPARE returns without a value on failure.
            // The dialog is accepted either way, and the failure is still recorded.
            [&] {
                QCOMPARE(d->typeCombo()->currentText(), QStringLiteral("Curves"));
                // isVisibleTo() asks whether the button would show if its dialog did. isVisible()
                // would be false for a dialog not on screen, whatever the button's own state.
                QVERIFY(!d->addAsLayerButton()->isVisibleTo(d));
            }();
            d->accept();
            return int(QDialog::Accepted);
        });
        const int before = f.doc->layers->count();
        f.action({"Layer", "New Adjustment Layer", "Curves..."})->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(f.doc->layers->count(), before + 1);
        QCOMPARE(f.doc->layers->activeLayer()->adjustment.type, AdjustmentType::Curves);
        // Adding the layer and accepting its dialog must together leave one undo entry, not two.
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Curves Layer")});
    }

    void destructive_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("ok") << "ok";
        QTest::newRow("add as layer") << "add";
        QTest::newRow("cancel") << "cancel";
    }
    // The three endings share the same preview and differ only in how the dialog is closed, so
    // each one is judged against the same changed pixel.
    void destructive() {
        QFETCH(QString, ending);
        Fixture f;
        const int layers = f.doc->layers->count();
        // Stays 0 if the hook never gets as far as reading the pixel; the check after trigger()
        // turns that into a failure.
        uint32_t during = 0;
        f.window->setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            [&] {
                QVERIFY(d->addAsLayerButton()->isVisibleTo(d));
                QCOMPARE(d->typeCombo()->currentText(), QStringLiteral("Levels"));
                // The painting shows the bake while the dialog is open.
                sliderOn(*d, AdjustmentType::Levels, "Input black")->setValue(100);
                during = f.painted->pixels->pixelAt(5, 5).toRgba8();
                QVERIFY(during != kPaint.toRgba8());
            }();
            if (ending == "ok")
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            else if (ending == "add")
                d->addAsLayerButton()->click();
            else
                d->reject();
            // The window gets the result that the pressed button produced, not one made up by the
            // test.
            return d->result();
        });
        f.action({"Image", "Adjustments", "Levels..."})->trigger();
        QVERIFY(during != 0);
        const uint32_t now = f.painted->pixels->pixelAt(5, 5).toRgba8();
        if (ending == "ok") {
            // OK must keep exactly the pixels that the preview showed, without a second
            // application on top of them.
            QCOMPARE(now, during);
            QCOMPARE(f.doc->layers->count(), layers);
            QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Levels")});
            // A single undo has to bring back the paint colour, so the preview leaves no steps of
            // its own behind.
            f.window->onUndo();
            QCOMPARE(f.painted->pixels->pixelAt(5, 5).toRgba8(), kPaint.toRgba8());
        } else if (ending == "add") {
            // The preview has to be taken out of the painting here, as the effect now lives in the
            // new layer and would otherwise count twice.
            QCOMPARE(now, kPaint.toRgba8());
            QCOMPARE(f.doc->layers->count(), layers + 1);
            const LayerPtr kept = f.doc->layers->activeLayer();
            QVERIFY(kept->isAdjustmentLayer());
            QVERIFY(kept->visible);
            // The slider counts in steps of 0 to 255 and the layer stores a fraction, so 100
            // becomes about 0.392.
            QCOMPARE(kept->adjustment.levels.inBlack, 100.0f / 255.0f);
            QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Levels Layer")});
        } else {
            QCOMPARE(now, kPaint.toRgba8());
            QCOMPARE(f.doc->layers->count(), layers);
            // Cancel must not leave even an entry that changes nothing, or the user's next undo
            // would seem to do nothing.
            QCOMPARE(f.doc->history->undoCount(), 0);
        }
    }

    void editAdjustmentIsOneStep() {
        Fixture f;
        LayerPtr adj = f.doc->layers->addAdjustmentLayer(AdjustmentType::Threshold, "T");
        // Adding the layer is not part of the edit, so its history entry is removed before the
        // dialog opens.
        f.doc->history->clear();
        f.window->setDialogPrompt([&](QDialog& dialog) {
            auto* d = qobject_cast<AdjustmentDialog*>(&dialog);
            if (!d)
                return int(QDialog::Rejected);
            for (auto* b : d->blendRow()->findChildren<QAbstractButton*>())
                if (b->text() == "Luminosity")
                    b->click();
            d->accept();
            return int(QDialog::Accepted);
        });
        f.action({"Layer", "Edit Adjustment..."})->trigger();
        QCOMPARE(adj->blendMode, BlendMode(20));
        // Changing the blend mode must leave the adjustment's own value alone.
        QCOMPARE(adj->adjustment.threshold.level, 0.5f);
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Adjustment")});
        // The index is taken before the undo and the layer fetched again after it, so the check
        // reads whichever layer object the stack holds by then, even if undo has put another one
        // in the place of adj.
        const int index = f.doc->layers->indexOf(adj.get());
        f.window->onUndo();
        QCOMPARE(f.doc->layers->layerAt(index)->blendMode, BlendMode::Normal);
        QCOMPARE(f.doc->history->undoCount(), 0);
    }
};

QTEST_MAIN(TestMainWindowAdjustments)
#include "test_main_window_adjustments.moc"
