/*
 * Keeps an ordered list of panels and carries their layouts between the settings store, the
 * panels' layout fields and their positions on the canvas. Registering a panel loads its layout,
 * ties its edit signal to save() and gives it the callbacks through which it asks for free space
 * or a glue target. Overlap checks read the neighbours' current geometry and visibility, so panels
 * have to be placed and shown before they are pushed apart. Saved sets are copied from group to
 * group inside the store, not taken from the live panels.
 */
#include "ui/overlays/overlay_manager.h"

#include "ui/overlays/overlay_sets.h"

#include <QEvent>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace vesk {

namespace {

const QString kGroup = QStringLiteral("overlay");
const QString kEnabledKey = QStringLiteral("overlay/enabled");

// The application's own store, opened for one operation.
QSettings openStore() {
    // QSettings can be neither copied nor moved; returning the temporary directly relies on C++17
    // building it in the caller's place.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                     QStringLiteral("Vesk Paint"));
}

// A panel can be on screen without wanting to be (a toast); it then does not count as a neighbour.
// isVisible() is also false while an ancestor is hidden, so nothing is pushed aside before the
// window is shown.
bool shownAndWanted(const OverlayPanel* p) {
    return p->isVisible() && p->wantsVisible();
}

} // namespace

OverlayManager::OverlayManager(QWidget* canvas) : QObject(canvas), canvas_(canvas) {
    enabled_ = openStore().value(kEnabledKey, true).toBool();
    canvas_->installEventFilter(this);
}

void OverlayManager::add(OverlayPanel* p, const OverlayPanel::OverlayLayout& defaults, int position) {
    if (position >= 0 && size_t(position) < entries_.size())
        entries_.insert(entries_.begin() + position, Entry{p, defaults});
    else
        entries_.push_back(Entry{p, defaults});
    {
        QSettings store = openStore();
        store.beginGroup(kGroup);
        p->loadLayout(store, defaults);
        store.endGroup();
    }
    connect(p, &OverlayPanel::layoutEdited, this, &OverlayManager::save);
    // The callback has to be in place before resnap(), which returns at once without it. A place
    // changed by that resnap() goes into the layout but is not written until a later save.
    p->snapCallback = [this](OverlayPanel* panel, const QRect& r, bool dragging) {
        return avoidOverlap(panel, r, dragging);
    };
    p->glueTargetCallback = [this](OverlayPanel* panel, const QRect& r) { return findGlueTarget(panel, r); };
    p->applyLayout();
    p->resnap();
    p->raise();
    if (mode_ != p->mode) {
        p->mode = mode_;
        // A toast on screen (which never "wants" to be shown) is left as it is.
        if (p->wantsVisible() || !p->isVisible())
            p->updateVisibleForMode();
    }
    p->enabled = enabled_;
    p->updateVisibleForMode();
}

void OverlayManager::remove(OverlayPanel* p) {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [p](const Entry& e) { return e.panel == p; }),
        entries_.end());
    disconnect(p, nullptr, this, nullptr);
    {
        QSettings store = openStore();
        store.beginGroup(kGroup);
        // This drops every value stored under the panel's key, so a panel added later with the
        // same key starts from its defaults. The key is read from the panel, which must still
        // exist here.
        store.remove(p->key);
        store.endGroup();
    }
    save();
}

void OverlayManager::save() {
    QSettings store = openStore();
    store.setValue(kEnabledKey, enabled_);
    store.beginGroup(kGroup);
    for (const Entry& e : entries_)
        e.panel->saveLayout(store);
    store.endGroup();
}

void OverlayManager::savePanel(OverlayPanel* p) {
    savePanels({p});
}

void OverlayManager::savePanels(const std::vector<OverlayPanel*>& list) {
    QSettings store = openStore();
    store.beginGroup(kGroup);
    for (OverlayPanel* p : list)
        p->saveLayout(store);
    store.endGroup();
}

void OverlayManager::reloadLayouts(const std::vector<OverlayPanel*>& list) {
    {
        QSettings store = openStore();
        store.beginGroup(kGroup);
        for (OverlayPanel* p : list) {
            OverlayPanel::OverlayLayout defaults;
            for (const Entry& e : entries_)
                if (e.panel == p) {
                    defaults = e.defaults;
                    break;
                }
            p->loadLayout(store, defaults);
            if (QWidget* parent = p->parentWidget()) {
                p->fitToParent(parent->size());
                p->move(p->geometryFor(p->layout, p->size()).topLeft());
            }
            p->enabled = enabled_;
            p->updateVisibleForMode();
        }
        store.endGroup();
    }
    // A second loop, because a push looks at the neighbours' places and visibility: all the listed
    // panels need their reloaded ones first.
    for (OverlayPanel* p : list)
        p->resnap();
}

