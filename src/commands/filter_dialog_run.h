#pragma once

#include <memory>

namespace vesk {

class Document;
class Filter;
class Layer;

// What the filter commands hand the filter dialog: the document, the filter to edit (the
// dialog owns it while it runs), the layer it works on and whether its "Add as Layer Filter"
// option is offered.
struct FilterDialogRequest {
    std::shared_ptr<Document> document;
    std::unique_ptr<Filter> filter;
    std::shared_ptr<Layer> target;
    bool offerLayerFilter = false;
};

// What the filter commands read of the dialog after it closed. An accepted dialog without
// "Add as Layer Filter" has applied the filter to its target within the selection bounds and
// recorded one pixel step labelled with the filter's name (FilterCommands::applyFilter); the
// filter comes back in every case, null only when the request had none.
struct FilterDialogOutcome {
    bool accepted = false;
    bool addAsLayerFilter = false;
    bool preserveTransparency = false;
    std::unique_ptr<Filter> filter;
};

} // namespace vesk
