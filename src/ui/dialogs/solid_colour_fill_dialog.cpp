/*
 * Lets the user pick a fill colour with alpha and shows it as an icon on a button. The colour is
 * not stored in this class: it is read through working() and written through workingFill(), both
 * from the base class. After a pick the order is store, redraw the swatch, then call
 * workingChanged().
 */
#include "ui/dialogs/solid_colour_fill_dialog.h"

#include "ui/dialogs/colour_prompt.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/wheel_blocker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
constexpr QSize kSwatchSize(152, 20);

// Channels are limited to 0 to 1 for display and for the prompt's start colour, so 1.5 shows as
// 1.0; the stored colour is not altered here.
QColor toQColor(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                            std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f));
}
} // namespace

SolidColourFillDialog::SolidColourFillDialog(Layer* layer, CanvasWidget* canvas, Document* document,
                                             QWidget* parent)
    : FillLayerDialog(layer, canvas, document, parent) {
    setWindowTitle(QStringLiteral("Colour Fill"));
    setMinimumWidth(280);
    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Colour:"), this));
    colourButton_ = new QPushButton(this);
    colourButton_->setFixedSize(160, 28);
    colourButton_->setFocusPolicy(Qt::NoFocus);
    colourButton_->setToolTip(QStringLiteral("Pick the colour this layer fills with."));
    colourButton_->setIconSize(kSwatchSize);
    row->addWidget(colourButton_, 1);
    root->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    connect(colourButton_, &QPushButton::clicked, this, &SolidColourFillDialog::chooseColour);
    // Needs the button to exist already, as it sets the button's icon.
    redrawSwatch();
    ui::installWheelBlocker(this, this);
    ui::centreDialogOnParentWindow(this);
}

QPixmap SolidColourFillDialog::swatch(const QColor& colour, QSize size) {
    QPixmap pm(size);
    pm.fill(QColor(80, 80, 80));
    QPainter p(&pm);
    const QColor square(56, 56, 56);
    // Squares are 6 pixels wide and 12 apart, and odd rows start 6 pixels in, which makes the
    // checkerboard.
    for (int y = 0, row = 0; y < size.height(); y += 6, ++row)
        for (int x = (row % 2) ? 6 : 0; x < size.width(); x += 12)
            p.fillRect(QRect(x, y, 6, 6), square);
    // Painted over the squares with normal blending, so a translucent colour lets them show
    // through and an opaque one hides them.
    p.fillRect(pm.rect(), colour);
    p.setPen(QPen(QColor(32, 32, 32), 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the rectangle's size, so the size is reduced by
    // 1 to keep the right and bottom edges inside the pixmap.
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    p.end();
    return pm;
}

void SolidColourFillDialog::redrawSwatch() {
    colourButton_->setIcon(QIcon(swatch(toQColor(working().colour), kSwatchSize)));
}

void SolidColourFillDialog::chooseColour() {
    const QColor chosen =
        ui::askForColour(toQColor(working().colour), this, QStringLiteral("Fill Colour"), true);
    // Without a valid answer the working colour and the swatch stay as they are, and
    // workingChanged() is not called.
    if (!chosen.isValid())
        return;
    // Stored before the redraw, because redrawSwatch() takes its colour from working() and not
    // from the answer. Alpha is kept here.
    workingFill().colour =
        Colour{float(chosen.redF()), float(chosen.greenF()), float(chosen.blueF()), float(chosen.alphaF())};
    redrawSwatch();
    workingChanged();
}

} // namespace vesk
