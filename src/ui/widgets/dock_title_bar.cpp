/*
 * Builds a row of title, stretch and two buttons, and wires it straight to the dock, so the bar
 * keeps no dock pointer and needs no slots of its own.
 */
#include "ui/widgets/dock_title_bar.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace vesk {

namespace {

QToolButton* titleButton(QWidget* bar, QStyle::StandardPixmap glyph, const QString& tip) {
    auto* b = new QToolButton(bar);
    b->setIcon(bar->style()->standardIcon(glyph, nullptr, bar));
    b->setIconSize(QSize(12, 12));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    // Clicking the button leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

DockTitleBar::DockTitleBar(QDockWidget* dock) : QWidget(dock) {
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 2, 2);
    layout->setSpacing(2);
    title_ = new QLabel(dock->windowTitle(), this);
    layout->addWidget(title_);
    layout->addStretch();
    dockButton_ = titleButton(this, QStyle::SP_TitleBarNormalButton, QStringLiteral("Dock the panel again"));
    layout->addWidget(dockButton_);
    closeButton_ = titleButton(this, QStyle::SP_TitleBarCloseButton, QStringLiteral("Close"));
    layout->addWidget(closeButton_);

    // The dock is also the connection's context object, so the lambda cannot run after the dock is
    // destroyed.
    connect(dockButton_, &QToolButton::clicked, dock, [dock] { dock->setFloating(false); });
    connect(closeButton_, &QToolButton::clicked, dock, &QDockWidget::close);
    // The label got the current title when it was created; this signal carries only later changes.
    connect(dock, &QWidget::windowTitleChanged, title_, &QLabel::setText);
}

} // namespace vesk
