#pragma once

// The live count of save snapshots. While any lives, writers copy a tile's old bytes aside
// before changing a tile the save thread has not read yet, and the tile pager pauses so that
// no snapshot tile is packed or moved. Both calls belong to the main thread (the snapshot is
// built and released there); the count itself is atomic.
namespace vesk {

void enterSaveSnapshotMode();
void leaveSaveSnapshotMode();
int liveSaveSnapshots();

} // namespace vesk
