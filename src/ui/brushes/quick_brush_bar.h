#pragma once

#include "tools/lasso_paint_settings.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace vesk {

class BrushPanel;
class LassoPresetPanel;
class QuickBrushTile;

// Where the quick bars take their presets from: the brush panel's library, or the lasso preset
// panel's while the lasso paint tool is in hand (lassoMode set and a lasso panel present). The
// bars keep no library data; every change goes through the panels and their libraries.
struct QuickBrushSource {
    BrushPanel* brushPanel = nullptr; // never null
    LassoPresetPanel* lassoPanel = nullptr;
    bool lassoMode = false;

    bool inLassoMode() const { return lassoMode && lassoPanel; }
    // The uuid of the active library's current preset; empty for none.
    QString activePresetUuid() const;
    // Whether the active library has a preset of that uuid, and whether it is a favourite.
    bool hasPreset(const std::string& uuid) const;
    bool isFavourite(const std::string& uuid) const;
    // The active library's favourites in their stored order.
    std::vector<std::string> favourites() const;
    // A tile for the active library's preset of that uuid; null when there is none.
    QuickBrushTile* createTile(const std::string& uuid, bool fromRecents, QWidget* parent) const;
    // Swaps a favourite with the one `step` places away and saves; then the panel's
    // favouritesChanged in lasso mode.
    void moveFavourite(const std::string& uuid, int step) const;
    // Adds the preset to the active library's favourites, or takes it out, through the panel
    // that owns them; the panel then announces favouritesChanged.
    void toggleFavourite(const std::string& uuid) const;
    // Moves a favourite to just before another (to the end for an empty or unknown one) and
    // saves; then the active panel's favouritesChanged.
    void dropFavourite(const std::string& uuid, const std::string& beforeUuid) const;
};

// The strip under the canvas: a row of favourite slots and a row of recently used presets of
// the active library. A click selects, the number keys select slots, favourites are dragged
// into a new order. The recents and the layout choices live in the settings store, the
// favourites in the libraries. Main thread only.
class QuickBrushBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRecentLimit = 120;

    QuickBrushBar(BrushPanel* brushPanel, LassoPresetPanel* lassoPanel, QWidget* parent = nullptr);
    ~QuickBrushBar() override;

    // Both lists cleared first: the favourites up to the favourite count, then the stored
    // recents that have a preset and are no favourite shown, up to the recent count.
    static void collectSlotUuids(const QuickBrushSource& source, std::vector<std::string>& favourites,
                                 std::vector<std::string>& recents);
    // "Favourite Slots", "Recent Slots" and (withPosition) "Favourites Position".
    static void populateSlotsMenu(QMenu* menu, QWidget* dialogParent, bool withPosition);
    static QStringList recentUuids(bool lasso);
    // The slot submenus with the position, a separator and "Hide Quick Bar".
    static void addBarMenuItems(QWidget* dialogParent, QMenu* menu);
    // What a tile's menu starts with, on the docked bar and on the canvas strip alike: favourite
    // on and off, a favourite's two moves ("Move Up"/"Move Down" on a vertical strip), the brush
    // mode for a brush, then a separator; `moved` runs after a move.
    static void addTileMenuItems(QMenu* menu, QuickBrushSource& source, BrushPanel* brushPanel,
                                 const QString& uuid, bool vertical, const std::function<void()>& moved);

    void noteRecent(const QString& uuid, bool lasso);

    // Set by the main window with the tool in hand; rebuilds when the effective mode changes.
    void setLassoMode(bool on);
    const QuickBrushSource& source() const { return source_; }
    const QString& currentUuid() const { return currentUuid_; }
    void setCurrentUuid(const QString& uuid) { currentUuid_ = uuid; }
    const std::vector<QuickBrushTile*>& favouriteTiles() const { return favouriteTiles_; }
    QWidget* dropIndicator() const { return dropIndicator_; }
    // Where onFavDragMoved puts the indicator for an insertion index; null rectangle without tiles.
    QRect dropIndicatorRect(int index) const;
    int insertionIndexAt(QPoint globalPos) const;

public slots:
    void onPresetSelected(const QString& uuid);
    void onLassoPresetChosen(const vesk::LassoPaintPreset& preset);
    void selectSlot(int slot, bool recents);
    void selectExternal(const QString& uuid, bool fromRecents);
    void rebuild();
    void onTileClicked(const QString& uuid, bool fromRecents);
    void onTileContextMenu(const QString& uuid, QPoint globalPos);
    void onFavDragStarted(const QString& uuid);
    void onFavDragMoved(QPoint globalPos);
    void onFavDragDropped(const QString& uuid, QPoint globalPos);
    void onFavDragFinished();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void addSlotTile(QLayout* row, const std::string& uuid, bool fromRecents);
    void hideDropIndicator();

    BrushPanel* brushPanel_ = nullptr;
    QuickBrushSource source_;
    QString currentUuid_;
    bool suppressRecentReorder_ = false;
    std::vector<QuickBrushTile*> favouriteTiles_;
    QWidget* dropIndicator_ = nullptr;
    QString draggedUuid_;
};

} // namespace vesk
