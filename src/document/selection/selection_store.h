#pragma once

#include "document/selection/selection.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace vesk {

// One named selection: the mask as it was stored (the canvas size of that moment), kept
// compressed, and a small thumbnail for the panel.
struct StoredSelection {
    QByteArray name; // UTF-8; never empty after reading
    int32_t width = 0;
    int32_t height = 0;
    // width x height bytes in qCompress's layout (4-byte big-endian length, then zlib, level 1).
    QByteArray compressedMask;
    QImage thumbnail; // Format_Grayscale8 within 48 x 48, or null
};

// The mask bytes as an 8-bit grey image scaled smoothly to fit inside 48 x 48, aspect ratio
// kept (a 400 x 200 mask gives 48 x 24, no side below 1); null when a size is not positive or
// the byte count is not width x height.
QImage selectionThumbnail(const uint8_t* bytes, size_t length, int32_t width, int32_t height);

// A document's named selections, saved inside the document as the "VSST" block. Editing is
// not undoable; loading into the selection is recorded by the caller as a selection step.
//
// Main thread only.
class SelectionStore {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMaxEntries = 100000;
    static constexpr int32_t kMaxThumbnailSide = 4096;

    const std::vector<StoredSelection>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    // Advances on every change of the list or an entry; the panel rebuilds when it differs.
    uint64_t revision() const { return revision_; }

    // Appends the selection under `name`; -1 and nothing added when it has no size, no bytes
    // or no selected byte. Otherwise the new entry's index.
    int32_t add(const QByteArray& name, const Selection& selection);
    // Replaces an entry's mask and thumbnail, keeping its name. False when the index is out of
    // range or the selection has nothing selected.
    bool overwrite(int32_t index, const Selection& selection);
    bool remove(int32_t index);
    bool rename(int32_t index, const QByteArray& name);

    // The name a stored selection gets when the painter gives none: "Selection N" with the
    // smallest N from 1 that no entry carries exactly (case and whole name count, as the bytes
    // stored), so a name freed by a deletion is given out again.
    QString nextAutoName() const;

    QByteArray serialise() const;
    // Replaces every entry with those of a block. Anything wrong with the block (magic,
    // version, count, an entry cut short) leaves the store empty; it never fails louder.
    void deserialise(const QByteArray& block);

    // Combines entry `index` into the selection by mode (replace copies, add takes the larger
    // byte, subtract and intersect multiply by the complement or the byte), rescaled to the
    // selection's size, then applies the selection's clip. False when nothing was changed.
    bool loadInto(int32_t index, Selection& selection, SelectionMode mode) const;

    // The entry's mask at width x height (rescaled smoothly when the size differs), or empty
    // when it does not expand to its recorded size.
    static std::vector<uint8_t> maskBytes(const StoredSelection& entry, int32_t width, int32_t height);

private:
    static bool fillEntry(StoredSelection& entry, const Selection& selection);

    std::vector<StoredSelection> entries_;
    uint64_t revision_ = 0;
};

} // namespace vesk
