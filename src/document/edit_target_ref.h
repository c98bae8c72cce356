#pragma once

#include <cstdint>
#include <memory>

namespace vesk {

class Document;
class Layer;

// Which canvas an open edit works on, held by identity: the painting, and the layer itself
// (its pixels or its mask) or the quick mask. An edit-target code is a position in the layer
// stack, which a new, deleted or moved layer changes under an open edit; this stays with the
// layer wherever it goes, and answers nothing for another painting or a layer that left the
// stack. Main thread only.
class EditTargetRef {
public:
    EditTargetRef() = default;
    // The target the code names in doc now; an empty reference when it names nothing.
    static EditTargetRef of(const Document& doc, int32_t code);

    bool isSet() const { return document_ != nullptr; }
    // The painting it belongs to; compared, never read through.
    const Document* document() const { return document_; }
    // The target's code in doc as the stack stands now: -1 for another painting, a layer that
    // is no longer in the stack, or a quick mask or layer mask that is gone.
    int32_t codeIn(const Document* doc) const;

private:
    const Document* document_ = nullptr;
    std::weak_ptr<Layer> layer_; // empty for the quick mask
    bool mask_ = false;
    bool quickMask_ = false;
};

} // namespace vesk
