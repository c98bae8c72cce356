#pragma once

#include "document/layers/fill_data.h"

#include <QDialog>

#include <vector>

namespace vesk {

class GradientRampEditor;

// One ramp editor in a modal dialog with OK and Cancel. Every edit inside is forwarded as
// rampChanged, so a caller can follow it live; Cancel does not put the opening stops back
// (the caller kept them and decides). The stops stay readable after the dialog closes.
class GradientRampDialog : public QDialog {
    Q_OBJECT

public:
    explicit GradientRampDialog(const std::vector<GradientStop>& stops, QWidget* parent = nullptr);

    GradientRampEditor* editor() const { return m_editor; }
    // The editor's current, normalised stop list.
    const std::vector<GradientStop>& stops() const;

signals:
    void rampChanged();

private:
    GradientRampEditor* m_editor = nullptr;
};

} // namespace vesk
