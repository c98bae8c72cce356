/*
 * Keeps named selections as compressed masks with thumbnails, and moves the list to and from a
 * little-endian binary block. Adding and overwriting both build a fresh entry through fillEntry
 * and touch the list only once that succeeds. Loading runs the other way: maskBytes checks,
 * inflates and rescales a stored mask, and loadInto combines it with the live selection. Changes
 * to the list advance a revision counter, while loading into a selection leaves the store as it
 * was.
 */
#include "document/selection/selection_store.h"

#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

constexpr char kMagic[4] = {'V', 'S', 'S', 'T'};
// Bounds the thumbnails made here; deserialise accepts sides up to the larger kMaxThumbnailSide.
constexpr int kThumbnailSide = 48;
// Deflate cannot expand better than about 1032 to 1: a length prefix beyond that for the
// bytes at hand is a lie, and is refused before anything is allocated for it.
constexpr uint64_t kMaxInflateRatio = 1032;

// Reads the block front to back; every read checks that its bytes lie inside the block.
class BlockReader {
public:
    // The reader borrows the block's memory, so the block must outlive it and the views that
    // bytes() hands out.
    explicit BlockReader(const QByteArray& block)
        : p_(reinterpret_cast<const uint8_t*>(block.constData())), size_(size_t(block.size())) {}

    bool u32(uint32_t& v) {
        // pos_ never passes size_, so the subtraction cannot wrap. A failed read leaves both the
        // position and v as they were.
        if (size_ - pos_ < 4)
            return false;
        v = qFromLittleEndian<uint32_t>(p_ + pos_);
        pos_ += 4;
        return true;
    }
    bool i32(int32_t& v) {
        uint32_t u;
        if (!u32(u))
            return false;
        // Keeps the bit pattern, so 0xFFFFFFFF reads as -1 and is caught by the callers' range
        // checks.
        v = int32_t(u);
        return true;
    }
    // A view of the next n bytes.
    bool bytes(uint64_t n, const uint8_t*& out) {
        // Comparing with what is left, rather than adding n to pos_, avoids overflow for a huge n.
        // A length of 0 succeeds even at the end of the block, and its pointer must then not be
        // read.
        if (n > size_ - pos_)
            return false;
        out = p_ + pos_;
        pos_ += size_t(n);
        return true;
    }

private:
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
};

void putU32(QByteArray& out, uint32_t v) {
    char b[4];
    qToLittleEndian<uint32_t>(v, b);
    out.append(b, 4);
}

} // namespace

QImage selectionThumbnail(const uint8_t* bytes, size_t length, int32_t width, int32_t height) {
    // The length test keeps QImage from reading beyond the bytes given.
    if (!bytes || width <= 0 || height <= 0 || length != size_t(width) * size_t(height))
        return {};
    // The smaller ratio makes both sides fit. A 1000 x 10 mask scales by 0.048 to 48 x 0.48, and
    // the clamp lifts the height from 0 to 1. Masks smaller than the box are enlarged.
    const double scale = std::min(double(kThumbnailSide) / width, double(kThumbnailSide) / height);
    const int tw = std::clamp(int(std::lround(width * scale)), 1, kThumbnailSide);
    const int th = std::clamp(int(std::lround(height * scale)), 1, kThumbnailSide);
    // Mask rows are packed, so the stride is given explicitly; QImage would otherwise expect rows
    // padded to 4 bytes.
    const QImage src(bytes, width, height, qsizetype(width), QImage::Format_Grayscale8);
    QImage thumb = src.scaled(tw, th, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_Grayscale8);
    if (thumb.width() != tw || thumb.height() != th)
        return {};
    return thumb;
}

// Fills everything but the name, which the callers set. On failure the entry is left untouched.
bool SelectionStore::fillEntry(StoredSelection& entry, const Selection& selection) {
    if (!selection.hasBytes() || selection.isEmpty())
        return false;
    const std::vector<uint8_t>& mask = selection.mask();
    // Level 1 is zlib's fastest. qCompress also writes the length prefix that maskBytes later
    // checks against width x height.
    QByteArray compressed = qCompress(mask.data(), qsizetype(mask.size()), 1);
    if (compressed.isEmpty())
        return false;
    entry.width = selection.width();
    entry.height = selection.height();
    entry.compressedMask = std::move(compressed);
    entry.thumbnail = selectionThumbnail(mask.data(), mask.size(), selection.width(), selection.height());
    return true;
}

int32_t SelectionStore::add(const QByteArray& name, const Selection& selection) {
    if (entries_.size() >= kMaxEntries)
        return -1; // a store past this could not be read back
    StoredSelection entry;
    entry.name = name;
    if (!fillEntry(entry, selection))
        return -1;
    entries_.push_back(std::move(entry));
    ++revision_;
    return int32_t(entries_.size() - 1);
}

