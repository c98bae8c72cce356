#pragma once

#include "filters/filter_param_table.h"

namespace vesk {

// Sobel Edges: the grey edge magnitude of the luma, mixed over the source by the amount.
class SobelFilter final : public TableFilter {
public:
    SobelFilter();

    QString name() const override;
    QString id() const override;
    std::unique_ptr<Filter> clone() const override;
    void applyCpu(const QImage& source, QImage& destination) const override;

private:
    SobelFilter(const SobelFilter&) = default;
};

} // namespace vesk
