#pragma once

#include "ui/widgets/dim_child.h"
#include "ui/widgets/dim_overlay.h"

#include <QList>
#include <QPointer>

namespace vesk {

// Darkens the application while a modal dialog is open: a dark overlay over the dialog's
// parent window and a dark cover on every other visible window (floating docks, tool
// windows), none on popups, tooltips or splash screens. A dialog creates one when it is
// shown and destroys it when it is hidden; the dimming widgets go away through the event
// loop, and a window that closed first is simply skipped. GUI thread only.
class ModalDimmer {
public:
    explicit ModalDimmer(QWidget* dialog);
    ~ModalDimmer();

    ModalDimmer(const ModalDimmer&) = delete;
    ModalDimmer& operator=(const ModalDimmer&) = delete;

    DimOverlay* overlay() const { return m_overlay; }
    QList<DimChild*> children() const;

private:
    QPointer<DimOverlay> m_overlay;
    QList<QPointer<DimChild>> m_children;
};

} // namespace vesk
