/*
 * Centres a message and a button between two equal stretches, and passes the button's click on as
 * createRequested. The page opens nothing itself, so whoever connects to that signal decides how
 * the new canvas is made.
 */
#include "ui/mainwindow/start_screen_placeholder.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

StartScreenPlaceholder::StartScreenPlaceholder(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StartScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* label = new QLabel(tr("No painting is open."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    auto* button = new QPushButton(tr("New Canvas"), this);
    connect(button, &QPushButton::clicked, this, &StartScreenPlaceholder::createRequested);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

} // namespace vesk
