/*
 * Shows an image scaled to fit, lets the user click a colour in it and returns that colour through
 * the dialog's result. The view's picked signal runs showPicked, which stores the colour and
 * unlocks OK; its committed signal closes the dialog, as OK does.
 */
#include "ui/commands/canvas_sample_dialog.h"

#include "ui/colour/sample_view.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

CanvasSampleDialog::CanvasSampleDialog(QWidget* parent, const QImage& image) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Sample colour from image"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Click the image to sample a target colour."), this));

    // Scales into 460 by 360 with the proportions kept: 4000 by 3000 becomes 460 by 345. A very
    // flat image can round to nothing, as 10000 by 10 gives a height of 0, and then takes the
    // fallback size, as an empty image does.
    QSize viewSize = image.size().isEmpty() ? QSize() : image.size().scaled(460, 360, Qt::KeepAspectRatio);
    if (viewSize.isEmpty())
        viewSize = QSize(320, 200);
    view_ = new SampleView(this, image);
    view_->setFixedSize(viewSize);
    view_->setMouseTracking(true);
    view_->setCursor(Qt::CrossCursor);
    layout->addWidget(view_, 0, Qt::AlignCenter);

    auto* row = new QHBoxLayout;
    swatch_ = new QLabel(this);
    swatch_->setFixedSize(40, 20);
    swatch_->setStyleSheet(QStringLiteral("background:#000; border:1px solid #555;"));
    value_ = new QLabel(QStringLiteral("-"), this);
    row->addWidget(swatch_);
    row->addWidget(value_, 1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // Stays off until showPicked has run, so OK cannot accept the dialog without a sample.
    ok_->setEnabled(false);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(view_, &SampleView::picked, this, &CanvasSampleDialog::showPicked);
    // The same rule for the view's own way of closing the dialog.
    connect(view_, &SampleView::committed, this, [this] {
        if (hasSample_)
            accept();
    });
}

void CanvasSampleDialog::showPicked(Colour c) {
    sampledColour_ = c;
    hasSample_ = true;
    ok_->setEnabled(true);
    // The fractions are cut to whole bytes for display only, so 0.5 shows as 127, or 7F. The
    // stored sample keeps its full precision.
    const int r = int(c.r * 255.0f);
    const int g = int(c.g * 255.0f);
    const int b = int(c.b * 255.0f);
    swatch_->setStyleSheet(
        QStringLiteral("background:rgb(%1,%2,%3); border:1px solid #555;").arg(r).arg(g).arg(b));
    value_->setText(QStringLiteral("#%1%2%3")
                        .arg(r, 2, 16, QLatin1Char('0'))
                        .arg(g, 2, 16, QLatin1Char('0'))
                        .arg(b, 2, 16, QLatin1Char('0'))
                        .toUpper());
}

} // namespace vesk
