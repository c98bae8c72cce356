#pragma once

#include "filters/filter.h"

#include <array>
#include <cstdint>
#include <span>

namespace vesk {

// How setParameter keeps a value.
enum class ParamStore : uint8_t {
    Clamp,      // clamped to lo..hi (which may be wider than the advertised range)
    AsPassed,   // kept as it is; only offsets and angles, which the filter reduces itself
    RoundClamp, // rounded half away from zero, then clamped to lo..hi
};

// One row of a filter's parameter table: what the dialog is offered and what is stored.
struct ParamSpec {
    const char* label;
    float min;
    float max;
    float step;
    int32_t decimals;
    float defaultValue;
    ParamStore store;
    float lo;
    float hi;
};

// The value setParameter stores for a row. A NaN, or an infinity where nothing clamps it,
// stores the default: the algorithms turn these values into integers.
float storedParamValue(const ParamSpec& spec, float value);

// The FilterParam a row advertises, holding `value`.
FilterParam advertisedParam(const ParamSpec& spec, float value);

// A filter whose state is just its parameter values, driven by one table: the defaults, the
// advertised rows and the clamps all come from it.
class TableFilter : public Filter {
public:
    static constexpr size_t kMaxParams = 7;

    std::vector<FilterParam> parameters() const override;
    void setParameter(int32_t index, float value) override;

protected:
    // The table must outlive the filter (a static array of the kind).
    explicit TableFilter(std::span<const ParamSpec> table);
    TableFilter(const TableFilter&) = default;

    float param(size_t index) const { return values_[index]; }

private:
    std::span<const ParamSpec> table_;
    std::array<float, kMaxParams> values_{};
};

// The operations every kind of the registry writes the same way: its name and id from the
// kind's kName and kId, and clone() through the kind's copy constructor (which the kind keeps
// private, befriending this template, so that filters are copied only through clone()).
template <typename Kind> class FilterKind : public TableFilter {
public:
    QString name() const override { return QString::fromLatin1(Kind::kName); }
    QString id() const override { return QString::fromLatin1(Kind::kId); }
    std::unique_ptr<Filter> clone() const override {
        return std::unique_ptr<Filter>(new Kind(static_cast<const Kind&>(*this)));
    }

protected:
    using TableFilter::TableFilter;
    FilterKind(const FilterKind&) = default;
};

} // namespace vesk
