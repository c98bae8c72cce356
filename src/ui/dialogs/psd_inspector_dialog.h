#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace vesk {

// Shows the structure report of one PSD file, re-read from disk on every "Reload". Keeps only
// its path. Main thread.
class PsdInspectorDialog : public QDialog {
    Q_OBJECT

public:
    PsdInspectorDialog(const QString& path, QWidget* parent);

    void reload();
    QString reportText() const;

private:
    QString path_;
    QPlainTextEdit* text_ = nullptr;
};

} // namespace vesk
