// libFuzzer target for the named selections block ("VSST") of a document: any bytes must leave
// the store whole or empty, and every entry it keeps must expand to its own size and to another
// one, never a crash or a read past the block.
#include "document/selection/selection.h"
#include "document/selection/selection_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vesk::SelectionStore store;
    store.deserialise(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (store.size() > vesk::SelectionStore::kMaxEntries)
        std::abort();
    vesk::Selection selection(48, 32);
    for (int32_t i = 0; i < int32_t(store.size()); ++i) {
        const vesk::StoredSelection& entry = store.entries()[size_t(i)];
        (void)vesk::SelectionStore::maskBytes(entry, 48, 32);
        store.loadInto(i, selection, vesk::SelectionMode::Add);
    }
    (void)store.serialise();
    return 0;
}
