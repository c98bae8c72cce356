#pragma once

// Builds small PSD and PSB files byte by byte for the reader and inspector tests.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace psdtest {

inline void be16(QByteArray& out, uint32_t v) {
    out.append(char((v >> 8) & 0xff));
    out.append(char(v & 0xff));
}
inline void be32(QByteArray& out, uint32_t v) {
    be16(out, v >> 16);
    be16(out, v & 0xffff);
}
inline void be64(QByteArray& out, uint64_t v) {
    be32(out, uint32_t(v >> 32));
    be32(out, uint32_t(v));
}

// PackBits of one row: runs of 3 or more equal bytes become runs, the rest literals.
inline QByteArray packBits(const QByteArray& row) {
    QByteArray out;
    int i = 0;
    const int n = int(row.size());
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.append(char(1 - run));
            out.append(row[i]);
            i += run;
            continue;
        }
        int start = i;
        int len = 0;
        while (i < n && len < 128) {
            int r = 1;
            while (i + r < n && r < 3 && row[i + r] == row[i])
                ++r;
            if (r >= 3)
                break;
            ++i;
            ++len;
        }
        out.append(char(len - 1));
        out.append(row.mid(start, len));
    }
    return out;
}

// Channel data with its compression tag.
inline QByteArray rawChannel(const QByteArray& pixels) {
    QByteArray out;
    be16(out, 0);
    return out + pixels;
}
inline QByteArray rleChannel(int width, int height, const QByteArray& pixels, bool psb = false) {
    QByteArray counts, rows;
    for (int y = 0; y < height; ++y) {
        const QByteArray packed = packBits(pixels.mid(qsizetype(y) * width, width));
        if (psb)
            be32(counts, uint32_t(packed.size()));
        else
            be16(counts, uint32_t(packed.size()));
        rows += packed;
    }
    QByteArray out;
    be16(out, 1);
    return out + counts + rows;
}

// One additional-information block; the data is padded to an even length.
inline QByteArray infoBlock(const char* key, const QByteArray& data, const char* signature = "8BIM",
                            bool longLength = false) {
    QByteArray out(signature, 4);
    out.append(key, 4);
    if (longLength)
        be64(out, uint64_t(data.size()));
    else
        be32(out, uint32_t(data.size()));
    out += data;
    if (data.size() & 1)
        out.append('\0');
    return out;
}
inline QByteArray unicodeName(const QString& name) {
    QByteArray data;
    be32(data, uint32_t(name.size()));
    for (QChar c : name)
        be16(data, c.unicode());
    return infoBlock("luni", data);
}
inline QByteArray sectionBlock(uint32_t type, const char* blendKey = nullptr) {
    QByteArray data;
    be32(data, type);
    if (blendKey) {
        data.append("8BIM", 4);
        data.append(blendKey, 4);
    }
    return infoBlock("lsct", data);
}

struct Channel {
    int16_t id = 0;
    QByteArray data; // compression tag first
};

struct LayerSpec {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<Channel> channels;
    std::optional<uint16_t> channelCount; // written instead of channels.size()
    QByteArray blendSignature = "8BIM";
    QByteArray blendKey = "norm";
    uint8_t opacity = 255;
    uint8_t clipping = 0;
    uint8_t flags = 0;
    QByteArray mask; // the mask data block without its length
    QByteArray name = "Layer";
    QByteArray extra; // encoded additional-information blocks
};

inline QByteArray maskBlock(int32_t top, int32_t left, int32_t bottom, int32_t right, uint8_t defaultColour,
                            uint8_t flags) {
    QByteArray out;
    be32(out, uint32_t(top));
    be32(out, uint32_t(left));
    be32(out, uint32_t(bottom));
    be32(out, uint32_t(right));
    out.append(char(defaultColour));
    out.append(char(flags));
    out.append(2, '\0');
    return out;
}

struct FileSpec {
    QByteArray signature = "8BPS";
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t width = 4, height = 4;
    uint16_t depth = 8, mode = 3;
    QByteArray resources; // encoded resources
    bool layerSection = true;
    std::optional<int16_t> layerCount; // written instead of layers.size()
    std::vector<LayerSpec> layers;
    uint16_t mergedCompression = 0;
    QByteArray merged; // after the compression tag; empty gives white raw planes
};

