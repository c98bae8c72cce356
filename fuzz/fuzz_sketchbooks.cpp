// libFuzzer target for "sketchbooks.json": any bytes give a shelf of books or an empty one,
// never a crash. The store only reads here; nothing is saved.
#include "gallery/sketchbook_store.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = vesk::fuzz::writeInput(QStringLiteral("sketchbooks.json"), data, size);
    if (path.isEmpty())
        return 0;
    vesk::SketchbookStore store(path);
    for (const vesk::Sketchbook& book : store.books())
        (void)store.find(book.id);
    (void)store.allPages();
    return 0;
}
