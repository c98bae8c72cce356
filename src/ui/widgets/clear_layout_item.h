#pragma once

class QLayout;
class QLayoutItem;

namespace vesk::ui {

// Takes down one item already taken out of its layout: a nested layout is emptied the same way
// first, a widget is hidden and deleted by the event loop (its own handler may still be
// running), and the item itself is deleted.
void clearLayoutItem(QLayoutItem* item);

// Empties the layout through clearLayoutItem and deletes it; nothing for null.
void takeDownLayout(QLayout* layout);

} // namespace vesk::ui