inline QByteArray resource(uint16_t id, const QByteArray& data, const QByteArray& name = QByteArray()) {
    QByteArray out("8BIM");
    be16(out, id);
    out.append(char(name.size()));
    out += name;
    if ((name.size() + 1) & 1)
        out.append('\0');
    be32(out, uint32_t(data.size()));
    out += data;
    if (data.size() & 1)
        out.append('\0');
    return out;
}

inline QByteArray build(const FileSpec& f) {
    const bool psb = f.version == 2;
    QByteArray out = f.signature.left(4);
    be16(out, f.version);
    out.append(6, '\0');
    be16(out, f.channels);
    be32(out, f.height);
    be32(out, f.width);
    be16(out, f.depth);
    be16(out, f.mode);
    be32(out, 0); // colour mode data
    be32(out, uint32_t(f.resources.size()));
    out += f.resources;

    QByteArray section;
    if (f.layerSection && (!f.layers.empty() || f.layerCount)) {
        QByteArray info;
        be16(info, uint16_t(f.layerCount ? *f.layerCount : int16_t(f.layers.size())));
        for (const LayerSpec& l : f.layers) {
            be32(info, uint32_t(l.top));
            be32(info, uint32_t(l.left));
            be32(info, uint32_t(l.bottom));
            be32(info, uint32_t(l.right));
            be16(info, l.channelCount ? *l.channelCount : uint16_t(l.channels.size()));
            for (const Channel& c : l.channels) {
                be16(info, uint16_t(c.id));
                if (psb)
                    be64(info, uint64_t(c.data.size()));
                else
                    be32(info, uint32_t(c.data.size()));
            }
            info += l.blendSignature.left(4);
            info += l.blendKey.left(4);
            info.append(char(l.opacity));
            info.append(char(l.clipping));
            info.append(char(l.flags));
            info.append('\0');
            QByteArray extra;
            be32(extra, uint32_t(l.mask.size()));
            extra += l.mask;
            be32(extra, 0); // blending ranges
            QByteArray name;
            name.append(char(l.name.size()));
            name += l.name;
            while (name.size() % 4)
                name.append('\0');
            extra += name + l.extra;
            be32(info, uint32_t(extra.size()));
            info += extra;
        }
        for (const LayerSpec& l : f.layers)
            for (const Channel& c : l.channels)
                info += c.data;
        if (info.size() & 1)
            info.append('\0');
        QByteArray lengthAndInfo;
        if (psb)
            be64(lengthAndInfo, uint64_t(info.size()));
        else
            be32(lengthAndInfo, uint32_t(info.size()));
        section = lengthAndInfo + info;
        be32(section, 0); // global layer mask info
    }
    if (psb)
        be64(out, uint64_t(section.size()));
    else
        be32(out, uint32_t(section.size()));
    out += section;
    be16(out, f.mergedCompression);
    if (f.merged.isEmpty() && f.mergedCompression == 0)
        out += QByteArray(qsizetype(f.width) * f.height * f.channels, char(0xff));
    else
        out += f.merged;
    return out;
}

// A file of a few kilobytes that describes a huge painting: a width x height header, count
// layers without a pixel (an empty rectangle, each channel only its raw compression tag) and no
// merged image after them, which a reader that built the layers never looks for.
inline QByteArray hugeEmptyLayersFile(uint32_t width = 30000, uint32_t height = 30000, int count = 50) {
    FileSpec f;
    f.width = width;
    f.height = height;
    for (int i = 0; i < count; ++i) {
        LayerSpec l;
        l.channels = {{0, rawChannel({})}, {1, rawChannel({})}, {2, rawChannel({})}, {-1, rawChannel({})}};
        l.name = "Layer " + QByteArray::number(i + 1);
        f.layers.push_back(l);
    }
    f.mergedCompression = 1; // the tag alone: no rows follow
    return build(f);
}

// A whole file of the default spec but for its version, depth, colour mode and channel count:
// the headers that readers refuse or accept by those fields alone.
inline QByteArray headerOnly(uint16_t version, uint16_t depth, uint16_t mode, uint16_t channels = 3) {
    FileSpec f;
    f.version = version;
    f.depth = depth;
    f.mode = mode;
    f.channels = channels;
    return build(f);
}

} // namespace psdtest
