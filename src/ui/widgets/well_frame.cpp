/*
 * Builds a dark frame with a tight vertical layout for the caller to fill.
 */
#include "ui/widgets/well_frame.h"

#include <QFrame>
#include <QVBoxLayout>

namespace vesk::ui {

QFrame* makeWellFrame(QWidget* parent) {
    auto* well = new QFrame(parent);
    well->setObjectName(QStringLiteral("tpWell"));
    // The object name in the selector keeps the rule off child widgets that are QFrames too, such
    // as labels.
    well->setStyleSheet(QStringLiteral("QFrame#tpWell { background: #1e1e1e; border: none; }"));
    auto* layout = new QVBoxLayout(well);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return well;
}

} // namespace vesk::ui
