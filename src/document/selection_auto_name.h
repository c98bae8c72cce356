#pragma once

#include <QString>

namespace vesk {

class SelectionStore;

// The name a stored selection gets when the painter gives none: "Selection N" with the smallest
// N from 1 that no entry carries exactly (case and whole name count), so a name freed by a
// deletion is given out again.
QString nextSelectionAutoName(const SelectionStore& store);

} // namespace vesk
