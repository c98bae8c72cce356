#pragma once

#include "tools/lasso_paint_settings.h"
#include "ui/brushes/quick_brush_bar.h"
#include "ui/overlays/overlay_panel.h"

#include <QPainterPath>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

#include <string>
#include <vector>

namespace vesk {

class BrushPanel;
class LassoPresetPanel;
class QuickBrushTile;

// The quick bar on the canvas: the favourite slots, then the recently used presets, of the
// active library (brushes, or lasso presets while the lasso paint tool is in hand), under a
// "Favs" and a "Last" tab. Docked to a side edge it turns vertical with its tabs away from the
// edge. It shares its tiles, slot lists and menus with the docked quick brush bar and hands
// clicks to that bar when there is one, so the recents order follows the same rule. Main thread
// only.
class OverlayBrushStrip : public OverlayPanel {
    Q_OBJECT

public:
    static constexpr int kGripBand = 16;
    static constexpr int kTabBand = 15;

    OverlayBrushStrip(BrushPanel* brushPanel, LassoPresetPanel* lassoPanel, QuickBrushBar* quickBar,
                      QWidget* parent);
    ~OverlayBrushStrip() override;

    // Set by the main window with the tool in hand; rebuilds when the effective mode changes.
    void setLassoMode(bool on);
    const QuickBrushSource& source() const { return source_; }
    const QString& currentUuid() const { return currentUuid_; }
    bool isVertical() const { return vertical_; }
    bool tabsRight() const { return tabsRight_; }
    const std::vector<QuickBrushTile*>& favouriteTiles() const { return favouriteTiles_; }
    QWidget* dropIndicator() const { return dropIndicator_; }
    // The group rectangles the tabs sit on; null when the group has no tiles.
    QRect favouritesRect() const;
    QRect recentsRect() const;

    // Insertion index of a point in strip coordinates among the favourite tiles.
    int dropIndexAt(QPoint point) const;
    // The favourite the dragged one goes before at that index; empty for the end.
    QString dropTargetUuid(int index, const QString& draggedUuid) const;
    void showDropIndicator(int index);
    QPainterPath tabPath(const QRect& group) const;

    bool isDragHandle(const QPoint& point) const override;
    void fitToParent(const QSize& parentSize) override;
    void saveExtra(QSettings& store) override;
    void loadExtra(QSettings& store) override;
    void addContextMenuItems(QMenu* menu, const QPoint& point) override;
    QSize sizeForEdge(int edge) const override;

signals:
    void tileActivated(QString uuid);

public slots:
    void onPresetSelected(const QString& uuid);
    void onLassoPresetChosen(const vesk::LassoPaintPreset& preset);
    void rebuild();
    void onTileClicked(const QString& uuid, bool fromRecents);
    void onTileContextMenu(const QString& uuid, QPoint globalPos);
    void onFavDragStarted(const QString& uuid);
    void onFavDragMoved(QPoint globalPos);
    void onFavDragDropped(const QString& uuid, QPoint globalPos);
    void onFavDragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QuickBrushTile* makeTile(const std::string& uuid, bool fromRecents);
    void drawTabLabel(QPainter& painter, const QRect& group, const QString& text) const;
    void hideDropIndicator();
    void setOrientation(bool vertical, bool tabsRight);

    BrushPanel* brushPanel_ = nullptr;
    QPointer<QuickBrushBar> quickBar_;
    QuickBrushSource source_;
    QString currentUuid_;
    QPointer<QWidget> firstFavourite_;
    QPointer<QWidget> lastFavourite_;
    QPointer<QWidget> firstRecent_;
    QPointer<QWidget> lastRecent_;
    bool vertical_ = false;
    bool tabsRight_ = false;
    bool rebuilding_ = false;
    std::vector<QuickBrushTile*> favouriteTiles_;
    QWidget* dropIndicator_ = nullptr;
    QString dragUuid_;
};

} // namespace vesk
