#pragma once

#include "ui/overlays/overlay_slider.h"

#include <QList>
#include <QStringList>

class QWidget;

namespace vesk {

// Named lists of slider lanes the painter saves from one slider and gives to any other. Each set
// is one key below "overlay/laneSets" of the application's store, opened for each operation, so
// resetting the overlay layout removes the sets with it. Dialogs are parented to the slider whose
// menu opened them. Main thread only.

// Sorted without regard to case.
QStringList laneSetNames();
// Exact, case-sensitive.
bool laneSetExists(const QString& name);
// Parts that are no number read as Size lanes; numbers outside the attribute range are dropped.
QList<OverlaySlider::Attr> readLaneSet(const QString& name);
void writeLaneSet(const OverlaySlider* slider, const QString& name);
// Asks for a name (and before overwriting) and stores the slider's lanes.
void saveLaneSetAs(OverlaySlider* slider);
void renameLaneSet(QWidget* parent, const QString& oldName);
void moveLaneSetSettings(const QString& oldName, const QString& newName);
void confirmDeleteLaneSet(QWidget* parent, const QString& name);
void deleteLaneSet(const QString& name);

} // namespace vesk
