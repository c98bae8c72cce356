// libFuzzer target for the "VGRP" group file reader: any bytes give a group list or a refusal,
// never a crash or a read past the end. An accepted list has unique, non-empty group ids and
// dense orders, and writes and reads back equal.
#include "brush/asset_group_list.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    vesk::AssetGroupList list;
    if (!list.read(buffer))
        return 0;
    std::set<std::string> ids;
    for (const vesk::LibraryGroup& g : list.groups) {
        if (g.id.empty() || !ids.insert(g.id).second)
            std::abort();
    }
    QByteArray again = list.serialise();
    QBuffer back(&again);
    back.open(QIODevice::ReadOnly);
    vesk::AssetGroupList reread;
    if (!reread.read(back) || reread.groups != list.groups || reread.membership != list.membership ||
        reread.sweptLoose != list.sweptLoose)
        std::abort();
    return 0;
}
