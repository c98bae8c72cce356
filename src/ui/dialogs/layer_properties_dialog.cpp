/*
 * Edits a layer's name, lock, colour tag, blend mode and blend-if data in one form filled from the
 * layer. Tag, blend mode and blend-if changes are written to the shared layer at once and
 * announced with previewChanged, whereas name and lock stay in their widgets. applyTo then copies
 * all five from the form into whichever layer the caller passes. The dialog also grows as the
 * blend-if editor gains custom rows, measured from a height recorded once the event loop runs.
 */
#include "ui/dialogs/layer_properties_dialog.h"

#include "document/layers/layer.h"
#include "ui/adjust/blend_if_widget.h"
#include "ui/dialogs/colour_prompt.h"
#include "ui/layers/layer_colour_labels.h"
#include "ui/layers/layer_thumbnails.h"
#include "ui/widgets/blend_mode_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr int kThumbWidth = 56;
constexpr int kThumbHeight = 44;

QLabel* makeThumb(const QPixmap& pixmap, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(kThumbWidth, kThumbHeight);
    label->setStyleSheet(QStringLiteral("border:1px solid #444;"));
    label->setPixmap(pixmap);
    return label;
}

QToolButton* makeTagButton(const QIcon& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(20, 20);
    button->setIconSize(QSize(16, 16));
    button->setIcon(icon);
    button->setToolTip(tip);
    return button;
}

QIcon noColourIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    p.drawLine(1, 1, 14, 14);
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.drawRect(0, 0, 14, 14);
    p.end();
    return QIcon(pm);
}

QIcon filledIcon(const QColor& colour) {
    QPixmap pm(16, 16);
    pm.fill(colour);
    return QIcon(pm);
}

} // namespace

