/*
 * Builds a one-layer document, counts its painted pixels and captures debug output. Collectors
 * nest through a shared pointer to the innermost one, each remembering the one outside it.
 */
#include "pen_test_support.h"

#include <QtGlobal>

#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tiled_canvas.h"

namespace vesk::test {

namespace {
// The innermost collector gets the lines; the handler of the process stays the one Qt had.
DebugLines* current = nullptr;
QtMessageHandler original = nullptr;
int depth = 0;

// Captured debug lines are not passed on; other message types still reach the earlier handler.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (current && type == QtDebugMsg) {
        current->lines << text;
        return;
    }
    if (original)
        original(type, context, text);
}
} // namespace

std::shared_ptr<CanvasDocument> makePaintDocument(int width, int height) {
    auto doc = std::make_shared<CanvasDocument>();
    doc->width = width;
    doc->height = height;
    doc->layers = std::make_shared<LayerStack>(width, height, 64, uint8_t(0));
    doc->layers->addLayer("Layer 1");
    doc->layers->activeIndex = 0;
    return doc;
}

int paintedPixels(const CanvasDocument& doc) {
    const LayerStack& stack = *doc.layers;
    // Dereferenced unchecked, so activeIndex must name an existing layer.
    const Layer& layer = *stack.layerAt(stack.activeIndex);
    int n = 0;
    for (int y = 0; y < doc.height; ++y)
        for (int x = 0; x < doc.width; ++x)
            n += layer.pixels->pixelAt(x, y).a > 0.0f ? 1 : 0;
    return n;
}

DebugLines::DebugLines() : outer_(current) {
    current = this;
    // Only the outermost collector installs the handler. A nested one would save collect itself as
    // the original, and collect would then call itself without end.
    if (depth++ == 0)
        original = qInstallMessageHandler(collect);
}

DebugLines::~DebugLines() {
    // Puts back the collector outside, so collectors must end in reverse order of their creation.
    current = outer_;
    if (--depth == 0)
        qInstallMessageHandler(original);
}

QStringList DebugLines::withPrefix(const QString& prefix) const {
    QStringList out;
    for (const QString& l : lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

} // namespace vesk::test
