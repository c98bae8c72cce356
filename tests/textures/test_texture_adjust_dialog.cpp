// Adjustments on a texture, offscreen: the adjustment dialog over plain images (its pixels, its
// preview protocol, its rows and its lifetime) and the texture editor's Adjustments and Filters
// menus on a real editor, every nested dialog answered by the test through its own controls.
#include "settings/app_settings.h"
#include "brush/texture_image_ops.h"
#include "document/layers/layer.h"
#include "filters/filter.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/textures/texture_adjust_dialog.h"
#include "ui/textures/texture_editor_dialog.h"
#include "ui/textures/texture_tile_view.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>
#include <set>

using namespace vesk;

namespace {

// Known colours with four different alphas.
QImage swatches() {
    QImage image(4, 2, QImage::Format_RGBA8888);
    // RGBA8888 is not premultiplied, so the swatch with alpha 0 keeps its red, green and blue and
    // can be checked like the others.
    const QColor colours[] = {QColor(0, 0, 0, 255),      QColor(255, 255, 255, 200), QColor(200, 30, 90, 128),
                              QColor(10, 120, 250, 0),   QColor(64, 128, 192, 255),  QColor(90, 90, 90, 17),
                              QColor(250, 240, 10, 255), QColor(1, 254, 127, 64)};
    // Fills row by row: i = 5 lands at x = 1, y = 1.
    for (int i = 0; i < 8; ++i)
        image.setPixelColor(i % 4, i / 4, colours[i]);
    return image;
}

// Red runs from 0 to 255 across and green from 0 to 255 down. Both sides must be at least 2, since
// the steps divide by w - 1 and h - 1. At w = 16, x = 1 gives 17 and x = 15 gives 255.
QImage gradient(int w, int h) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, QColor(x * 255 / (w - 1), y * 255 / (h - 1), 128, 255));
    return image;
}

// Finds a page by the number of its enum value in the object name; null when the dialog has no
// such page.
QWidget* page(const AdjustmentDialog& d, AdjustmentType type) {
    return d.pages()->findChild<QWidget*>(QStringLiteral("page%1").arg(int(type)));
}

