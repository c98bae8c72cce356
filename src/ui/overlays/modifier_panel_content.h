#pragma once

#include <memory>

namespace vesk {

class Layer;

// How the on-canvas modifier panel and the main window drive an editor they host without
// knowing its class. An editor inherits this second, after its Qt base, so the host reaches it
// from the hosted QWidget with a dynamic_cast; a widget without it is hosted and deleted
// without any of these calls. The interface holds no data; each editor keeps its own `live`
// flag (true only while hosted) and the layer `state` returns.
//
// What an implementor guarantees: `flush` may be called at any time, also with nothing
// pending, and leaves the target consistent with the controls; the host calls `close` only
// after `flush` and deletes the widget afterwards whatever `close` returns, so the editor never
// deletes itself; a live editor hides its OK/Cancel buttons, writes every change into its target
// at once and records undo steps by its commit timer or by `flush`, never by accept.
// Main thread only.
class ModifierPanelContent {
public:
    // Deleting through the interface deletes the whole editor.
    virtual ~ModifierPanelContent() = default;
    // The layer the editor is bound to, empty when it binds none; the host only compares it.
    virtual std::shared_ptr<Layer> state() const = 0;
    // Live: stop the commit timer and push the pending undo step now. Otherwise nothing.
    virtual void flush() = 0;
    // Re-reads the target's settings into the controls after a change from outside (undo).
    virtual void syncFromLayer() = 0;
    // Live: false, nothing changes (the edits stand, the host deletes the widget). Otherwise
    // the dialog is rejected, which restores the target as it was at opening, and true.
    virtual bool close() = 0;
};

} // namespace vesk
