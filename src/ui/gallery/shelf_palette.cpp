/*
 * Defines the colours the shelf is painted with, as constants parsed from text during static
 * initialisation, so an initialiser in another source file must not rely on them. Including the
 * header here matters: its extern declarations give these constants external linkage, which const
 * objects at namespace scope otherwise lack.
 */
#include "ui/gallery/shelf_palette.h"

namespace vesk::shelfpalette {

// For example, the alpha 0x2c is 44, and the factor 1.3 of the wood surfaces raises it to 57 when
// drawn.
const QColor kSidePanels = QColor::fromString(u"#2c000000");
const QColor kBackWall = QColor::fromString(u"#1a000000");
const QColor kFloorBack = QColor::fromString(u"#4d000000");
const QColor kFloorFront = QColor::fromString(u"#1b000000");
const QColor kTopShadow = QColor::fromString(u"#4e000000");
const QColor kInnerEdgeShadow = QColor::fromString(u"#37000000");
// Zero alpha stays zero under any factor, so gradients ending here fade out completely.
const QColor kShadowEnd = QColor::fromString(u"#00000000");
const QColor kFloorShadow = QColor::fromString(u"#24000000");
const QColor kBoardFront = QColor::fromString(u"#04ffffff");
const QColor kBoardEdge = QColor::fromString(u"#5a000000");

const QColor kSurfaceBrown = QColor::fromString(u"#33251e");
const QColor kSurfaceGrey = QColor::fromString(u"#242424");
// Equal to the grey, but painted flat, while the grey gets the bookcase shading on top.
const QColor kSurfaceNone = QColor::fromString(u"#242424");

const QColor kEmptyCover = QColor::fromString(u"#5e341f");
const QColor kEmptyText = QColor::fromString(u"#c0a493");
const QColor kOutline = QColor::fromString(u"#e8b25c");
const QColor kBookName = QColor::fromString(u"#ffffff");
const QColor kPageCount = QColor::fromString(u"#c4c4c4");
const QColor kDropShadow = QColor::fromString(u"#5a000000");
const QColor kPageUnder = QColor::fromString(u"#1e1e20");
const QColor kBlankPage = QColor::fromString(u"#efe9df");
const QColor kPageVeil = QColor::fromString(u"#4d2d2925");
const QColor kPageOutline = QColor::fromString(u"#78000000");
const QColor kStackSide = QColor::fromString(u"#121010");
const QColor kStackEdges = QColor::fromString(u"#66332e2b");

const QColor kSpineBase = QColor::fromString(u"#1b1a19");
const QColor kSpineShade = QColor::fromString(u"#0b0a0a");
const QColor kSpineOutline = QColor::fromString(u"#000000");
const QColor kSpineRules = QColor::fromString(u"#6b5c46");
const QColor kSpineCount = QColor::fromString(u"#8e8579");
const QColor kSpineNameQuiet = QColor::fromString(u"#d5cec2");

} // namespace vesk::shelfpalette
