// The layer list's right-click menu and the colour dialog of its "Layer Colour" submenu.
#include "ui/panels/layer_panel.h"

#include "ui/layers/layer_colour_labels.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_list_widget.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace vesk {

namespace {

// A 14 by 14 square filled with the one colour, used as the icon of a colour entry.
QIcon swatch(const QColor& colour) {
    QPixmap pixmap(14, 14);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

} // namespace

// Goes from the point to the list item, to its row, to the row's record, and gives null as soon as
// one of these is lacking or the panel is locked. The menu is a child of the panel, so the panel
// deletes it at the latest if the caller has not.
QMenu* LayerPanel::buildLayerMenu(QPoint pos) {
    if (locked_)
        return nullptr;
    const QListWidgetItem* item = list_->itemAt(pos);
    if (!item)
        return nullptr;
    const int row = list_->row(item);
    // The list can hold more items than there are records, so the row is checked before it indexes
    // rows_.
    if (row < 0 || row >= int(rows_.size()))
        return nullptr;
    // Everything the entries emit is taken now: the list may be filled again before an
    // entry runs.
    const LayerRowInfo record = rows_[size_t(row)];
    const int layer = record.layerIndex;
    if (layer < 0)
        return nullptr;
    LayerItemWidget* widget = rowWidget(row);
    // A row without a widget counts as a plain layer. Later uses of the widget sit behind this
    // flag or a null check of their own.
    const bool group = widget && widget->isGroup();

    auto* menu = new QMenu(this);
    auto add = [this, menu](const QString& text, auto&& onTrigger) {
        QAction* a = menu->addAction(text);
        connect(a, &QAction::triggered, this, onTrigger);
        return a;
    };
    // Captures the row number and not the widget, which a refill of the list would delete; the
    // widget is fetched when the entry runs.
    add(QStringLiteral("Rename"), [this, row] {
        if (LayerItemWidget* w = rowWidget(row))
            w->beginRename();
    });
    menu->addSeparator();
    add(ShortcutRegistry::withShortcutColumn(QStringLiteral("Group Layer"), QStringLiteral("layer.group")),
        [this, row] {
            // The signal carries no index, so the row has to be in the selection before it goes
            // out. A row that is already part of a larger selection leaves that selection whole.
            selectRow(row);
            emit groupLayersRequested();
        });
    if (group) {
        add(ShortcutRegistry::withShortcutColumn(QStringLiteral("Ungroup Layers"),
                                                 QStringLiteral("layer.ungroup")),
            [this, layer] { emit ungroupRequested(layer); });
        add(QStringLiteral("Delete Group"), [this, row] {
            selectRow(row);
            emit removeLayerRequested();
        });
        // The tick shows the state at the time the menu was built. Choosing the entry sends only
        // the layer index, not the new tick state.
        QAction* pass =
            add(QStringLiteral("Pass Through"), [this, layer] { emit passThroughToggleRequested(layer); });
        pass->setCheckable(true);
        pass->setChecked(widget->passThrough());
    } else {
        add(QStringLiteral("Erase Layer"), [this, layer] { emit eraseLayerRequested(layer); });
        add(QStringLiteral("Flip Horizontal"), [this, layer] { emit flipLayerHRequested(layer); });
        add(QStringLiteral("Flip Vertical"), [this, layer] { emit flipLayerVRequested(layer); });
    }
    menu->addSeparator();
    // Index 0 is the bottom of the stack, with no layer below it to clip to.
    if (layer >= 1) {
        const bool clipped = widget && widget->isClipped();
        add(clipped ? QStringLiteral("Release Clipping Mask") : QStringLiteral("Create Clipping Mask"),
            [this, layer] { emit clipToggleRequested(layer); });
    }
    menu->addSeparator();

    const std::vector<int> selected = selectedLayerIndices();
    // The selection counts only when the clicked layer belongs to it: with layers 3 and 5
    // selected, a click on 5 reverses those two, while a click on 1 falls through to the cases for
    // a single row.
    const bool multi =
        selected.size() >= 2 && std::find(selected.begin(), selected.end(), layer) != selected.end();
    QString reverseText;
    QList<int> tops;
    // With no multiple selection the list of tops stays empty and the scope alone says what to
    // reverse. A layer inside folder 4 sends an empty list with scope 4, folder 4 itself sends the
    // same, and a plain layer at top level sends scope -1.
    int scope = record.parentHeader;
    if (multi) {
        reverseText = QStringLiteral("Reverse Selected Layers");
        tops = QList<int>(selected.begin(), selected.end());
    } else if (group) {
        reverseText = QStringLiteral("Reverse Layers in Group");
        scope = layer;
    } else {
        reverseText = record.parentHeader == -1 ? QStringLiteral("Reverse Layer Order")
                                                : QStringLiteral("Reverse Layers in Group");
    }
    add(reverseText, [this, tops, scope] { emit reverseLayerOrderRequested(tops, scope); });
    menu->addSeparator();

    add(group ? QStringLiteral("Duplicate Group") : QStringLiteral("Duplicate Layer"), [this, row] {
        selectRow(row);
        emit duplicateLayerRequested();
    });
    // A folder has its own "Delete Group" entry further up.
    if (!group)
        add(QStringLiteral("Delete Layer"), [this, row] {
            selectRow(row);
            emit removeLayerRequested();
        });
    menu->addSeparator();

    QMenu* colours = menu->addMenu(QStringLiteral("Layer Colour"));
    // An invalid QColor means that the layer has no label colour.
    connect(colours->addAction(QStringLiteral("None")), &QAction::triggered, this,
            [this, layer] { emit layerColourChanged(layer, QColor()); });
    colours->addSeparator();
    for (const LayerColourLabel& label : layerColourLabels()) {
        const QColor colour = label.colour;
        connect(colours->addAction(swatch(colour), label.name), &QAction::triggered, this,
                [this, layer, colour] { emit layerColourChanged(layer, colour); });
    }
    colours->addSeparator();
    connect(colours->addAction(QStringLiteral("Custom…")), &QAction::triggered, this,
            [this, layer] { pickCustomLayerColour(layer); });
    menu->addSeparator();

    // The row is looked up again by layer when the entry runs. The layer is made active even if it
    // no longer has a row, and that signal goes first because the request for the properties names
    // no layer.
    add(QStringLiteral("Layer Properties…"), [this, layer] {
        const int rows = rowCountWithRecords();
        for (int r = 0; r < rows; ++r)
            if (rows_[size_t(r)].layerIndex == layer) {
                selectRow(r);
                break;
            }
        emit activeLayerChanged(layer);
        emit layerPropertiesRequested();
    });
    return menu;
}

void LayerPanel::showLayerMenu(QPoint pos) {
    QMenu* menu = buildLayerMenu(pos);
    if (!menu)
        return;
    // exec returns once the menu has closed, so the menu can be deleted right after it.
    menu->exec(list_->viewport()->mapToGlobal(pos));
    delete menu;
}

void LayerPanel::pickCustomLayerColour(int layer) {
    // The grey the dialog opens with when the layer has no row or no valid label colour.
    QColor start(120, 120, 120);
    for (int r = 0; r < int(rows_.size()) && r < list_->count(); ++r)
        if (rows_[size_t(r)].layerIndex == layer) {
            if (LayerItemWidget* w = rowWidget(r); w && w->labelColour().isValid())
                start = w->labelColour();
            break;
        }
    const QColor chosen =
        QColorDialog::getColor(start, this, QStringLiteral("Layer Colour"), QColorDialog::ShowAlphaChannel);
    // A cancelled dialog returns an invalid colour. Passing it on would read as "None" and remove
    // the label.
    if (chosen.isValid())
        emit layerColourChanged(layer, chosen);
}

} // namespace vesk
