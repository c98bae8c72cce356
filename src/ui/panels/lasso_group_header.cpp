#include "ui/panels/lasso_group_header.h"

namespace vesk {

LassoGroupHeader::LassoGroupHeader(QWidget* parent) : QWidget(parent) {}

} // namespace vesk
