#pragma once

#include <QString>

class QMenu;

namespace vesk {

class AssetGroupList;

// Adds the "Move to Group" submenu of the tip-shape and texture tiles to menu and returns it.
// currentGroupId is the group the item is in (empty: ungrouped, or several items). The chosen
// entry's data tells the answer apart: no data (an invalid value) asks for a new group, a text
// names the group to move into, and the empty text takes the items out of every group.
QMenu* buildMoveToGroupMenu(QMenu* menu, const AssetGroupList& groups, const QString& currentGroupId);

} // namespace vesk
