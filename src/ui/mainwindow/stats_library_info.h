#pragma once

#include "ui/stats/stats_dialog.h"

namespace vesk {

class BrushPanel;
class LassoPresetPanel;
class StartScreen;

// The statistics dialog's record of the painter's libraries, as the main window sees them. Each
// source may be null: no brush panel leaves the brush count at -1 and both brush callables
// empty, no lasso preset panel the lasso preview empty, no start screen the sketchbook count at
// -1. The callables hold guarded pointers and read the libraries when called, so a preset
// renamed after the record was made is found under its new name, and a panel deleted since
// answers nothing. Names are matched exactly, the first in library order winning. Main thread.
StatsDialog::LibraryInfo statsLibraryInfo(BrushPanel* brushes, LassoPresetPanel* lassoPresets,
                                          StartScreen* startScreen);

} // namespace vesk
