#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace vesk {

// Named arrangements of the panels of one tool mode (0 Brush, 1 Lasso Paint), kept under
// "overlayModeSets/<mode word>/<name>" of the application's store: the keys of the mode's
// sliders and button bars, and a copy of the stored group of every panel shown in that mode
// only. Each mode remembers its current set; an empty name is the built-in arrangement
// ("Default", never stored). Every function opens the store for its own duration.
// Main thread only.

// "brush" / "lassoPaint", and "Brush" / "Lasso Paint" as the menus show them.
QString overlaySetModeWord(int mode);
QString overlaySetModeName(int mode);
QString overlaySetModeKey(int mode);
QString overlaySetCurrentKey(int mode);
QString currentOverlaySetName(int mode);
void setCurrentOverlaySetName(int mode, const QString& name);
// Sorted without regard to case.
QStringList overlaySetNames(int mode);
// Exact, case-sensitive.
bool overlaySetExists(int mode, const QString& name);
// False, lists untouched, for a set that does not exist.
bool readOverlaySetIds(int mode, const QString& name, QStringList& sliderIds, QStringList& buttonBarIds);
// The panels on the canvas stay as they are; a current set becomes the built-in one.
void removeOverlaySet(int mode, const QString& name);
// A name the store can hold as one group: not "Default" in any case, and without the group
// separators "/" and "\".
bool isReservedOverlaySetName(const QString& name);
bool overlaySetNameHasSeparator(const QString& name);
// The destination becomes an exact copy of the source, all levels; keys only the destination
// had are gone.
void copySettingsGroup(QSettings& store, const QString& from, const QString& to);

} // namespace vesk
