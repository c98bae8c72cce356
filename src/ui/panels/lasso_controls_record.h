#pragma once

#include "tools/lasso_paint_settings.h"
#include "ui/panels/lasso_paint_controls.h"

#include <functional>
#include <string>

class QWidget;

namespace vesk {

// The record that a set of control values makes: each control's value as the control table counts
// it (a percentage, a spin value, a choice's data, 0 or 1 for a check box). One field list for the
// widgets below and for a panel that keeps the values before its widgets exist.
LassoPaintSettings readLassoValues(const std::function<int(LassoControl)>& valueOf,
                                   const std::string& textureId, const std::string& maskId);
// Hands setValue each control's value for the record, as writeLassoControls below writes it.
void writeLassoValues(const std::function<void(LassoControl, int)>& setValue, const LassoPaintSettings& s,
                      bool withBand);

// A control widget's value, and its setter, by the control's kind (a choice takes a value none of
// its items holds by keeping its selection).
int lassoControlValue(const QWidget* widget, LassoControl id);
void setLassoControlValue(QWidget* widget, LassoControl id, int value);

// The lasso paint record that a set of control widgets shows, read the same way by the tool
// options bar and the lasso settings dock. `widgetFor` gives each control's widget of the kind the
// control table names (a slider for a percentage, a spin box, a combo, a check box). The texture
// ids come from the caller: the bar reads them from its combos, the dock keeps them apart.
LassoPaintSettings readLassoControls(const std::function<QWidget*(LassoControl)>& widgetFor,
                                     const std::string& textureId, const std::string& maskId);

// Shows the record on the control widgets, every control but the two texture lists (which
// their owners fill) and, without withBand, the fan's band (the bar keeps it per fan source).
// Signals are the caller's to hold back.
void writeLassoControls(const std::function<QWidget*(LassoControl)>& widgetFor, const LassoPaintSettings& s,
                        bool withBand);

// Half away from zero, as the slider lanes and the record conversions round.
int roundedPercent(float fraction);
int rounded(float value);

} // namespace vesk