// Matches the whole visible text, trailing dots included. Null when the button, its menu or the
// entry is not there.
QAction* menuEntry(const TextureEditorDialog& editor, const char* buttonName, const QString& text) {
    auto* button = editor.findChild<QToolButton*>(QLatin1String(buttonName));
    if (!button || !button->menu())
        return nullptr;
    for (QAction* action : button->menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Calls `answer` with the next modal widget of type T once it is shown, from the nested event
// loop of its exec. A dialog the answer left open (a failed check returns early) is cancelled,
// so the test fails instead of waiting.
template <typename T> void whenModal(std::function<void(T*)> answer) {
    // Call this before the step that opens the dialog, since that step does not return until the
    // dialog closes. The timer has no parent and deletes itself once it has found its dialog; a
    // modal widget of another type is passed over and the polling goes on.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // The answer is captured by value because whenModal() has returned long before the timer
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        // Stopped before the answer runs: an answer may spin the event loop itself, and another
        // tick would then answer the same dialog twice.
        timer->stop();
        timer->deleteLater();
        const QPointer<T> guard(widget);
        answer(widget);
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start();
}

// Clicks the real button instead of calling accept(), so whatever the dialog does on OK is tested
// too.
void pressOk(QDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

void pressCancel(QDialog* dialog) {
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
}

// Keeps every preview in order, null images included, because a null image is part of the protocol
// under test.
struct Recorded {
    QList<QImage> images;
    // The callback holds a pointer to this object, so declare the Recorded before the dialog that
    // uses it; it is then destroyed after the dialog.
    TextureAdjustDialog::PreviewCallback callback() {
        return [this](const QImage& image) { images << image; };
    }
};

} // namespace

// One settings store serves the whole run, and init() empties the settings before each function
// and data row, so a test may store a key without a later one seeing it.
class TestTextureAdjustDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void applyTo_data();
    void applyTo();
    void previewProtocol_data();
    void previewProtocol();
    void dialogOnTheEditor();
    void theEditorShowsTheLivePreview();
    void acceptedAdjustmentIsOneUndoStep();
    void acceptedWithoutAResultChangesNothing();
    void manyDialogsComeAndGo();
    void adjustmentKeys();
    void filtersMenu();
    void filtersWithoutACanvas();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

void TestTextureAdjustDialog::initTestCase() {
    // Has to come before init() first reaches AppSettings::instance(), as the redirected paths
    // apply only to settings objects made later.
    store_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestTextureAdjustDialog::init() {
    AppSettings::instance().settings.clear();
    // Runs after the clear, so the registry is brought in line with the emptied settings and a key
    // bound by an earlier function does not linger.
    ShortcutRegistry::instance().reapplyAll();
}

// Each row has a result that can be stated without asking the dialog: an exact inverse, no change,
// only two values, or a null image.
void TestTextureAdjustDialog::applyTo_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QImage>("image");
    QTest::newRow("invert") << int(AdjustmentType::Invert) << swatches();
    QTest::newRow("levels at its defaults") << int(AdjustmentType::Levels) << swatches();
    QTest::newRow("threshold at its default") << int(AdjustmentType::Threshold) << gradient(16, 16);
    QTest::newRow("a null image") << int(AdjustmentType::Invert) << QImage();
}

void TestTextureAdjustDialog::applyTo() {
    QFETCH(int, type);
    QFETCH(QImage, image);
    // One image serves as both the full and the preview size, and the empty callback shows that
    // the dialog works with nobody listening.
    TextureAdjustDialog dialog(AdjustmentType(type), image, image, {});
    const QImage out = dialog.applyTo(image);
    if (image.isNull()) {
        QVERIFY(out.isNull());
        return;
    }
    QCOMPARE(out.size(), image.size());
    QCOMPARE(out.format(), QImage::Format_RGBA8888);
    std::set<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor in = image.pixelColor(x, y), got = out.pixelColor(x, y);
            // Holds for each type, the fully transparent swatch included: an adjustment changes
            // colour, not coverage.
            QCOMPARE(got.alpha(), in.alpha());
            switch (AdjustmentType(type)) {
            case AdjustmentType::Invert:
                // For example (200, 30, 90) must become (55, 225, 165).
                QCOMPARE(got.rgb(), qRgb(255 - in.red(), 255 - in.green(), 255 - in.blue()));
                break;
            case AdjustmentType::Levels:
                QCOMPARE(got.rgb(), in.rgb());
                break;
            default:
                // Threshold's pixels are not compared one by one; their channel values are
                // gathered and judged together after the loop.
                values.insert(got.red());
                values.insert(got.green());
                values.insert(got.blue());
                break;
            }
        }
    // Equality with the set asks for both ends: a value in between fails, and so does a result
    // that is all black or all white.
    if (AdjustmentType(type) == AdjustmentType::Threshold)
        QCOMPARE(values, (std::set<int>{0, 255}));
}

void TestTextureAdjustDialog::previewProtocol_data() {
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

// Counts the callbacks after each step, so a missing preview and a surplus one both fail. The
// expected run is 1 at open, 2 after the slider, 3 (null) with Preview off, 4 with it on again,
// and 5 (null) at close.
void TestTextureAdjustDialog::previewProtocol() {
    QFETCH(bool, accept);
    // The two sizes differ, so using the full image where the preview belongs, or the reverse,
    // shows up.
    const QImage full = gradient(64, 32), preview = gradient(16, 8);
    Recorded recorded;
    auto dialog =
        std::make_unique<TextureAdjustDialog>(AdjustmentType::Levels, full, preview, recorded.callback());
    // One preview at open, of the preview-size image.
    QCOMPARE(recorded.images.size(), 1);
    QCOMPARE(recorded.images[0], dialog->applyTo(preview));
    QCOMPARE(recorded.images[0].size(), preview.size());

    // Searched from the Levels page, not from the dialog, so a slider of the same name on another
    // page cannot be picked up.
    auto* inputBlack =
        page(*dialog, AdjustmentType::Levels)->findChild<QSlider*>(QStringLiteral("Input black"));
    QVERIFY(inputBlack);
    inputBlack->setValue(60);
    QCOMPARE(recorded.images.size(), 2);
    // Needed beside the next check: applyTo() uses the dialog's current state, so the two would
    // agree even if the slider did nothing.
    QVERIFY(recorded.images[1] != recorded.images[0]);
    QCOMPARE(recorded.images[1], dialog->applyTo(preview));

    dialog->previewCheck()->setChecked(false);
    QCOMPARE(recorded.images.size(), 3);
    // A null image tells the listener to drop the preview and show its own picture again.
    QVERIFY(recorded.images[2].isNull());
    // Nothing comes back while Preview is off, however the controls move.
    inputBlack->setValue(80);
    QCOMPARE(recorded.images.size(), 3);
    dialog->previewCheck()->setChecked(true);
    QCOMPARE(recorded.images.size(), 4);
    // This preview already carries the 80 set while Preview was off; the move was held back, not
    // lost.
    QCOMPARE(recorded.images[3], dialog->applyTo(preview));

    if (accept)
        pressOk(dialog.get());
    else
        pressCancel(dialog.get());
    // OK and Cancel both end with a null image, so the listener is never left showing a preview of
    // a closed dialog.
    QCOMPARE(recorded.images.size(), 5);
    QVERIFY(recorded.images[4].isNull());
    QCOMPARE(dialog->result(), accept ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // The accepted result is computed from the full image, not enlarged from the preview. After
    // Cancel there is no result at all.
    if (accept)
        QCOMPARE(dialog->adjustedImage(), dialog->applyTo(full));
    else
        QVERIFY(dialog->adjustedImage().isNull());
}

void TestTextureAdjustDialog::dialogOnTheEditor() {
    TextureEditorDialog editor(gradient(32, 32), QStringLiteral("Sky"), true, false);
    QAction* entry = menuEntry(editor, "adjustmentsButton", QStringLiteral("Selective Colour..."));
    QVERIFY(entry);
    // A failed check inside the lambda leaves only the lambda. This flag proves, outside it, that
    // the dialog did open.
    bool seen = false;
    whenModal<TextureAdjustDialog>([&](TextureAdjustDialog* dialog) {
        seen = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Texture Adjustment"));
        QVERIFY(!dialog->blendRow()->isVisible());
        QVERIFY(!dialog->findChild<QWidget*>(QStringLiteral("blendPresetCustomise"))->isVisible());
        // The plain "Selective Colour..." entry stands for OldSelectiveColour; SelectiveColourPlus
        // is one of the closed rows below.
        QCOMPARE(dialog->pages()->currentWidget(), page(*dialog, AdjustmentType::OldSelectiveColour));
        QComboBox* combo = dialog->typeCombo();
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        // Row i of the combo belongs to adjustmentTypeOrder[i], so closed types keep their row and
        // are only disabled; the indexes stay aligned.
        for (size_t i = 0; i < adjustmentTypeOrder.size(); ++i) {
            const AdjustmentType type = adjustmentTypeOrder[i];
            const bool closed = type == AdjustmentType::SelectiveColourPlus ||
                                type == AdjustmentType::ColourLookup || type == AdjustmentType::GradientMap;
            QCOMPARE(model->item(int(i))->flags() == Qt::NoItemFlags, closed);
            if (!closed)
                QVERIFY(model->item(int(i))->flags() & Qt::ItemIsSelectable);
        }
        // A click on a closed row in the open list leaves the type as it was.
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        // The list may take a few turns of the event loop to appear, and the click needs its final
        // layout.
        QTRY_VERIFY(list->isVisible());
        const QModelIndex lookup = model->index(adjustmentTypeIndex(AdjustmentType::ColourLookup), 0);
        const QPoint at = list->visualRect(lookup).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        // A click on a disabled row may leave the list open, and it must be gone before the dialog
        // is cancelled.
        if (list->isVisible())
            combo->hidePopup();
        QCOMPARE(combo->currentIndex(), adjustmentTypeIndex(AdjustmentType::OldSelectiveColour));
        // The combo and the layer are checked apart, since the layer could have changed type while
        // the combo showed the old row.
        QCOMPARE(dialog->adjustLayer()->adjustment.type, AdjustmentType::OldSelectiveColour);
        pressCancel(dialog);
    });
    // Blocks until the dialog is answered, so the locals captured by reference are still alive and
    // `seen` is settled on the next line.
    entry->trigger();
    QVERIFY(seen);
    QCOMPARE(editor.undoDepth(), 0);
}

void TestTextureAdjustDialog::theEditorShowsTheLivePreview() {
    const QImage texture = gradient(48, 48);
    TextureEditorDialog editor(texture, QStringLiteral("Sky"), true, false);
    editor.resize(900, 600);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    TextureTileView* view = editor.tileView();
    // The reference for both later grabs: the view must differ from it during the preview and
    // match it again after Cancel.
    const QImage before = view->grab().toImage();
    QImage whileOpen;
    whenModal<TextureAdjustDialog>([&](TextureAdjustDialog* dialog) {
        page(*dialog, AdjustmentType::HueSaturation)
            ->findChild<QSlider*>(QStringLiteral("Hue"))
            ->setValue(120);
        // Has to be grabbed inside the answer, while the dialog is open, because Cancel takes the
        // preview away.
        whileOpen = view->grab().toImage();
        pressCancel(dialog);
    });
    menuEntry(editor, "adjustmentsButton", QStringLiteral("Hue/Saturation..."))->trigger();
    QVERIFY(!whileOpen.isNull());
    QVERIFY(whileOpen != before);
    QCOMPARE(view->grab().toImage(), before);
    // The preview is only shown: the editor's own image stays as it was, and no undo step is left
    // behind.
    QCOMPARE(editor.baseImage(), texture);
    QVERIFY(!editor.findChild<QPushButton*>(QStringLiteral("undoButton"))->isEnabled());
}

void TestTextureAdjustDialog::acceptedAdjustmentIsOneUndoStep() {
    const QImage texture = gradient(40, 20);
    TextureEditorDialog editor(texture, QStringLiteral("Sky"), true, false);
    auto* offsetX = editor.findChild<QSlider*>(QStringLiteral("offsetXSlider"));
    // The slider counts in per cent of the width: 25 on a 40 pixel wide texture is the shift of 10
    // pixels expected below.
    offsetX->setValue(25);
    whenModal<TextureAdjustDialog>([](TextureAdjustDialog* dialog) { pressOk(dialog); });
    menuEntry(editor, "adjustmentsButton", QStringLiteral("Invert..."))->trigger();

    // The adjustment works on the texture as shifted, so the expected image is wrapped first.
    // InvertRgb then leaves alpha alone.
    QImage expected = offsetWrap(texture, 10, 0);
    expected.invertPixels(QImage::InvertRgb);
    QCOMPARE(editor.baseImage(), expected);
    // The shift is now part of the base image, so the slider returns to 0; left at 25 it would
    // shift the picture a second time.
    QCOMPARE(offsetX->value(), 0);
    QCOMPARE(editor.undoDepth(), 1);
    editor.undo();
    QCOMPARE(editor.baseImage(), texture);
    // One undo brings back the image and the slider together, which is why the depth above is 1.
    QCOMPARE(offsetX->value(), 25);
}

void TestTextureAdjustDialog::acceptedWithoutAResultChangesNothing() {
    Recorded recorded;
    // The full image is null while the preview is a real one, so OK has nothing to compute from.
    TextureAdjustDialog dialog(AdjustmentType::Invert, QImage(), gradient(8, 8), recorded.callback());
    pressOk(&dialog);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Accepted does not promise an image: whoever reads the result has to check it for null as
    // well.
    QVERIFY(dialog.adjustedImage().isNull());
    QVERIFY(recorded.images.last().isNull());
}

void TestTextureAdjustDialog::manyDialogsComeAndGo() {
    // Each dialog's layer must outlive the base dialog's destructor and go with the dialog; run
    // under the address sanitizer this catches a layer freed too early.
    const QImage texture = gradient(24, 24);
    int runs = 0;
    for (int round = 0; round < 2; ++round)
        for (AdjustmentType type : adjustmentTypeOrder) {
            // These three types are closed for textures, the same ones dialogOnTheEditor() finds
            // disabled.
            if (type == AdjustmentType::SelectiveColourPlus || type == AdjustmentType::ColourLookup ||
                type == AdjustmentType::GradientMap)
                continue;
            int previews = 0;
            auto* dialog =
                new TextureAdjustDialog(type, texture, texture, [&previews](const QImage&) { ++previews; });
            // The layer's owner is a child of the dialog, so it goes with it.
            QPointer<QObject> holder =
                dialog->findChild<QObject*>(QStringLiteral("textureAdjustLayerHolder"));
            QVERIFY(holder);
            // With the dialog as context the click is delivered inside exec()'s event loop, and is
            // dropped if the dialog goes first.
            QTimer::singleShot(0, dialog, [dialog] { pressOk(dialog); });
            QCOMPARE(dialog->exec(), int(QDialog::Accepted));
            // The layer must still be readable after exec() returns, right up to the delete.
            QCOMPARE(dialog->adjustLayer()->adjustment.type, type);
            QVERIFY(!dialog->adjustedImage().isNull());
            delete dialog;
            QVERIFY(holder.isNull());
            // At least the preview at open and the null one at close.
            QVERIFY(previews >= 2);
            ++runs;
        }
    // Two rounds of the ten types that are not closed. A type added to adjustmentTypeOrder changes
    // this number.
    QCOMPARE(runs, 20);
}

void TestTextureAdjustDialog::adjustmentKeys() {
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    // Stored before the editor is built, so the new menu entries are expected to carry the key
    // from the start.
    registry.storeBinding(QStringLiteral("image.adjustLevels"),
                          QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
    {
        TextureEditorDialog editor(gradient(16, 16), QStringLiteral("Sky"), true, false);
        QAction* levels = menuEntry(editor, "adjustmentsButton", QStringLiteral("Levels..."));
        QCOMPARE(levels->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F7")));
        // This context lets the key work from any child of the editor but not from other windows.
        // It needs the action added to the editor itself, which the next line checks.
        QCOMPARE(levels->shortcutContext(), Qt::WidgetWithChildrenShortcut);
        QVERIFY(editor.actions().contains(levels));
        editor.show();
        QApplication::setActiveWindow(&editor);
        // Shortcuts are matched only in the active window, so the key press has to wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        AdjustmentType opened = AdjustmentType::None;
        whenModal<TextureAdjustDialog>([&](TextureAdjustDialog* dialog) {
            opened = dialog->adjustLayer()->adjustment.type;
            pressCancel(dialog);
        });
        // Sent to the name field on purpose: the key must work while the user is in a text box.
        QTest::keyClick(editor.findChild<QWidget*>(QStringLiteral("nameEdit")), Qt::Key_F7,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(opened, AdjustmentType::Levels);
        // Entries without a shortcut id have none.
        QVERIFY(menuEntry(editor, "adjustmentsButton", QStringLiteral("Vibrance..."))->shortcut().isEmpty());
    }
    // An empty sequence unbinds the command, and the editor built after it must show no key.
    registry.storeBinding(QStringLiteral("image.adjustLevels"), QKeySequence());
    TextureEditorDialog editor(gradient(16, 16), QStringLiteral("Sky"), true, false);
    QVERIFY(menuEntry(editor, "adjustmentsButton", QStringLiteral("Levels..."))->shortcut().isEmpty());
}

void TestTextureAdjustDialog::filtersMenu() {
    TextureEditorDialog editor(gradient(16, 16), QStringLiteral("Sky"), true, false);
    QStringList adjustments;
    for (QAction* a : editor.findChild<QToolButton*>(QStringLiteral("adjustmentsButton"))->menu()->actions())
        adjustments << a->text();
    QCOMPARE(adjustments, (QStringList{"Levels...", "Curves...", "Brightness/Contrast...",
                                       "Hue/Saturation...", "Vibrance...", "Colour Balance...",
                                       "Selective Colour...", "Threshold...", "Posterise...", "Invert..."}));
    QStringList filters, expected;
    for (QAction* a : editor.findChild<QToolButton*>(QStringLiteral("filtersButton"))->menu()->actions())
        filters << a->text();
    // Built from the registry, so a new filter is expected in the menu without a change here,
    // while the adjustments above are a fixed list in a fixed order.
    for (const FilterEntry& entry : kernelFilterRegistry())
        expected << entry.name + QStringLiteral("...");
    QCOMPARE(filters, expected);
    auto* button = editor.findChild<QToolButton*>(QStringLiteral("adjustmentsButton"));
    QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

void TestTextureAdjustDialog::filtersWithoutACanvas() {
    const QImage texture = gradient(16, 16);
    TextureEditorDialog editor(texture, QStringLiteral("Sky"), true, false);
    auto* filters = editor.findChild<QToolButton*>(QStringLiteral("filtersButton"));
    QVERIFY(!filters->isEnabled());
    QCOMPARE(filters->toolTip(), QStringLiteral("Filters need the canvas to be open"));
    QString title, text;
    // Armed before runFilter(), because the message box holds that call until it is answered.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Called directly since the button is disabled: runFilter() must refuse by itself, with a
    // message and without touching the image or the undo stack.
    editor.runFilter(kernelFilterRegistry().front().create());
    QCOMPARE(title, QStringLiteral("Filters"));
    QCOMPARE(text, QStringLiteral("Filters need the canvas to be open."));
    QCOMPARE(editor.baseImage(), texture);
    QCOMPARE(editor.undoDepth(), 0);
}

// The Q_OBJECT class is defined in a .cpp, so the .moc include below is needed; without it the
// class's meta-object is missing at link time.
QTEST_MAIN(TestTextureAdjustDialog)
#include "test_texture_adjust_dialog.moc"
