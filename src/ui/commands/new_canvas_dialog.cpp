#include "ui/commands/new_canvas_dialog.h"

#include "ui/commands/new_canvas_form.h"
#include "ui/widgets/dialog_functions.h"
#include "ui/widgets/growing_part_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

NewCanvasDialog::NewCanvasDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("New Canvas"));
    setMinimumWidth(360);
    setWindowFlag(Qt::Tool, true);
    auto* layout = new QVBoxLayout(this);
    form_ = new NewCanvasForm(true, nullptr, false);
    // The form grows with the challenge options; on a low screen it scrolls, and the buttons
    // below it stay in reach.
    formArea_ = new GrowingPartArea(form_, this);
    layout->addWidget(formArea_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    createButton_ = buttons->button(QDialogButtonBox::Ok);
    createButton_->setText(QStringLiteral("Create New Painting"));
    createButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #3c5a4a; border: 1px solid #55806a;  border-radius: 3px; color: "
        "#e2f1e6; "
        "padding: 5px 16px; }QPushButton:hover { background-color: #476b58; border-color: #6a9c83; }"
        "QPushButton:pressed { background-color: #2f4a3c; }QPushButton:disabled { background-color: #333a36; "
        "border-color: #4a544d;  color: #7d867f; }"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form_, &NewCanvasForm::sizeHintChanged, this, &NewCanvasDialog::fitToContent);
    // The round note grows the form too; once it is laid out the dialog follows.
    connect(form_->shapeCombo(), &QComboBox::currentIndexChanged, this,
            [this] { QTimer::singleShot(0, this, &NewCanvasDialog::fitToContent); });
}

void NewCanvasDialog::fitToContent() {
    formArea_->updateGeometry();
    // Shrinks with the form too; the toolkit holds a window it sizes to two thirds of the
    // screen, so the area then takes what room the screen has left.
    adjustSize();
    formArea_->fitDialog();
}

void NewCanvasDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ui::centreDialogOnParentWindow(this);
    ui::keepWindowOnScreen(this);
    raise();
    activateWindow();
    // The datestamp is the time the dialog opened, not when it was built.
    if (form_->autoNameBox()->isChecked())
        form_->refreshAutoName();
    form_->nameEdit()->setFocus(Qt::OtherFocusReason);
    form_->nameEdit()->selectAll();
}

} // namespace vesk
