/*
 * Edits one colour through three sliders, a swatch and Qt's colour dialog, which all meet in
 * colour_. A slider move rebuilds colour_ from the three positions, while setColour works the
 * other way and places the sliders from the colour. guard_ separates the two directions. The
 * dialog's result goes through setColour, which is silent, so pickColour calls the callback
 * itself.
 */
#include "ui/colour/hsb_editor.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>

namespace vesk {

namespace {

// Clamped for display only; the stored colour may keep components outside 0..1.
QColor opaque(const Colour& c) {
    return QColor::fromRgbF(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                            std::clamp(c.b, 0.0f, 1.0f), 1.0f);
}

QSlider* makeSlider(int maximum) {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, maximum);
    return slider;
}

} // namespace

ClickableSwatch::ClickableSwatch(QWidget* parent) : QWidget(parent) {
    setMinimumSize(64, 64);
    setCursor(Qt::PointingHandCursor);
}

void ClickableSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // An outline drawn with a one-pixel pen extends one pixel beyond the rectangle's width and
    // height, so the area is shrunk to keep it inside the widget.
    const QRect area = rect().adjusted(0, 0, -1, -1);
    p.fillRect(area, opaque(colour));
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
}

void ClickableSwatch::mousePressEvent(QMouseEvent*) {
    if (onClick)
        onClick();
}

HsbEditor::HsbEditor(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(3);
    grid->setColumnStretch(2, 1);
    auto* caption = new QLabel(title);
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    grid->addWidget(caption, 0, 0, 1, 2);
    swatch_ = new ClickableSwatch;
    swatch_->colour = colour_;
    swatch_->onClick = [this] { pickColour(); };
    grid->addWidget(swatch_, 1, 0, 3, 1);
    // Ends at 359 because 360 would be the same hue as 0.
    h_ = makeSlider(359);
    s_ = makeSlider(100);
    b_ = makeSlider(100);
    const std::pair<const char*, QSlider*> rows[] = {{"H", h_}, {"S", s_}, {"B", b_}};
    int row = 1;
    for (const auto& [name, slider] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(name)), row, 1);
        grid->addWidget(slider, row, 2);
        connect(slider, &QSlider::valueChanged, this, &HsbEditor::onSliderChanged);
        ++row;
    }
}

void HsbEditor::setColour(const Colour& colour) {
    colour_ = colour;
    const Colour::Hsv hsv = colour.toHsv();
    // setValue emits valueChanged at once; without the guard the handler would replace the exact
    // colour with one rebuilt from rounded, half-updated sliders.
    guard_ = true;
    // A near-grey has no useful hue. Otherwise the hue is rounded and wrapped: 359.7 becomes 360
    // and then 0.
    if (hsv.s > 0.001f)
        h_->setValue(int(hsv.h + 0.5f) % 360);
    s_->setValue(int(hsv.s * 100.0f + 0.5f));
    b_->setValue(int(hsv.v * 100.0f + 0.5f));
    guard_ = false;
    swatch_->colour = colour_;
    swatch_->update();
}

void HsbEditor::onSliderChanged() {
    if (guard_)
        return;
    // The result has whole-step precision and an alpha of 1, whatever the colour had before.
    colour_ =
        Colour::fromHsv(float(h_->value()), float(s_->value()) / 100.0f, float(b_->value()) / 100.0f, 1.0f);
    swatch_->colour = colour_;
    swatch_->update();
    if (onChange_)
        onChange_();
}

void HsbEditor::pickColour() {
    const QColor chosen = QColorDialog::getColor(opaque(colour_), this, QStringLiteral("Pick colour"));
    if (!chosen.isValid())
        return;
    setColour(Colour{float(chosen.redF()), float(chosen.greenF()), float(chosen.blueF()), 1.0f});
    if (onChange_)
        onChange_();
}

} // namespace vesk
