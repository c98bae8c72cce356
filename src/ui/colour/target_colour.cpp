/*
 * Turns a popup menu into a choice between two colour sources and writes the result to the
 * caller's Colour. chooseTargetColour waits on execMenuAt, then either hands over to
 * sampleScreenColour or converts the dialog's QColor with opaqueColourFrom. The steps are modal,
 * so a true return means out is already filled.
 */
#include "ui/colour/target_colour.h"

#include "ui/colour/screen_eyedropper.h"
#include "ui/dialogs/colour_prompt.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

namespace vesk {

QAction* execMenuAt(QMenu& menu, const QPoint& globalPos) {
    QPointer<QAction> chosen;
    // exec can return null when the action was triggered from code, so the signal records it as a
    // fallback. The connection is cut before returning because the lambda refers to locals, while
    // the caller's menu lives on.
    const QMetaObject::Connection connection =
        QObject::connect(&menu, &QMenu::triggered, &menu, [&](QAction* a) {
            chosen = a;
            menu.close();
        });
    QAction* picked = menu.exec(globalPos);
    QObject::disconnect(connection);
    return picked ? picked : chosen.data();
}

Colour opaqueColourFrom(const QColor& colour) {
    return Colour{float(colour.redF()), float(colour.greenF()), float(colour.blueF()), 1.0f};
}

bool chooseTargetColour(QWidget* anchor, const QColor& initial, Colour& out) {
    QMenu menu(anchor);
    QAction* choose = menu.addAction(QStringLiteral("Choose colour..."));
    QAction* sample = menu.addAction(QStringLiteral("Sample from screen..."));
    QAction* picked = execMenuAt(menu, QCursor::pos());
    if (!picked)
        return false;
    if (picked == sample)
        return sampleScreenColour(anchor, out);
    if (picked != choose)
        return false;
    const QColor colour = ui::askForColour(initial, anchor, QStringLiteral("Blend If Target Colour"), false);
    if (!colour.isValid())
        return false;
    out = opaqueColourFrom(colour);
    return true;
}

bool sampleScreenColour(QWidget* parent, Colour& out) {
    ScreenEyedropper dropper(parent);
    // Acceptance alone is not enough: out is written only when there is a pick to read.
    if (dropper.exec() != QDialog::Accepted || !dropper.hasPick())
        return false;
    out = dropper.pickedColour();
    return true;
}

} // namespace vesk
