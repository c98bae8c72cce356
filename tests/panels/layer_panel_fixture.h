#pragma once

#include "document/layers/layer_stack.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/panels/layer_list_widget.h"
#include "ui/panels/layer_panel.h"

#include <QListWidget>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace vesk::test {

// The records of a stack, top first: every entry but the end markers, with its block and its
// enclosing folder.
inline std::vector<LayerRowInfo> rowRecordsOf(const LayerStack& stack) {
    std::vector<LayerRowInfo> rows;
    for (int i = stack.count() - 1; i >= 0; --i) {
        if (stack.layerAt(i)->isGroupEnd())
            continue;
        const LayerBlock block = stack.blockRange(i);
        rows.push_back(LayerRowInfo{i, block.first, block.count, stack.groupFolderOf(i)});
    }
    return rows;
}

// Rows of first-form layer rows made from the stack's own layers.
inline void fillPanel(LayerPanel& panel, LayerStack& stack) {
    panel.setRows(&stack, rowRecordsOf(stack), [&stack](int, const LayerRowInfo& r) {
        return new LayerItemWidget(*stack.layerAt(r.layerIndex), r.layerIndex);
    });
}

// Two layers, a group of two and a layer at top level. Stack, bottom first: 0 "Layer 1",
// 1 "Layer 2", 2 end marker, 3 "Inner A", 4 "Inner B", 5 folder "Group 1", 6 "Top".
// List rows, top first: 0 Top (6), 1 Group 1 (5, block 2..5), 2 Inner B (4), 3 Inner A (3),
// 4 Layer 2 (1), 5 Layer 1 (0).
inline std::unique_ptr<LayerStack> groupedStack(int width = 64, int height = 64) {
    auto stack = std::make_unique<LayerStack>(width, height, 64, 0);
    stack->addLayer("Layer 1");
    stack->addLayer("Layer 2");
    stack->addLayer("Inner A");
    stack->addLayer("Inner B");
    stack->groupLayers(2, 2, "Group 1");
    stack->addLayer("Top");
    return stack;
}

// A shown panel inside a host widget of its own, so that its width can be set freely (a
// window would hold it at its layout's minimum).
struct PanelFixture {
    std::unique_ptr<LayerStack> stack = groupedStack();
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    LayerPanel* panel = new LayerPanel(host.get());

    PanelFixture() {
        host->resize(320, 520);
        panel->setGeometry(0, 0, 300, 500);
        fillPanel(*panel, *stack);
        host->show();
        exposed = QTest::qWaitForWindowExposed(host.get());
    }

    bool exposed = false;

    QListWidget* list() const { return panel->list(); }
    // The middle of a row, in the list's viewport.
    QPoint rowCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }
    void select(const QList<int>& rows) const {
        list()->clearSelection();
        for (int r : rows)
            list()->item(r)->setSelected(true);
    }
};

} // namespace vesk::test
