/*
 * Fills a submenu whose entries carry their answer as action data, which moveKeysToGroup later
 * reads from the chosen action.
 */
#include "ui/panels/asset_group_menu.h"

#include "brush/asset_group_list.h"

#include <QAction>
#include <QMenu>

namespace vesk {

QMenu* buildMoveToGroupMenu(QMenu* menu, const AssetGroupList& groups, const QString& currentGroupId) {
    QMenu* sub = menu->addMenu(QStringLiteral("Move to Group"));
    QAction* ungrouped = sub->addAction(QStringLiteral("Ungrouped"));
    // Setting data at all makes the variant valid and so keeps this entry apart from "New
    // Group...", which gets none.
    ungrouped->setData(QString(QLatin1String("")));
    ungrouped->setEnabled(!currentGroupId.isEmpty());
    if (!groups.groups.empty())
        sub->addSeparator();
    for (const LibraryGroup& group : groups.groups) {
        const QString id = QString::fromStdString(group.id);
        // A menu takes "&" for a shortcut mark; the name shows as typed.
        QString label = QString::fromStdString(group.name);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* entry = sub->addAction(label);
        entry->setData(id);
        // The group an item is already in stays listed but cannot be chosen.
        entry->setEnabled(id != currentGroupId);
    }
    sub->addSeparator();
    sub->addAction(QStringLiteral("New Group..."));
    return sub;
}

} // namespace vesk
