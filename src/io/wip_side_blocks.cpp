#include "io/wip_side_blocks.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace vesk::wipblocks {

namespace {

constexpr qint32 kHeatTag = 0x56484D31; // "VHM1"
constexpr qint32 kHeatVersion = 1;
constexpr qint32 kMaxHeatCells = 8192;

struct StatKey {
    const char* key;
    uint64_t PaintStats::*field;
};

constexpr StatKey kStatKeys[] = {
    {"documentResizes", &PaintStats::documentResizes},
    {"selectionsMade", &PaintStats::selectionsMade},
    {"quickMasksMade", &PaintStats::quickMasksMade},
    {"undos", &PaintStats::undos},
    {"redos", &PaintStats::redos},
    {"saves", &PaintStats::saves},
    {"longestUndoChain", &PaintStats::longestUndoChain},
    {"longestUnsavedStrokes", &PaintStats::longestUnsavedStrokes},
    {"longestUnsavedMs", &PaintStats::longestUnsavedMs},
};

} // namespace

QByteArray serialiseHeatMap(const HeatMap& map) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::BigEndian);
    s << kHeatTag << kHeatVersion << qint32(map.width) << qint32(map.height) << qint32(map.canvasWidth)
      << qint32(map.canvasHeight);
    QByteArray cells(qsizetype(map.cells.size() * sizeof(float)), Qt::Uninitialized);
    for (size_t i = 0; i < map.cells.size(); ++i)
        qToLittleEndian(map.cells[i], cells.data() + i * 4);
    s << qCompress(cells, 6);
    return out;
}

bool deserialiseHeatMap(HeatMap& map, const QByteArray& block) {
    QDataStream s(block);
    s.setByteOrder(QDataStream::BigEndian);
    qint32 tag = 0, version = 0, columns = 0, rows = 0, cw = 0, ch = 0;
    s >> tag >> version >> columns >> rows >> cw >> ch;
    if (s.status() != QDataStream::Ok || tag != kHeatTag || version != kHeatVersion || columns < 1 ||
        rows < 1 || columns > kMaxHeatCells || rows > kMaxHeatCells)
        return false;
    // The byte array's own length is checked by QDataStream against what the block holds.
    QByteArray packed;
    s >> packed;
    if (s.status() != QDataStream::Ok || packed.size() < 4)
        return false;
    const uint64_t expected = uint64_t(columns) * uint64_t(rows) * 4u;
    if (qFromBigEndian<quint32>(packed.constData()) != expected)
        return false;
    const QByteArray cells = qUncompress(packed);
    if (uint64_t(cells.size()) != expected)
        return false;
    map.width = columns;
    map.height = rows;
    map.canvasWidth = cw;
    map.canvasHeight = ch;
    map.scaleX = cw < 1 ? 0.0f : float(columns) / float(cw);
    map.scaleY = ch < 1 ? 0.0f : float(rows) / float(ch);
    map.cells.resize(size_t(columns) * size_t(rows));
    map.painted = false;
    for (size_t i = 0; i < map.cells.size(); ++i) {
        map.cells[i] = qFromLittleEndian<float>(cells.constData() + i * 4);
        if (map.cells[i] > 0.0f)
            map.painted = true;
    }
    return true;
}

void fitHeatMapToCanvas(HeatMap& map, int32_t width, int32_t height) {
    if (map.cells.empty() || map.width < 1 || map.height < 1) {
        map.reset(width, height);
        return;
    }
    if (map.canvasWidth == width && map.canvasHeight == height)
        return;
    if (map.canvasWidth > 0 && map.canvasHeight > 0)
        map.rescale(width, height, float(map.canvasWidth) / float(std::max(width, 1)),
                    float(map.canvasHeight) / float(std::max(height, 1)));
    else
        map.reset(width, height);
}

QByteArray statsToJson(const PaintStats& stats) {
    QJsonObject o;
    for (const StatKey& k : kStatKeys)
        o.insert(QLatin1String(k.key), double(stats.*(k.field)));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool statsFromJson(PaintStats& stats, const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    for (const StatKey& k : kStatKeys) {
        const QJsonValue v = o.value(QLatin1String(k.key));
        if (v.isDouble() && v.toDouble() >= 0.0)
            stats.*(k.field) = uint64_t(v.toDouble());
    }
    return true;
}

} // namespace vesk::wipblocks
