/*
 * Runs the menus and dialogs that edit an AssetGroupList and carries out the edits, leaving saving
 * and rebuilding to the caller. A cancelled dialog or dismissed menu comes back as false, or as an
 * empty id from askNewGroupName, and leaves the list alone. The heading menu, the empty-space menu
 * and the move command all create groups through askNewGroupName, so the rules for a new name live
 * in one place.
 */
#include "ui/panels/asset_group_commands.h"

#include "brush/asset_group_list.h"
#include "brush/preset_names.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

namespace vesk {

// Blocks in the menu, then in a dialog for the commands that need one, and maps the chosen action
// pointer to an edit. An unknown groupId returns before a menu is shown.
bool showAssetGroupMenu(QWidget* parent, AssetGroupList& groups, const QString& groupId, QPoint globalPos,
                        const QString& noun) {
    const std::string id = groupId.toStdString();
    const int32_t index = groups.indexOfGroup(id);
    if (index < 0)
        return false;
    const int32_t count = int32_t(groups.groups.size());
    QMenu menu(parent);
    QAction* rename = menu.addAction(QStringLiteral("Rename Group..."));
    QAction* up = menu.addAction(QStringLiteral("Move Up"));
    QAction* down = menu.addAction(QStringLiteral("Move Down"));
    // The end positions are greyed out, so the step to index - 1 or index + 1 below has a
    // neighbour to go to: with three groups, index 0 can only move down and index 2 only up.
    up->setEnabled(index > 0);
    down->setEnabled(index < count - 1);
    menu.addSeparator();
    QAction* create = menu.addAction(QStringLiteral("New Group..."));
    menu.addSeparator();
    QAction* remove = menu.addAction(QStringLiteral("Delete Group"));
    QAction* chosen = menu.exec(globalPos);
    if (!chosen)
        return false;

    const QString present = QString::fromStdString(groups.groups[size_t(index)].name);
    if (chosen == rename) {
        bool ok = false;
        const QString answer =
            QInputDialog::getText(parent, QStringLiteral("Rename Group"), QStringLiteral("Group name:"),
                                  QLineEdit::Normal, present, &ok)
                .trimmed();
        // Cancelling, a name of blanks and the unchanged name all count as no change, which spares
        // the caller a save.
        if (!ok || answer.isEmpty() || answer == present)
            return false;
        // The list may have changed while the dialog was open.
        const int32_t again = groups.indexOfGroup(id);
        if (again < 0)
            return false;
        // Uses the fresh index, as the one from before the dialog may now belong to another group.
        groups.groups[size_t(again)].name = clampNameLength(answer.toStdString());
        return true;
    }
    if (chosen == up || chosen == down) {
        groups.moveGroup(index, chosen == up ? index - 1 : index + 1);
        return true;
    }
    if (chosen == create)
        return !askNewGroupName(parent, groups).isEmpty();
    if (chosen == remove) {
        // No is the default button, so pressing Enter straight away deletes nothing.
        const QMessageBox::StandardButton answer = QMessageBox::question(
            parent, QStringLiteral("Delete Group"),
            QStringLiteral(
                "Delete the group \"%1\"?\n\nThe %2 in it stay in the library and move back to Ungrouped.")
                .arg(present, noun),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        groups.removeGroup(id);
        return true;
    }
    return false;
}

QString askNewGroupName(QWidget* parent, AssetGroupList& groups) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent, QStringLiteral("New Group"), QStringLiteral("Group name:"),
                              QLineEdit::Normal, QString(), &ok)
            .trimmed();
    if (!ok || answer.isEmpty())
        return QString();
    return QString::fromStdString(groups.createGroup(answer.toStdString()));
}

bool moveKeysToGroup(QWidget* parent, AssetGroupList& groups, const QStringList& keys, const QAction* chosen,
                     const std::vector<std::string>& ids) {
    if (!chosen)
        return false;
    QString target;
    // Tests validity rather than emptiness: the "Ungrouped" entry carries valid data and must not
    // open the name dialog.
    if (!chosen->data().isValid()) {
        target = askNewGroupName(parent, groups);
        if (target.isEmpty())
            return false;
    } else {
        target = chosen->data().toString();
    }
    for (const QString& key : keys)
        groups.moveItemsToGroup(key.toStdString(), target.toStdString(), std::string(), ids);
    return true;
}

bool showEmptyGroupMenu(QWidget* parent, AssetGroupList& groups, QPoint globalPos) {
    QMenu menu(parent);
    QAction* create = menu.addAction(QStringLiteral("New Group..."));
    // A dismissed menu gives null, which also differs from create.
    if (menu.exec(globalPos) != create)
        return false;
    return !askNewGroupName(parent, groups).isEmpty();
}

bool toggleGroupCollapsed(AssetGroupList& groups, const QString& groupId) {
    const int32_t index = groups.indexOfGroup(groupId.toStdString());
    if (index < 0)
        return false;
    groups.groups[size_t(index)].collapsed = !groups.groups[size_t(index)].collapsed;
    return true;
}

bool dropKeysIntoGroup(AssetGroupList& groups, const QStringList& keys, const QString& targetGroupId,
                       const QString& beforeKey, const std::vector<std::string>& ids) {
    // Every key goes in front of the same beforeKey, which keeps their order: A and B dropped
    // before X give A, X and then A, B, X.
    for (const QString& key : keys)
        groups.moveItemsToGroup(key.toStdString(), targetGroupId.toStdString(), beforeKey.toStdString(), ids);
    return true;
}

bool moveGroupHeading(AssetGroupList& groups, const QString& groupId, const QString& beforeGroupId) {
    return groups.moveGroupBefore(groupId.toStdString(), beforeGroupId.toStdString());
}

} // namespace vesk
