/*
 * Places a colour wheel and the controls that float over it by hand, without a layout. The
 * constructor adopts the two widgets it is given, creates the buttons and runs layoutButtons once;
 * after that each resize runs it again.
 */
#include "ui/colour/wheel_area.h"

#include <QToolButton>

#include "ui/colour/colour_wheel.h"
#include "ui/colour/fg_bg_widget.h"

namespace vesk {

namespace {

const char* const kRoundButtonStyle =
    "QToolButton{border:1px solid rgba(255,255,255,45);border-radius:11px;background:rgba(20,20,20,150);"
    "color:#ddd;}QToolButton:hover{background:rgba(255,255,255,40);}QToolButton::menu-indicator{image:none;}";

QToolButton* roundButton(QWidget* parent, const QString& text, const QString& tooltip) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setStyleSheet(QString::fromLatin1(kRoundButtonStyle));
    return button;
}

} // namespace

WheelArea::WheelArea(ColourWheel* wheel, FgBgWidget* fgBg, QWidget* parent)
    : QWidget(parent), wheel_(wheel), fgBg_(fgBg) {
    // From here on the area owns the wheel and the pair through Qt's parent-child tree and deletes
    // them with itself.
    wheel_->setParent(this);
    fgBg_->setParent(this);
    quantiseButton_ = roundButton(this, QStringLiteral("Q"), tr("Quantise (bit-depth reduction)"));
    quantiseButton_->setFixedSize(22, 22);
    cycleButton_ = roundButton(this, QStringLiteral("O"), tr("Cycle colour wheel layout"));
    cycleButton_->setFixedSize(22, 22);
    groupsButton_ = roundButton(this, QString(QChar(0x2630)), tr("Choose which slider groups to show"));
    groupsButton_->setFixedHeight(22);
    groupsButton_->setPopupMode(QToolButton::InstantPopup);
    setMinimumHeight(150);
    layoutButtons();
}

void WheelArea::layoutButtons() {
    const int w = width();
    const int h = height();
    wheel_->setGeometry(rect());
    fgBg_->move(2, 2);
    fgBg_->raise();
    quantiseButton_->move(2, h - 24);
    quantiseButton_->raise();
    cycleButton_->move(w - 46, h - 24);
    cycleButton_->raise();
    // The width follows the content, so it has to be settled before the move that uses it. At w =
    // 300 the cycle button covers 254 to 276 and this one ends at 250, a gap of 4.
    groupsButton_->adjustSize();
    groupsButton_->move(w - groupsButton_->width() - 50, h - 24);
    groupsButton_->raise();
}

void WheelArea::resizeEvent(QResizeEvent*) {
    layoutButtons();
}

} // namespace vesk
