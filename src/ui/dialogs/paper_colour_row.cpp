/*
 * Lays out a label and a swatch button, and lets the button's click handler write the picked
 * colour straight back into the caller's row. Nothing is signalled on a change, so the dialog
 * finds the answer by reading the row afterwards.
 */
#include "ui/dialogs/paper_colour_row.h"

#include "core/colour.h"
#include "ui/dialogs/colour_prompt.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace vesk {

QString paperButtonStyle(const QColor& colour) {
    return QStringLiteral("background-color: %1; border: 1px solid #666;").arg(colour.name(QColor::HexRgb));
}

void addPaperColourRow(PaperColourRow& row, QBoxLayout* layout, QWidget* parent, const Colour* paper) {
    QColor start(Qt::white);
    // Eight bits a channel, as the colour dialog answers, so choosing the same colour again
    // compares equal.
    auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Each channel is clamped and then rounded to the nearest step: 0.5 gives 127.5 and so 128,
    // and 1.2 gives 255.
    if (paper)
        start = QColor(byte(paper->r), byte(paper->g), byte(paper->b));
    row.colour = row.initial = start;

    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Paper:"), parent));
    row.button = new QPushButton(parent);
    row.button->setFixedSize(40, 24);
    row.button->setCursor(Qt::PointingHandCursor);
    row.button->setFlat(true);
    row.button->setToolTip(QStringLiteral(
        "The colour behind every layer. Not a filled layer - exports will consider it transparent"));
    row.button->setStyleSheet(paperButtonStyle(row.colour));
    line->addWidget(row.button);
    line->addStretch();
    layout->addLayout(line);

    // The handler outlives this call, so it keeps the row's address; with parent as context, the
    // connection ends when parent is destroyed.
    PaperColourRow* target = &row;
    QObject::connect(row.button, &QPushButton::clicked, parent, [target, parent] {
        const QColor chosen =
            ui::askForColour(target->colour, parent, QStringLiteral("Canvas Paper Colour"), false);
        if (!chosen.isValid())
            return;
        // Rebuilding from three integers drops any alpha and matches the form of the start colour,
        // which QColor's comparison also looks at.
        const QColor opaque(chosen.red(), chosen.green(), chosen.blue());
        target->colour = opaque;
        target->button->setStyleSheet(paperButtonStyle(opaque));
    });
}

} // namespace vesk
