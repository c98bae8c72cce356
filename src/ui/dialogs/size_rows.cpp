/*
 * Adds a size line and two labelled spin boxes to a dialog's layout and returns pointers to the
 * boxes, which parent owns, so they must not be used after parent is gone.
 */
#include "ui/dialogs/size_rows.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace vesk {

namespace {

QSpinBox* makeSizeSpin(int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    // The range comes before the value: a new spin box ends at 99 and would cut 800 down to that.
    spin->setRange(1, 65536);
    spin->setSuffix(QStringLiteral(" px"));
    spin->setValue(value);
    return spin;
}

} // namespace

SizeRows addSizeRows(QBoxLayout* layout, QWidget* parent, int width, int height, const QString& widthLabel,
                     const QString& heightLabel) {
    // Fixed text that does not follow later edits in the boxes.
    auto* current = new QLabel(QStringLiteral("Current size: %1 × %2 px").arg(width).arg(height), parent);
    current->setStyleSheet(QStringLiteral("color: #aaa;"));
    layout->addWidget(current);

    SizeRows rows;
    rows.width = makeSizeSpin(width, parent);
    rows.height = makeSizeSpin(height, parent);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(widthLabel, parent), 0, 0);
    grid->addWidget(rows.width, 0, 1);
    grid->addWidget(new QLabel(heightLabel, parent), 1, 0);
    grid->addWidget(rows.height, 1, 1);
    layout->addLayout(grid);
    return rows;
}

} // namespace vesk
