#pragma once

#include <QColor>

// The fixed colours of the sketchbook shelf and its books, each built once from its text
// ("#aarrggbb" puts the alpha first).
namespace vesk::shelfpalette {

// The bookcase. Their alpha is scaled per surface when drawn.
extern const QColor kSidePanels;      // #2c000000
extern const QColor kBackWall;        // #1a000000
extern const QColor kFloorBack;       // #4d000000
extern const QColor kFloorFront;      // #1b000000
extern const QColor kTopShadow;       // #4e000000
extern const QColor kInnerEdgeShadow; // #37000000
extern const QColor kShadowEnd;       // #00000000
extern const QColor kFloorShadow;     // #24000000
extern const QColor kBoardFront;      // #04ffffff
extern const QColor kBoardEdge;       // #5a000000

// The surfaces.
extern const QColor kSurfaceBrown; // #33251e, also the wood surfaces without their picture
extern const QColor kSurfaceGrey;  // #242424
extern const QColor kSurfaceNone;  // #242424

// Face-out books and the "New Sketchbook" card.
extern const QColor kEmptyCover;  // #5e341f
extern const QColor kEmptyText;   // #c0a493
extern const QColor kOutline;     // #e8b25c
extern const QColor kBookName;    // #ffffff
extern const QColor kPageCount;   // #c4c4c4
extern const QColor kDropShadow;  // #5a000000
extern const QColor kPageUnder;   // #1e1e20
extern const QColor kBlankPage;   // #efe9df
extern const QColor kPageVeil;    // #4d2d2925
extern const QColor kPageOutline; // #78000000
extern const QColor kStackSide;   // #121010
extern const QColor kStackEdges;  // #66332e2b

// Spines.
extern const QColor kSpineBase;      // #1b1a19
extern const QColor kSpineShade;     // #0b0a0a
extern const QColor kSpineOutline;   // #000000
extern const QColor kSpineRules;     // #6b5c46
extern const QColor kSpineCount;     // #8e8579
extern const QColor kSpineNameQuiet; // #d5cec2

} // namespace vesk::shelfpalette
