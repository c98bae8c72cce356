// The texture editor's Adjustments and Filters: the program's own adjustment and filter dialogs
// run over the composed texture, shown live in the preview through previewOverride_, and baked
// as one undo step when accepted.
#include "ui/textures/texture_editor_dialog.h"

#include "document/layers/adjustment_data.h"
#include "document/document.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"
#include "filters/filter.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/textures/texture_adjust_dialog.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

namespace vesk {

namespace {

// One row of the Adjustments menu. The shortcut id is resolved to a key only when the menu is
// built, so these actions keep the binding that was in force at that moment.
struct AdjustmentEntry {
    const char* text;
    AdjustmentType type;
    const char* shortcutId; // null: no key
};

constexpr AdjustmentEntry kAdjustmentEntries[] = {
    {"Levels...", AdjustmentType::Levels, "image.adjustLevels"},
    {"Curves...", AdjustmentType::Curves, "image.adjustCurves"},
    {"Brightness/Contrast...", AdjustmentType::BrightnessContrast, nullptr},
    {"Hue/Saturation...", AdjustmentType::HueSaturation, "image.adjustHueSaturation"},
    {"Vibrance...", AdjustmentType::Vibrance, nullptr},
    {"Colour Balance...", AdjustmentType::ColourBalance, nullptr},
    {"Selective Colour...", AdjustmentType::OldSelectiveColour, nullptr},
    {"Threshold...", AdjustmentType::Threshold, nullptr},
    {"Posterise...", AdjustmentType::Posterise, nullptr},
    {"Invert...", AdjustmentType::Invert, "layer.invertMask"},
};

// How often the filter dialog's live result, which it writes into the document's layer, is
// read back into the preview.
constexpr int kFilterPreviewPollMs = 150;

// InstantPopup opens the menu on a plain press, as the button has no action of its own. The menu
// is a child of the button and is destroyed with it.
QToolButton* makeMenuButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setText(text);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace

void TextureEditorDialog::buildAdjustmentsMenu(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    QToolButton* adjustments = makeMenuButton(QStringLiteral("Adjustments"), "adjustmentsButton", this);
    for (const AdjustmentEntry& entry : kAdjustmentEntries) {
        QAction* action = adjustments->menu()->addAction(QString::fromLatin1(entry.text));
        if (entry.shortcutId) {
            const QKeySequence key = ShortcutRegistry::instance().binding(QLatin1String(entry.shortcutId));
            if (!key.isEmpty()) {
                action->setShortcut(key);
                // This context limits the key to the widgets the action has been added to and
                // their children, which is why the action is also added to the editor below.
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            }
        }
        const AdjustmentType type = entry.type;
        connect(action, &QAction::triggered, this, [this, type] { runAdjustment(type); });
        // On the editor too, so that the key works anywhere inside it, not only in the open menu.
        addAction(action);
    }
    row->addWidget(adjustments);

    filtersButton_ = makeMenuButton(QStringLiteral("Filters"), "filtersButton", this);
    for (const FilterEntry& entry : kernelFilterRegistry()) {
        QAction* action = filtersButton_->menu()->addAction(QStringLiteral("%1...").arg(entry.name));
        // The factory is copied into the lambda and called on each click, because runFilter takes
        // ownership of the filter and moves it into a dialog.
        connect(action, &QAction::triggered, this, [this, create = entry.create] { runFilter(create()); });
    }
    row->addWidget(filtersButton_);
    layout->addLayout(row);
}

void TextureEditorDialog::runAdjustment(AdjustmentType type) {
    if (previewSource_.isNull())
        return;
    // Both sizes are composed before the dialog opens, so the adjustment starts from what the live
    // controls show: the full image for the result, the preview one for display.
    const QImage full = composePreview(baseImage_);
    const QImage preview = composePreview(previewSource_);
    QImage adjusted;
    bool accepted = false;
    {
        TextureAdjustDialog dialog(
            type, full, preview,
            [this](const QImage& image) {
                previewOverride_ = image;
                refreshPreview();
            },
            this);
        accepted = dialog.exec() == QDialog::Accepted;
        adjusted = dialog.adjustedImage();
    }
    // The override goes after Cancel as well as after OK; left in place, it would go on hiding the
    // composed preview.
    previewOverride_ = QImage();
    refreshPreview();
    // The transform ignores its input, since the adjusted image was already made from the full
    // composition. The bake still records the undo entry and puts the live controls back to
    // neutral, so their values are not applied a second time.
    if (accepted && !adjusted.isNull())
        bake([&adjusted](const QImage&) { return adjusted; });
}

void TextureEditorDialog::runFilter(std::unique_ptr<Filter> filter) {
    if (!filter || previewSource_.isNull())
        return;
    if (!canvas_) {
        QMessageBox::information(this, QStringLiteral("Filters"),
                                 QStringLiteral("Filters need the canvas to be open."));
        return;
    }
    const QImage composed = composePreview(baseImage_);
    // A throwaway document of the texture's own size gives the filter dialog a layer to write to,
    // so no open document is touched.
    auto document = std::make_shared<Document>(composed.width(), composed.height(), 256, uint8_t(0),
                                               CanvasShape::Rectangle);
    document->layers->setActiveIndex(0);
    // This reference points into the local document, which therefore has to outlive both the timer
    // and the dialog below.
    TiledCanvas& pixels = *document->layers->activeLayer()->pixels;
    pixels.loadFromImage(composed);

    QTimer poll;
    poll.setInterval(kFilterPreviewPollMs);
    // The timer fires inside the dialog's event loop. Each tick scales the layer to exactly the
    // size of previewSource_, so the override takes its place in the preview without a change of
    // size.
    connect(&poll, &QTimer::timeout, this, [this, &pixels] {
        previewOverride_ =
            pixels.toImage().scaled(previewSource_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        refreshPreview();
    });
    poll.start();
    bool accepted = false;
    {
        FilterDialog dialog(document, canvas_, std::move(filter), this, library_);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    // The timer stops before the override is cleared, as a later tick would set it again.
    poll.stop();
    previewOverride_ = QImage();
    refreshPreview();
    if (!accepted)
        return;
    // The layer is read only after acceptance. On Cancel the document is simply dropped, whatever
    // the dialog left in it.
    const QImage result = toRgba8888(pixels.toImage());
    if (!result.isNull())
        bake([&result](const QImage&) { return result; });
}

} // namespace vesk