bool SelectionStore::overwrite(int32_t index, const Selection& selection) {
    if (index < 0 || size_t(index) >= entries_.size())
        return false;
    // Built apart from the list, so a selection that cannot be stored leaves the old entry whole.
    StoredSelection updated;
    updated.name = entries_[size_t(index)].name;
    if (!fillEntry(updated, selection))
        return false;
    entries_[size_t(index)] = std::move(updated);
    ++revision_;
    return true;
}

bool SelectionStore::remove(int32_t index) {
    if (index < 0 || size_t(index) >= entries_.size())
        return false;
    // Later entries move down by one: after removing index 2, the former entry 3 answers to index
    // 2.
    entries_.erase(entries_.begin() + index);
    ++revision_;
    return true;
}

bool SelectionStore::rename(int32_t index, const QByteArray& name) {
    if (index < 0 || size_t(index) >= entries_.size())
        return false;
    // Duplicate names are accepted, since entries are addressed by index.
    entries_[size_t(index)].name = name;
    ++revision_;
    return true;
}

// The field order here must match the reads in deserialise. A 12-byte header (magic, version,
// count) is followed by the entries, with the name, thumbnail and mask bytes each preceded by
// their length.
QByteArray SelectionStore::serialise() const {
    QByteArray out;
    out.append(kMagic, 4);
    putU32(out, kVersion);
    putU32(out, uint32_t(entries_.size()));
    for (const StoredSelection& e : entries_) {
        putU32(out, uint32_t(e.name.size()));
        out.append(e.name);
        putU32(out, uint32_t(e.width));
        putU32(out, uint32_t(e.height));
        const QImage thumb =
            e.thumbnail.isNull() ? QImage() : e.thumbnail.convertToFormat(QImage::Format_Grayscale8);
        if (thumb.isNull()) {
            // Three zeros stand for no thumbnail; the reader's range check then leaves it null.
            putU32(out, 0);
            putU32(out, 0);
            putU32(out, 0);
        } else {
            putU32(out, uint32_t(thumb.width()));
            putU32(out, uint32_t(thumb.height()));
            putU32(out, uint32_t(thumb.width()) * uint32_t(thumb.height()));
            // Rows without the image's own padding.
            for (int y = 0; y < thumb.height(); ++y)
                out.append(reinterpret_cast<const char*>(thumb.constScanLine(y)), thumb.width());
        }
        putU32(out, uint32_t(e.compressedMask.size()));
        out.append(e.compressedMask);
    }
    return out;
}

void SelectionStore::deserialise(const QByteArray& block) {
    // Clearing first means every early return below leaves an empty store, with the revision
    // already advanced.
    entries_.clear();
    ++revision_;
    if (block.size() < 12 || std::memcmp(block.constData(), kMagic, 4) != 0)
        return;
    BlockReader in(block);
    const uint8_t* skip;
    uint32_t version = 0, count = 0;
    // Steps over the magic compared above; the 12-byte minimum covers it and the two numbers that
    // follow.
    in.bytes(4, skip);
    if (!in.u32(version) || !in.u32(count) || version != kVersion || count > kMaxEntries)
        return;

    // Entries gather here and reach entries_ only after the whole block has been read.
    std::vector<StoredSelection> read;
    for (uint32_t i = 0; i < count; ++i) {
        StoredSelection e;
        uint32_t nameLength = 0, thumbBytes = 0, maskLength = 0;
        int32_t tw = 0, th = 0;
        const uint8_t* name = nullptr;
        const uint8_t* thumb = nullptr;
        const uint8_t* mask = nullptr;
        // Any read that runs past the block ends everything: a damaged block keeps nothing.
        if (!in.u32(nameLength) || !in.bytes(nameLength, name) || !in.i32(e.width) || !in.i32(e.height) ||
            !in.i32(tw) || !in.i32(th) || !in.u32(thumbBytes) || !in.bytes(thumbBytes, thumb) ||
            !in.u32(maskLength) || !in.bytes(maskLength, mask))
            return;
        // Only this entry is dropped. Its bytes have all been consumed, so the next one starts at
        // the right place.
        if (e.width <= 0 || e.height <= 0)
            continue;
        e.name = nameLength ? QByteArray(reinterpret_cast<const char*>(name), qsizetype(nameLength))
                            : QByteArrayLiteral("Selection");
        // A bad thumbnail costs only the thumbnail, not the entry. The product is taken in 64 bits
        // and must match the byte count before rows are copied.
        if (tw >= 1 && tw <= kMaxThumbnailSide && th >= 1 && th <= kMaxThumbnailSide &&
            uint64_t(thumbBytes) == uint64_t(tw) * uint64_t(th)) {
            QImage img(tw, th, QImage::Format_Grayscale8);
            if (!img.isNull()) {
                // Copied by row because QImage pads its lines to 4 bytes: a width of 50 takes 52
                // bytes per line.
                for (int y = 0; y < th; ++y)
                    std::memcpy(img.scanLine(y), thumb + size_t(y) * size_t(tw), size_t(tw));
                e.thumbnail = std::move(img);
            }
        }
        // Copies the bytes out of the block without inflating them, so a damaged mask is noticed
        // only when maskBytes is called.
        e.compressedMask = QByteArray(reinterpret_cast<const char*>(mask), qsizetype(maskLength));
        read.push_back(std::move(e));
    }
    entries_ = std::move(read);
    ++revision_;
}

