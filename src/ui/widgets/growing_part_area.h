#pragma once

#include "ui/widgets/content_scroll_area.h"

#include <QPointer>

namespace vesk {

// The part of a dialog that grows while it is open (a page of settings, rows that open, a
// form that gains options), held in a scroll area that asks for the part's whole size. When
// the part grows, the dialog grows with it as far as the available screen has room and stays
// inside the screen (ui::keepWindowOnScreen); beyond that the part scrolls, and the rows
// around it, the buttons among them, stay in reach. A dialog hosted in another window (no
// window of its own) is left to its host.
class GrowingPartArea : public ContentScrollArea {
    Q_OBJECT

public:
    GrowingPartArea(QWidget* part, QWidget* dialog);

    // Grows the dialog to the size it asks for, within the available screen, and keeps it on
    // the screen; never shrinks it below the size it has.
    void fitDialog();

protected:
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> dialog_;
    bool fitQueued_ = false;
};

} // namespace vesk
