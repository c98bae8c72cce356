/*
 * Shows a text report on one file in a read-only view. The constructor builds the widgets and then
 * calls the same reload() that the button triggers, so the first report and later ones take one
 * path.
 */
#include "ui/dialogs/psd_inspector_dialog.h"

#include "io/psd_inspector.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

PsdInspectorDialog::PsdInspectorDialog(const QString& path, QWidget* parent) : QDialog(parent), path_(path) {
    setWindowTitle(QStringLiteral("PSD Inspector - %1").arg(QFileInfo(path).fileName()));
    resize(820, 680);
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(text_, 1);

    auto* row = new QHBoxLayout;
    auto* reloadButton = new QPushButton(QStringLiteral("Reload"), this);
    reloadButton->setToolTip(QStringLiteral("re-read the file from disk"));
    // Push buttons in a dialog are auto-default, so without this Enter would press Reload while it
    // has the focus, instead of Close.
    reloadButton->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setDefault(true);
    row->addWidget(reloadButton);
    row->addStretch(1);
    row->addWidget(closeButton);
    layout->addLayout(row);

    connect(reloadButton, &QPushButton::clicked, this, &PsdInspectorDialog::reload);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Has to follow the creation of text_, which reload() writes into.
    reload();
}

void PsdInspectorDialog::reload() {
    // Replaces the whole text, so nothing of the previous report remains.
    text_->setPlainText(QString::fromStdString(inspectPsdFile(path_.toUtf8().toStdString())));
}

QString PsdInspectorDialog::reportText() const {
    return text_->toPlainText();
}

} // namespace vesk
