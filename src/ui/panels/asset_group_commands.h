#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QAction;
class QWidget;

namespace vesk {

class AssetGroupList;

// The group commands the tip-shape and texture panels share: the heading menu, naming a new
// group, filing tiles into a group and the browser's group gestures. Each answers whether the
// groups changed; the panel then saves its library's group file and rebuilds, and never
// announces a library change for it. Main thread only.

// The menu on a group heading ("Rename Group...", "Move Up", "Move Down", "New Group...",
// "Delete Group"); noun names the entries in the delete question ("tip shapes").
bool showAssetGroupMenu(QWidget* parent, AssetGroupList& groups, const QString& groupId, QPoint globalPos,
                        const QString& noun);
// Asks for a name and makes the group at the end of the list; its id, empty when none was made.
QString askNewGroupName(QWidget* parent, AssetGroupList& groups);
// The answer to a "Move to Group" submenu entry for the keys, in order: "New Group..." asks
// for the group first. ids are the library's keys in display order.
bool moveKeysToGroup(QWidget* parent, AssetGroupList& groups, const QStringList& keys, const QAction* chosen,
                     const std::vector<std::string>& ids);
// The menu on the grid's empty space: "New Group...".
bool showEmptyGroupMenu(QWidget* parent, AssetGroupList& groups, QPoint globalPos);
// A heading click folds or unfolds its group; an unknown id changes nothing.
bool toggleGroupCollapsed(AssetGroupList& groups, const QString& groupId);
// Tiles dropped into a group in front of beforeKey (empty: at its end), in their order.
bool dropKeysIntoGroup(AssetGroupList& groups, const QStringList& keys, const QString& targetGroupId,
                       const QString& beforeKey, const std::vector<std::string>& ids);
// A heading dropped before another group (empty: after the last).
bool moveGroupHeading(AssetGroupList& groups, const QString& groupId, const QString& beforeGroupId);

} // namespace vesk
