/*
 * Turns a static table of ParamSpec rows into a filter's live parameters. The constructor fills
 * the values from the defaults, setParameter passes each new value through storedParamValue, and
 * parameters() pairs the stored values with their rows, index for index.
 */
#include "filters/filter_param_table.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace vesk {

float storedParamValue(const ParamSpec& spec, float value) {
    // Has to precede the clamps: comparisons with NaN are false, so std::clamp would hand the NaN
    // back.
    if (std::isnan(value))
        return spec.defaultValue;
    switch (spec.store) {
    case ParamStore::AsPassed:
        return std::isfinite(value) ? value : spec.defaultValue;
    case ParamStore::RoundClamp:
        // Infinities survive the rounding and end at a bound: with lo 1 and hi 100, 2.5 stores 3
        // and +infinity stores 100.
        return float(std::clamp(std::round(double(value)), double(spec.lo), double(spec.hi)));
    case ParamStore::Clamp:
        break;
    }
    return std::clamp(value, spec.lo, spec.hi);
}

FilterParam advertisedParam(const ParamSpec& spec, float value) {
    FilterParam p;
    p.label = QString::fromUtf8(spec.label);
    p.value = value;
    p.min = spec.min;
    p.max = spec.max;
    p.step = spec.step;
    p.decimals = spec.decimals;
    return p;
}

TableFilter::TableFilter(std::span<const ParamSpec> table) : table_(table) {
    assert(table.size() <= kMaxParams);
    for (size_t i = 0; i < table_.size(); ++i)
        values_[i] = table_[i].defaultValue;
}

std::vector<FilterParam> TableFilter::parameters() const {
    std::vector<FilterParam> out;
    out.reserve(table_.size());
    for (size_t i = 0; i < table_.size(); ++i)
        out.push_back(advertisedParam(table_[i], values_[i]));
    return out;
}

void TableFilter::setParameter(int32_t index, float value) {
    if (index < 0 || size_t(index) >= table_.size())
        return;
    values_[size_t(index)] = storedParamValue(table_[size_t(index)], value);
}

} // namespace vesk
