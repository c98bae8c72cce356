#include "ui/widgets/growing_part_area.h"

#include "ui/widgets/dialog_functions.h"

#include <QEvent>
#include <QLayout>
#include <QScrollBar>
#include <QTimer>

namespace vesk {

GrowingPartArea::GrowingPartArea(QWidget* part, QWidget* dialog)
    : ContentScrollArea(dialog), dialog_(dialog) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(part);
    // Only the height gives way: the part keeps the width its rows need, and room for the bar.
    setMinimumWidth(part->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width());
}

bool GrowingPartArea::event(QEvent* event) {
    const bool handled = ContentScrollArea::event(event);
    // The part's size hint changed: the dialog's layout reads it again, and once that is laid
    // out the dialog takes the room it now asks for.
    if (event->type() == QEvent::LayoutRequest && !fitQueued_) {
        updateGeometry();
        fitQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            fitQueued_ = false;
            fitDialog();
        });
    }
    return handled;
}

void GrowingPartArea::fitDialog() {
    QWidget* dialog = dialog_.data();
    if (!dialog || !dialog->isWindow() || !dialog->isVisible())
        return;
    if (QLayout* layout = dialog->layout())
        layout->activate();
    const QSize wanted = dialog->sizeHint();
    const QSize size = dialog->size();
    if (wanted.width() > size.width() || wanted.height() > size.height()) {
        const QRect frame = dialog->frameGeometry();
        const QRect client = dialog->geometry();
        const QSize edges = frame.size() - client.size();
        const QSize room = ui::availableAreaFor(frame).size() - edges;
        dialog->resize(size.expandedTo(wanted).boundedTo(room.expandedTo(dialog->minimumSize())));
    }
    ui::keepWindowOnScreen(dialog);
}

} // namespace vesk
