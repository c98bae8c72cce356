// libFuzzer target for the lifetime statistics store, "global_stats.json", read as the program
// reads it at start (the file, its size limit, the repair of older forms and the guard that keeps
// a damaged file aside). Any bytes give a store, never a crash.
#include "document/document_stats.h"

#include "fuzz_support.h"

#include <QDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = vesk::fuzz::writeInput(QStringLiteral("global_stats.json"), data, size);
    if (path.isEmpty())
        return 0;
    {
        vesk::StatsStore store(path);
        (void)store.aggregate.toJsonBytes();
    }
    // A file set aside by the guard would pile up over the run: start each input alone.
    const QStringList aside =
        QDir(vesk::fuzz::scratchFolder()).entryList({QStringLiteral("global_stats.json.*")}, QDir::Files);
    for (const QString& name : aside)
        QFile::remove(vesk::fuzz::scratchFolder() + QLatin1Char('/') + name);
    return 0;
}
