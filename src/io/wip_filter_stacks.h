#pragma once

#include "io/document_io.h"
#include "io/wip_filter_entry.h"

#include <memory>

namespace vesk {

class Document;
class FilterTextureLookup;
class LayerFilterStacks;

// The bridges between the filter stacks of open documents and the records a document file
// stores for them. Main thread.

// Takes the document out of a read result (the result no longer holds it) and returns it,
// or null when the read failed. Tile paging is switched on for its layers either way. With
// stacks given, each stored record in file order becomes a filter appended to its layer's
// stack with the record's enabled flag; a record whose id the registry does not know, or
// whose layer is missing, is dropped without a message. Any stack the map still held under
// one of the new layers' addresses is stale (that layer was never erased) and is dropped
// first. A filter that uses a texture finds it in `textures` (none: it opens without one).
std::shared_ptr<Document> rebuildLayerFilterStacks(WipReadResult& result, LayerFilterStacks* stacks,
                                                   FilterTextureLookup* textures = nullptr);

// What the writer asks for each layer: the layer's entries in stack order. The provider reads
// `stacks` when it is called, so stacks must outlive it.
WipFilterProvider wipFilterProvider(const LayerFilterStacks& stacks);

} // namespace vesk
