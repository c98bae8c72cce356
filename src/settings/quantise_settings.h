#pragma once

// The record moved down to the core with its reduction, so the filters and the colour code
// share one definition; settings code keeps including it from here.
#include "core/quantise_settings.h"