LayerPropertiesDialog::LayerPropertiesDialog(std::shared_ptr<Layer> layer, QWidget* parent)
    : QDialog(parent), layer_(std::move(layer)) {
    setWindowTitle(QStringLiteral("Layer Properties"));
    setMinimumWidth(380);
    auto* root = new QVBoxLayout(this);
    // The parameter was moved from, so the layer is reached through the member.
    Layer& l = *layer_;
    tag_ = l.colourTag;

    auto* thumbs = new QHBoxLayout;
    thumbs->setSpacing(4);
    thumbs->addStretch();
    // A layer without pixels still gets an empty framed box, while the mask box below appears only
    // if there is a mask.
    pixelThumb_ =
        makeThumb(l.pixels ? renderLayerThumbnail(*l.pixels, kThumbWidth, kThumbHeight) : QPixmap(), this);
    thumbs->addWidget(pixelThumb_);
    if (l.mask) {
        maskThumb_ = makeThumb(renderMaskThumbnail(*l.mask, kThumbWidth, kThumbHeight), this);
        thumbs->addWidget(maskThumb_);
    }
    thumbs->addStretch();
    root->addLayout(thumbs);

    auto* group = new QGroupBox(QStringLiteral("Layer"), this);
    auto* form = new QFormLayout(group);
    auto* nameRow = new QHBoxLayout;
    nameEdit_ = new QLineEdit(QString::fromStdString(l.name), group);
    lockedCheck_ = new QCheckBox(QStringLiteral("Locked"), group);
    lockedCheck_->setChecked(l.locked);
    nameRow->addWidget(nameEdit_, 1);
    nameRow->addWidget(lockedCheck_);
    form->addRow(QStringLiteral("Name:"), nameRow);

    auto* colourRow = new QHBoxLayout;
    colourRow->setSpacing(3);
    noColourButton_ = makeTagButton(noColourIcon(), QStringLiteral("No colour"), group);
    connect(noColourButton_, &QToolButton::clicked, this, [this] { setTag(QColor()); });
    colourRow->addWidget(noColourButton_);
    for (const LayerColourLabel& label : layerColourLabels()) {
        QToolButton* button = makeTagButton(filledIcon(label.colour), label.name, group);
        // Copied so the lambda owns its colour after the loop reference is gone.
        const QColor colour = label.colour;
        connect(button, &QToolButton::clicked, this, [this, colour] { setTag(colour); });
        colourRow->addWidget(button);
        tagButtons_.append(button);
    }
    customColourButton_ = new QToolButton(group);
    customColourButton_->setText(QStringLiteral("…"));
    customColourButton_->setToolTip(QStringLiteral("Custom colour..."));
    customColourButton_->setFixedSize(20, 20);
    connect(customColourButton_, &QToolButton::clicked, this, &LayerPropertiesDialog::chooseCustomColour);
    colourRow->addWidget(customColourButton_);
    tagSwatch_ = new QLabel(group);
    tagSwatch_->setFixedSize(32, 20);
    colourRow->addWidget(tagSwatch_);
    colourRow->addStretch();
    form->addRow(QStringLiteral("Colour:"), colourRow);

    blendCombo_ = new QComboBox(group);
    ui::populateBlendModeCombo(blendCombo_);
    // Rows are matched by their item data, so they must be filled in first. Selecting before the
    // connect keeps this from writing to the layer or emitting previewChanged.
    ui::selectComboItemByData(blendCombo_, l.blendMode);
    connect(blendCombo_, &QComboBox::currentIndexChanged, this, [this](int row) {
        const QVariant data = blendCombo_->itemData(row);
        if (!data.isValid())
            return;
        layer_->blendMode = BlendMode(data.toInt());
        emit previewChanged();
    });
    form->addRow(QStringLiteral("Blend Mode:"), blendCombo_);
    root->addWidget(group);

    auto* blendIfGroup = new QGroupBox(QStringLiteral("Blend If"), this);
    auto* blendIfLayout = new QVBoxLayout(blendIfGroup);
    blendIfEditor_ = new BlendIfWidget(blendIfGroup);
    // Loaded before dataChanged is connected, for the same reason as the blend mode.
    blendIfEditor_->setData(l.blendIf);
    blendIfLayout->addWidget(blendIfEditor_);
    // The stretch of 1 hands extra dialog height to this group, which holds the custom rows.
    root->addWidget(blendIfGroup, 1);
    connect(blendIfEditor_, &BlendIfWidget::dataChanged, this, [this](const BlendIfData& data) {
        layer_->blendIf = data;
        emit previewChanged();
    });
    // Deferred to the event loop, so the resize runs after the editor's own handler has returned.
    // With this as context, the call is dropped if the dialog is destroyed first.
    connect(blendIfEditor_, &BlendIfWidget::customChannelsChanged, this,
            [this] { QTimer::singleShot(0, this, &LayerPropertiesDialog::fitToCustomChannels); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    redrawSwatch();
    // The layout has not settled inside the constructor, so the base height is read once events
    // are processed.
    QTimer::singleShot(0, this, [this] { initialHeight_ = height(); });
}

QString LayerPropertiesDialog::layerName() const {
    return nameEdit_->text();
}

const BlendIfData& LayerPropertiesDialog::blendIf() const {
    return blendIfEditor_->data();
}

bool LayerPropertiesDialog::locked() const {
    return lockedCheck_->isChecked();
}

// Empty when the current row has no valid data or nothing is selected, in which case applyTo
// leaves the target's mode alone.
std::optional<BlendMode> LayerPropertiesDialog::blendMode() const {
    const QVariant data = blendCombo_->currentData();
    if (!data.isValid())
        return std::nullopt;
    return BlendMode(data.toInt());
}

void LayerPropertiesDialog::applyTo(Layer& layer) const {
    layer.name = layerName().toStdString();
    if (const std::optional<BlendMode> mode = blendMode())
        layer.blendMode = *mode;
    layer.locked = locked();
    layer.blendIf = blendIf();
    layer.colourTag = tag_;
}

void LayerPropertiesDialog::fitToCustomChannels() {
    // Each custom row adds its own height; the dialog grows with them up to most of the screen,
    // and the rows scroll beyond that.
    const QScreen* s = screen();
    const int available = s ? s->availableGeometry().height() : 900;
    const int rows = int(blendIfEditor_->data().custom.size());
    // With 900 available and an initial height of 500, one row gives 637; two would give 774 and
    // are held to 765. Removing all rows returns to 500, since the sum starts from the initial
    // height and not the current one.
    resize(width(), std::min(int(std::floor(0.85 * available)), initialHeight_ + 137 * rows));
}

void LayerPropertiesDialog::setTag(const QColor& tag) {
    // The member, which applyTo reads, and the layer change together before the signal, so
    // listeners see the new tag. An invalid colour means no tag.
    tag_ = tag;
    layer_->colourTag = tag;
    redrawSwatch();
    emit previewChanged();
}

void LayerPropertiesDialog::chooseCustomColour() {
    // Mid grey is only the starting colour for an untagged layer; cancelling returns an invalid
    // colour and keeps the current tag.
    const QColor start = tag_.isValid() ? tag_ : QColor(120, 120, 120);
    const QColor chosen = ui::askForColour(start, this, QStringLiteral("Layer Colour"), true);
    if (chosen.isValid())
        setTag(chosen);
}

void LayerPropertiesDialog::redrawSwatch() {
    QPixmap pm(tagSwatch_->size());
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // With a one-pixel pen, drawRect covers one pixel more than the width and height it is given,
    // so the 32 by 20 swatch uses 31 by 19 to keep its right and bottom edges visible.
    const QRect outline = pm.rect().adjusted(0, 0, -1, -1);
    if (tag_.isValid()) {
        p.fillRect(pm.rect(), tag_);
        p.setPen(QPen(QColor(80, 80, 80), 1, Qt::SolidLine));
    } else {
        p.setPen(QPen(QColor(140, 140, 140), 1, Qt::DashLine));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRect(outline);
    p.end();
    tagSwatch_->setPixmap(pm);
}

} // namespace vesk