void OverlayManager::resetAll() {
    {
        QSettings store = openStore();
        store.beginGroup(kGroup);
        store.remove(QString());
        store.endGroup();
        store.setValue(kEnabledKey, enabled_);
    }
    for (const Entry& e : entries_) {
        e.panel->layout = e.defaults;
        e.panel->applyLayout();
        e.panel->enabled = enabled_;
        e.panel->updateVisibleForMode();
    }
    save();
}

void OverlayManager::resetLayouts(int mode) {
    // Mode 1 gives bit 2, and only panels whose effective modes are exactly 2 are reset; one shown
    // in both modes has 3 and keeps its layout.
    const int bit = 1 << mode;
    for (const Entry& e : entries_)
        if (e.panel->effectiveModes() == bit) {
            e.panel->layout = e.defaults;
            e.panel->applyLayout();
            e.panel->updateVisibleForMode();
        }
    for (const Entry& e : entries_)
        if (e.panel->effectiveModes() == bit)
            e.panel->resnap();
    // The mode is back on its built-in layout.
    setCurrentOverlaySetName(mode, QString());
    save();
}

std::vector<OverlayPanel*> OverlayManager::panelsForMode(int mode) const {
    std::vector<OverlayPanel*> out;
    for (const Entry& e : entries_)
        if (e.panel->effectiveModes() == (1 << mode))
            out.push_back(e.panel);
    return out;
}

void OverlayManager::saveOverlaySet(int mode, const QString& name, const QStringList& sliderIds,
                                    const QStringList& buttonBarIds) {
    if (name.isEmpty())
        return;
    // The set is copied from the store, so the live layouts have to be written there first.
    save();
    const QString setKey = overlaySetModeKey(mode) + QLatin1Char('/') + name;
    {
        QSettings store = openStore();
        // The old set goes first; otherwise panels it held that no longer belong to the mode would
        // survive in it.
        store.remove(setKey);
        // Panels of both modes belong to no set: a set of either mode leaves them alone.
        for (const OverlayPanel* p : panelsForMode(mode))
            copySettingsGroup(store, kGroup + QLatin1Char('/') + p->key,
                              setKey + QStringLiteral("/panels/") + p->key);
        store.setValue(setKey + QStringLiteral("/sliderIds"), sliderIds);
        store.setValue(setKey + QStringLiteral("/buttonBarIds"), buttonBarIds);
    }
    setCurrentOverlaySetName(mode, name);
}

// Changes the store alone: live panels keep their layouts until they are loaded again, as
// reloadLayouts() does, and a save() before that would write the old layouts over the copied ones.
// The ids are read into local lists, so a failed load leaves the caller's lists as they were.
bool OverlayManager::loadOverlaySet(int mode, const QString& name, QStringList& sliderIds,
                                    QStringList& buttonBarIds) {
    QStringList sliders;
    QStringList bars;
    if (!readOverlaySetIds(mode, name, sliders, bars))
        return false;
    const QString panelsKey = overlaySetModeKey(mode) + QLatin1Char('/') + name + QStringLiteral("/panels");
    {
        QSettings store = openStore();
        store.beginGroup(panelsKey);
        const QStringList keys = store.childGroups();
        store.endGroup();
        for (const QString& key : keys)
            copySettingsGroup(store, panelsKey + QLatin1Char('/') + key, kGroup + QLatin1Char('/') + key);
    }
    setCurrentOverlaySetName(mode, name);
    sliderIds = sliders;
    buttonBarIds = bars;
    return true;
}

std::vector<OverlayPanel*> OverlayManager::panels() const {
    std::vector<OverlayPanel*> out;
    for (const Entry& e : entries_)
        out.push_back(e.panel);
    return out;
}

void OverlayManager::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    for (const Entry& e : entries_) {
        e.panel->enabled = on;
        e.panel->updateVisibleForMode();
    }
    openStore().setValue(kEnabledKey, on);
    // Sent last, when the panels and the stored flag already match the new state.
    emit enabledChanged(on);
}

void OverlayManager::setMode(uint8_t mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    for (const Entry& e : entries_) {
        OverlayPanel* p = e.panel;
        if (p->mode != mode) {
            p->mode = mode;
            // updateVisibleForMode() would hide a visible panel that does not want to be shown, so
            // a toast is skipped here.
            if (p->wantsVisible() || !p->isVisible())
                p->updateVisibleForMode();
        }
    }
    moveAsideShownPanels();
}

