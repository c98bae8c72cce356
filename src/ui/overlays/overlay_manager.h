#pragma once

#include "ui/overlays/overlay_panel.h"

#include <QObject>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <vector>

class QWidget;

namespace vesk {

// The registry of the overlay panels on the canvas. It loads a panel's stored layout when the
// panel is registered and saves every layout when one changes, installs the overlap-avoidance
// and glue-target callbacks, re-places the panels when the canvas is resized (without changing
// their layouts, so a panel pushed aside comes back when the canvas grows), and holds the two
// states that decide visibility: overlays on or off ("overlay/enabled") and the tool mode.
// Every operation that touches the settings store opens it for its own duration. Panels are
// held by plain pointers: an owner removes a panel before deleting it. Main thread only.
class OverlayManager : public QObject {
    Q_OBJECT
public:
    explicit OverlayManager(QWidget* canvas);

    // At the end of the registry, or at `position` when that lies inside it: a panel made after
    // its neighbours still keeps its place among them.
    void add(OverlayPanel* panel, const OverlayPanel::OverlayLayout& defaults, int position = -1);
    void remove(OverlayPanel* panel);
    void savePanel(OverlayPanel* panel);
    // The same for several panels, through one settings store (one file write).
    void savePanels(const std::vector<OverlayPanel*>& list);
    void reloadLayouts(const std::vector<OverlayPanel*>& panels);
    void resetAll();
    void resetLayouts(int mode);
    std::vector<OverlayPanel*> panelsForMode(int mode) const;
    // The mode's panels (shown in it only) copied into the named set, which they replace whole,
    // with the two key lists; the set becomes the mode's current one.
    void saveOverlaySet(int mode, const QString& name, const QStringList& sliderIds,
                        const QStringList& buttonBarIds);
    // The set's panel groups copied over the live ones, and its key lists read; it creates no
    // panel. False, with nothing changed, for a set that does not exist.
    bool loadOverlaySet(int mode, const QString& name, QStringList& sliderIds, QStringList& buttonBarIds);
    std::vector<OverlayPanel*> panels() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    uint8_t mode() const { return mode_; }
    // The tool mode changed (Brush or Lasso Paint): panels take it, visibility is re-evaluated
    // and shown panels move out of each other's way without changing their layouts.
    void setMode(uint8_t mode);

    QRect avoidOverlap(OverlayPanel* panel, const QRect& rect, bool dragging) const;
    OverlayPanel* findGlueTarget(OverlayPanel* panel, const QRect& rect) const;

public slots:
    void save();

signals:
    void enabledChanged(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        OverlayPanel* panel = nullptr;
        OverlayPanel::OverlayLayout defaults;
    };
    bool eligibleFor(const OverlayPanel* panel, const OverlayPanel* other, bool dragging) const;
    void moveAsideShownPanels();

    QWidget* canvas_ = nullptr;
    bool enabled_ = true;
    uint8_t mode_ = OverlayPanel::BrushMode;
    std::vector<Entry> entries_;
};

} // namespace vesk
