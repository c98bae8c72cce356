/*
 * Wraps one ramp editor in a window with OK and Cancel; edits live in the editor's anchor strip,
 * and both the stop list and the change signal are passed straight through from it.
 */
#include "ui/gradient/gradient_ramp_dialog.h"

#include "ui/gradient/gradient_anchors_widget.h"
#include "ui/gradient/gradient_ramp_editor.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace vesk {

GradientRampDialog::GradientRampDialog(const std::vector<GradientStop>& stops, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Gradient Ramp"));
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    m_editor = new GradientRampEditor;
    layout->addWidget(m_editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The stops go in before rampChanged is connected, so filling the dialog is not reported to
    // the caller as an edit.
    m_editor->anchors()->setAnchors(stops);
    m_editor->syncControls();
    connect(m_editor, &GradientRampEditor::rampChanged, this, &GradientRampDialog::rampChanged);
}

const std::vector<GradientStop>& GradientRampDialog::stops() const {
    return m_editor->anchors()->stops();
}

} // namespace vesk