// Works in registry order, so a later panel sees where the earlier ones ended up. Only the widget
// moves; unlike with resnap(), the layout keeps the wanted place.
void OverlayManager::moveAsideShownPanels() {
    for (const Entry& e : entries_) {
        OverlayPanel* p = e.panel;
        if (!shownAndWanted(p))
            continue;
        const QRect r = avoidOverlap(p, p->geometry(), false);
        if (r.topLeft() != p->pos())
            p->move(r.topLeft());
    }
}

OverlayPanel* OverlayManager::findGlueTarget(OverlayPanel* p, const QRect& r) const {
    for (const Entry& e : entries_) {
        OverlayPanel* q = e.panel;
        if (q == p || !shownAndWanted(q) || !p->canGlueTo(q))
            continue;
        const QRect g = q->geometry();
        const QRect overlap = g.intersected(r);
        if (overlap.isEmpty())
            continue;
        const qint64 area = qint64(overlap.width()) * overlap.height();
        const qint64 smaller = std::min(qint64(g.width()) * g.height(), qint64(r.width()) * r.height());
        // The overlap must cover at least a quarter of the smaller panel. With g 200 x 40 (8000)
        // and r 100 x 100 (10000), a shared 100 x 20 strip gives 4 * 2000 = 8000 and qualifies.
        // The first such panel in registry order wins, even if a later one overlaps more.
        if (4 * area >= smaller)
            return q;
    }
    return nullptr;
}

bool OverlayManager::eligibleFor(const OverlayPanel* p, const OverlayPanel* q, bool dragging) const {
    if (q == p || !shownAndWanted(q))
        return false;
    if ((q->effectiveModes() & p->effectiveModes()) == 0)
        return false;
    // While dragging, a panel p could glue onto is never pushed against, so p can land on it.
    return !(dragging && p->canGlueTo(q));
}

QRect OverlayManager::avoidOverlap(OverlayPanel* p, const QRect& r, bool dragging) const {
    if (!p->wantsVisible())
        return r;
    QRect s = r;
    const int canvasW = canvas_ ? canvas_->width() : 0;
    const int canvasH = canvas_ ? canvas_->height() : 0;
    // A push can land on a panel already checked in this pass, so the list is gone through again
    // until a pass finds no overlap, four times at most.
    for (int pass = 0; pass < 4; ++pass) {
        bool hit = false;
        for (const Entry& e : entries_) {
            const OverlayPanel* q = e.panel;
            if (!eligibleFor(p, q, dragging))
                continue;
            const QRect g = q->geometry();
            if (!g.intersects(s))
                continue;
            hit = true;
            // The shifts left, right, up and down that just clear g; the 1 accounts for QRect's
            // inclusive right and bottom. For s at (100, 100), 50 x 50, and g at (130, 100), 100 x
            // 50, they are -20, 130, -50 and 50, so on a large canvas s goes 20 px left to x 80.
            const QPoint moves[4] = {QPoint(g.left() - s.right() - 1, 0), QPoint(g.right() - s.left() + 1, 0),
                                     QPoint(0, g.top() - s.bottom() - 1),
                                     QPoint(0, g.bottom() - s.top() + 1)};
            int bestCost = INT_MAX;
            QRect best;
            for (const QPoint& d : moves) {
                QRect c = s.translated(d);
                c.moveLeft(std::clamp(c.left(), 0, std::max(0, canvasW - s.width())));
                c.moveTop(std::clamp(c.top(), 0, std::max(0, canvasH - s.height())));
                // Clamping to the canvas can bring the candidate back onto g, which rules it out.
                // If all four are ruled out, s stays where it is and the check after the passes
                // decides.
                if (c.intersects(g))
                    continue;
                const int cost = std::abs(c.x() - s.x()) + std::abs(c.y() - s.y());
                if (cost < bestCost) {
                    bestCost = cost;
                    best = c;
                }
            }
            if (bestCost != INT_MAX)
                s = best;
        }
        if (!hit)
            return s;
    }
    // If the result is still blocked, the panel keeps the place it has now instead of the
    // requested one; in a drag it stops at its last accepted position.
    for (const Entry& e : entries_)
        if (eligibleFor(p, e.panel, dragging) && e.panel->geometry().intersects(s))
            return p->geometry();
    return s;
}

bool OverlayManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_ && event->type() == QEvent::Resize) {
        for (const Entry& e : entries_) {
            OverlayPanel* p = e.panel;
            if (!p->parentWidget())
                continue;
            // The size is fitted first, because geometryFor() works out the position from it.
            p->fitToParent(canvas_->size());
            p->move(p->geometryFor(p->layout, p->size()).topLeft());
        }
        moveAsideShownPanels();
    }
    // The event is not consumed, so the canvas still handles its own resize.
    return false;
}

} // namespace vesk
