#pragma once

#include "commands/layer_command_host.h"

namespace vesk {

// Fade Stroke and Extract Stroke to New Layer over the document's last-stroke record. Both
// have the challenge-mode stops of the layer commands but no stroke refusal: they do nothing
// while a liquify session is open. Messages go to the status bar for 2000 ms. Main thread
// only.
class LastStrokeCommands {
public:
    static constexpr int kMessageMs = 2000;

    explicit LastStrokeCommands(LayerCommandHost& host) : host_(host) {}

    // The Fade dialog previews every change on the stroke's tiles; accepted below 100 it
    // records one "Fade" step and clears the record; otherwise the stroke shows at full
    // strength again and the record stays.
    void onFadeLastStroke();
    // The stroke's own colours onto a new layer "Stroke" directly above, made active; the
    // painted layer goes back to its state before the stroke. Two "Extract Stroke" steps.
    void onExtractLastStroke();

private:
    LayerCommandHost& host_;
};

} // namespace vesk
