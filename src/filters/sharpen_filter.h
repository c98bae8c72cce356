#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Sharpen, an unsharp mask: source + (source - blurred) x amount on the colour channels.
class SharpenFilter final : public TableFilter {
public:
    SharpenFilter();

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    SharpenFilter(const SharpenFilter&) = default;
};

} // namespace vesk
