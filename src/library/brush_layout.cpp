// "brush_layout.dat": the groups, each preset's place and highlight, the brush type of the
// built-ins (which have no file of their own) and the favourites. Little-endian; a string is
// a u32 byte count, at most 4,096, and the bytes.
#include "library/brush_preset_library.h"

#include "brush/preset_names.h"
#include "core/durable_save_file.h"
#include "io/wip_byte_reader.h"
#include "io/wip_format.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace vesk {

namespace {

constexpr char kMagic[4] = {'V', 'L', 'A', 'Y'};
constexpr uint32_t kVersion = 3;
constexpr uint32_t kMaxString = 4096;
// Thousands of presets take well under a megabyte; a larger file is not a layout.
constexpr qint64 kMaxLayoutBytes = 64ll << 20;

// A string of the layout, or false when it is over-long or its bytes are not all there,
// which ends whatever list is being read.
bool readString(WipByteReader& in, std::string& out) {
    bool tooLong = false;
    out = in.readString(kMaxString, &tooLong);
    return in.ok() && !tooLong;
}

} // namespace

void BrushPresetLibrary::loadLayout() {
    QFile file(QString::fromStdString(layoutFilePath().string()));
    if (!file.open(QIODevice::ReadOnly)) {
        for (size_t i = 0; i < presets.size(); ++i) {
            presets[i].groupId.clear();
            presets[i].order = int32_t(i);
        }
        return;
    }
    const qint64 size = file.size();
    if (size > kMaxLayoutBytes) {
        return;
    }
    // Only what the file holds: read(n) sets aside n bytes before it reads, so the limit itself
    // would be asked for on every load.
    const QByteArray bytes = file.read(size);
    WipByteReader in(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    char magic[4];
    if (!in.readBytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0) {
        return;
    }
    const uint32_t version = in.readUInt32();
    if (!in.ok() || version < 1 || version > kVersion) {
        return;
    }

    // Damage anywhere keeps what was read before it and applies nothing after it.
    groups.clear();
    const uint32_t groupCount = in.readUInt32();
    for (uint32_t i = 0; in.ok() && i < groupCount; ++i) {
        LibraryGroup g;
        if (!readString(in, g.id) || !readString(in, g.name)) {
            return;
        }
        g.collapsed = in.readByte() != 0;
        if (!in.ok()) {
            return;
        }
        groups.push_back(std::move(g));
    }
    if (!in.ok()) {
        return;
    }

    std::unordered_set<std::string> placed;
    const uint32_t entryCount = in.readUInt32();
    for (uint32_t i = 0; in.ok() && i < entryCount; ++i) {
        std::string id;
        std::string groupId;
        if (!readString(in, id) || !readString(in, groupId)) {
            return;
        }
        const int32_t order = in.readInt32();
        const uint32_t highlight = in.readUInt32();
        const uint8_t brushType = version >= 3 ? in.readByte() : 0xFF;
        if (!in.ok()) {
            return;
        }
        BrushPreset* p = findByUuid(id);
        if (!p) {
            continue;
        }
        if (!groupId.empty() && indexOfGroup(groupId) < 0) {
            groupId.clear();
        }
        p->groupId = std::move(groupId);
        p->order = order;
        p->highlight = highlight;
        // User presets keep the brush type of their own file.
        if (brushType <= 2 && isBuiltInPresetId(p->id)) {
            p->brushType = static_cast<BrushType>(brushType);
        }
        placed.insert(id);
    }
    if (!in.ok()) {
        return;
    }

    int32_t next = nextUngroupedOrder();
    for (BrushPreset& p : presets) {
        if (placed.count(p.id) == 0) {
            p.groupId.clear();
            p.order = next;
            next = next < INT32_MAX ? next + 1 : next;
        }
    }

    favourites.clear();
    if (version < 2) {
        return;
    }
    const uint32_t favouriteCount = in.readUInt32();
    for (uint32_t i = 0; in.ok() && i < favouriteCount; ++i) {
        std::string id;
        if (!readString(in, id)) {
            return;
        }
        if (findByUuid(id) && std::find(favourites.begin(), favourites.end(), id) == favourites.end()) {
            favourites.push_back(std::move(id));
        }
    }
}

bool BrushPresetLibrary::saveLayout() const {
    std::vector<uint8_t> bytes;
    wip::ByteWriter w(bytes);
    w.raw(kMagic, 4);
    w.u32(kVersion);
    w.u32(uint32_t(groups.size()));
    for (const LibraryGroup& g : groups) {
        w.string(g.id);
        w.string(clampNameLength(g.name)); // never a name the reader would stop at
        w.u8(g.collapsed ? 1 : 0);
    }
    w.u32(uint32_t(presets.size()));
    for (const BrushPreset& p : presets) {
        w.string(p.id);
        w.string(p.groupId);
        w.i32(p.order);
        w.u32(p.highlight);
        w.u8(uint8_t(p.brushType));
    }
    w.u32(uint32_t(favourites.size()));
    for (const std::string& id : favourites) {
        w.string(id);
    }
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    return saveFileDurably(QString::fromStdString(layoutFilePath().string()), data);
}

} // namespace vesk
