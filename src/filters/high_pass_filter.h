#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// High Pass: source - blurred + 128 on the colour channels, so flat areas turn mid grey.
class HighPassFilter final : public TableFilter {
public:
    HighPassFilter();

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    HighPassFilter(const HighPassFilter&) = default;
};

} // namespace vesk