std::vector<uint8_t> SelectionStore::maskBytes(const StoredSelection& entry, int32_t width, int32_t height) {
    if (entry.width <= 0 || entry.height <= 0 || width <= 0 || height <= 0)
        return {};
    const QByteArray& packed = entry.compressedMask;
    if (packed.size() < 4)
        return {};
    // Taken in 64 bits so that large sizes cannot wrap. For 1000 x 1000, 1000 packed bytes allow
    // up to 1033024 and pass, while 900 allow only 929824 and are refused.
    const uint64_t expected = uint64_t(entry.width) * uint64_t(entry.height);
    const uint32_t prefix = qFromBigEndian<uint32_t>(reinterpret_cast<const uint8_t*>(packed.constData()));
    // The prefix decides what qUncompress allocates: it must be the recorded size, and one
    // the stream could really hold.
    if (prefix != expected || expected > uint64_t(packed.size()) * kMaxInflateRatio + 1024)
        return {};
    const QByteArray plain = qUncompress(packed);
    // qUncompress returns an empty array on corrupt data, which fails here because expected is at
    // least 1.
    if (uint64_t(plain.size()) != expected)
        return {};
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(plain.constData()),
                               reinterpret_cast<const uint8_t*>(plain.constData()) + plain.size());
    if (width == entry.width && height == entry.height)
        return bytes;
    std::vector<uint8_t> scaled = scaleCoverage(bytes, entry.width, entry.height, width, height, true);
    if (scaled.size() != size_t(width) * size_t(height))
        return {};
    return scaled;
}

bool SelectionStore::loadInto(int32_t index, Selection& selection, SelectionMode mode) const {
    if (index < 0 || size_t(index) >= entries_.size() || !selection.hasBytes())
        return false;
    const std::vector<uint8_t> stored =
        maskBytes(entries_[size_t(index)], selection.width(), selection.height());
    std::vector<uint8_t>& mask = selection.mutableMask();
    // Also catches the empty result maskBytes gives on failure. Nothing has been written to the
    // mask yet.
    if (stored.size() != mask.size())
        return false;
    // The selection's bytes already carry the clip once. Replace and add bring stored bytes in
    // as they are, so those are clipped on the way; subtract and intersect only scale bytes
    // that are clipped already. Clipping the whole mask again afterwards would darken every
    // soft edge on each load.
    const std::vector<uint8_t>& clip = selection.shapeClip();
    // A clip of any other size, such as the empty one of a rectangular canvas, means no clipping.
    const bool clipped = clip.size() == mask.size();
    const size_t n = mask.size();
    switch (mode) {
    case SelectionMode::Replace:
        for (size_t i = 0; i < n; ++i)
            mask[i] = clipped ? multiplyCoverage(stored[i], clip[i]) : stored[i];
        break;
    case SelectionMode::Add:
        for (size_t i = 0; i < n; ++i)
            mask[i] = std::max(mask[i], clipped ? multiplyCoverage(stored[i], clip[i]) : stored[i]);
        break;
    case SelectionMode::Subtract:
        // The complement is the share that stays: a stored 255 gives a factor of 0, 64 gives 191
        // and 0 gives 255.
        for (size_t i = 0; i < n; ++i)
            mask[i] = multiplyCoverage(255u - stored[i], mask[i]);
        break;
    case SelectionMode::Intersect:
        for (size_t i = 0; i < n; ++i)
            mask[i] = multiplyCoverage(stored[i], mask[i]);
        break;
    }
    // Reached only after the bytes were combined; the false returns above come before any write.
    selection.markChanged();
    return true;
}

QString SelectionStore::nextAutoName() const {
    // A set first: a store near its entry limit would otherwise be walked once per number.
    QSet<QByteArray> taken;
    taken.reserve(qsizetype(entries_.size()));
    for (const StoredSelection& e : entries_)
        taken.insert(e.name);
    // The names in use cannot cover more than size() numbers, so this ends by size() + 1.
    for (size_t n = 1;; ++n) {
        // With "Selection 1" and "Selection 3" taken, the second pass finds "Selection 2" free.
        // "Selection 01" would not block 1, since the bytes differ.
        const QByteArray name = "Selection " + QByteArray::number(qulonglong(n));
        if (!taken.contains(name))
            return QString::fromUtf8(name);
    }
}

} // namespace vesk
