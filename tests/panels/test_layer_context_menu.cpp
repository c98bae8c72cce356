// The layer list's right-click menu, read as lines: its entries for a group folder, the
// bottom layer, a clipped layer, layers at top level and inside a group and a row of a
// multi-selection; the reverse-order entry's texts and arguments; the row activation before
// the entries that act on the active layer; the colour entries and their dialog; the indices
// captured when the menu was built.
#include "panels/layer_panel_fixture.h"
#include "support/test_settings.h"
#include "ui/layers/layer_colour_labels.h"
#include "ui/layers/layer_item_widget.h"
#include "ui/main_window_test_util.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/layer_panel.h"

#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vesk;
using test::PanelFixture;

namespace {

QAction* findEntry(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = findEntry(a->menu(), text))
                return inner;
    }
    return nullptr;
}

// The lines every menu ends with.
QStringList colourAndPropertiesLines() {
    QStringList lines{"-", "> Layer Colour", "  None|", "  -"};
    for (const LayerColourLabel& label : layerColourLabels())
        lines << QStringLiteral("  %1|").arg(label.name);
    lines << "  -" << QStringLiteral("  Custom…|") << "-" << QStringLiteral("Layer Properties…|");
    return lines;
}

// Every signal of the panel the menu emits, as one line each, in order.
struct Recorder {
    QStringList lines;
    explicit Recorder(LayerPanel* p) {
        QObject::connect(p, &LayerPanel::activeLayerChanged,
                         [this](int i) { lines << QStringLiteral("active %1").arg(i); });
        QObject::connect(p, &LayerPanel::removeLayerRequested, [this] { lines << "remove"; });
        QObject::connect(p, &LayerPanel::duplicateLayerRequested, [this] { lines << "duplicate"; });
        QObject::connect(p, &LayerPanel::groupLayersRequested, [this] { lines << "group"; });
        QObject::connect(p, &LayerPanel::layerPropertiesRequested, [this] { lines << "properties"; });
        QObject::connect(p, &LayerPanel::ungroupRequested,
                         [this](int i) { lines << QStringLiteral("ungroup %1").arg(i); });
        QObject::connect(p, &LayerPanel::passThroughToggleRequested,
                         [this](int i) { lines << QStringLiteral("pass through %1").arg(i); });
        QObject::connect(p, &LayerPanel::eraseLayerRequested,
                         [this](int i) { lines << QStringLiteral("erase %1").arg(i); });
        QObject::connect(p, &LayerPanel::flipLayerHRequested,
                         [this](int i) { lines << QStringLiteral("flip h %1").arg(i); });
        QObject::connect(p, &LayerPanel::flipLayerVRequested,
                         [this](int i) { lines << QStringLiteral("flip v %1").arg(i); });
        QObject::connect(p, &LayerPanel::clipToggleRequested,
                         [this](int i) { lines << QStringLiteral("clip %1").arg(i); });
        QObject::connect(
            p, &LayerPanel::reverseLayerOrderRequested, [this](const QList<int>& tops, int scope) {
                QStringList t;
                for (int i : tops)
                    t << QString::number(i);
                lines << QStringLiteral("reverse [%1] %2").arg(t.join(','), QString::number(scope));
            });
        QObject::connect(p, &LayerPanel::layerColourChanged, [this](int i, const QColor& c) {
            lines
                << QStringLiteral("colour %1 %2").arg(i).arg(c.isValid() ? c.name(QColor::HexArgb) : "none");
        });
    }
};

QList<int> selectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->isSelected())
            rows << r;
    return rows;
}

} // namespace

class TestLayerContextMenu : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entries_data();
    void entries();
    void deleteLayerActivatesTheRow_data();
    void deleteLayerActivatesTheRow();
    void layerPropertiesMakesTheLayerActive();
    void colourEntries();
    void customColourDialog_data();
    void customColourDialog();
    void indicesCapturedWhenBuilt();
    void groupEntryWithoutAKey();

private:
    std::unique_ptr<test::ScopedSettingsStore> settings_;
};

void TestLayerContextMenu::initTestCase() {
    settings_ = std::make_unique<test::ScopedSettingsStore>();
}

void TestLayerContextMenu::entries_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("lines"); // before the colour submenu
    QTest::addColumn<QString>("reverse");   // what the reverse-order entry emits
    const QString group = QStringLiteral("Group Layer\tCtrl+G|");
    // Rows: 0 Top (6), 1 Group 1 (5), 2 Inner B (4), 3 Inner A (3), 4 Layer 2 (1, clipped),
    // 5 Layer 1 (0).
    const QStringList layerHead{"Rename|",        "-", group, "Erase Layer|", "Flip Horizontal|",
                                "Flip Vertical|", "-"};
    QTest::newRow("group folder") << 1 << QList<int>{}
                                  << QStringList{"Rename|",
                                                 "-",
                                                 group,
                                                 "Ungroup Layers\tCtrl+Shift+G|",
                                                 "Delete Group|",
                                                 "Pass Through|",
                                                 "-",
                                                 "Create Clipping Mask|",
                                                 "-",
                                                 "Reverse Layers in Group|",
                                                 "-",
                                                 "Duplicate Group|"}
                                  << "reverse [] 5";
    QTest::newRow("bottom layer") << 5 << QList<int>{}
                                  << layerHead + QStringList{"-", "Reverse Layer Order|", "-",
                                                             "Duplicate Layer|", "Delete Layer|"}
                                  << "reverse [] -1";
    QTest::newRow("clipped layer") << 4 << QList<int>{}
                                   << layerHead + QStringList{"Release Clipping Mask|", "-",
                                                              "Reverse Layer Order|",   "-",
                                                              "Duplicate Layer|",       "Delete Layer|"}
                                   << "reverse [] -1";
    QTest::newRow("top-level layer") << 0 << QList<int>{}
                                     << layerHead + QStringList{"Create Clipping Mask|", "-",
                                                                "Reverse Layer Order|",  "-",
                                                                "Duplicate Layer|",      "Delete Layer|"}
                                     << "reverse [] -1";
    QTest::newRow("layer inside a group")
        << 2 << QList<int>{} << layerHead + QStringList{"Create Clipping Mask|",    "-",
                                                        "Reverse Layers in Group|", "-",
                                                        "Duplicate Layer|",         "Delete Layer|"}
        << "reverse [] 5";
    QTest::newRow("row of a three-row selection")
        << 2 << QList<int>{0, 2, 4} << layerHead + QStringList{"Create Clipping Mask|",    "-",
                                                               "Reverse Selected Layers|", "-",
                                                               "Duplicate Layer|",         "Delete Layer|"}
        << "reverse [1,4,6] 5";
    QTest::newRow("unselected row beside a three-row selection")
        << 3 << QList<int>{0, 2, 4} << layerHead + QStringList{"Create Clipping Mask|",    "-",
                                                               "Reverse Layers in Group|", "-",
                                                               "Duplicate Layer|",         "Delete Layer|"}
        << "reverse [] 5";
}

void TestLayerContextMenu::entries() {
    QFETCH(int, row);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, lines);
    QFETCH(QString, reverse);
    PanelFixture f;
    f.stack->layerAt(1)->clipped = true;
    test::fillPanel(*f.panel, *f.stack);
    f.select(selected);
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(row)));
    QVERIFY(menu);
    QCOMPARE(test::menuLines(menu.get()), lines + colourAndPropertiesLines());
    if (QAction* pass = findEntry(menu.get(), QStringLiteral("Pass Through"))) {
        QVERIFY(pass->isCheckable());
        QVERIFY(pass->isChecked()); // a new folder passes through
    }
    Recorder rec(f.panel);
    QAction* reverseEntry = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QStringLiteral("Reverse ")))
            reverseEntry = a;
    QVERIFY(reverseEntry);
    reverseEntry->trigger();
    QCOMPARE(rec.lines, QStringList{reverse});
    // The entries that carry the row's layer carry that layer.
    rec.lines.clear();
    const int layer = f.panel->rowRecords()[size_t(row)].layerIndex;
    if (row == 1) {
        findEntry(menu.get(), QStringLiteral("Ungroup Layers\tCtrl+Shift+G"))->trigger();
        findEntry(menu.get(), QStringLiteral("Pass Through"))->trigger();
        QCOMPARE(rec.lines, QStringList({"ungroup 5", "pass through 5"}));
    } else {
        for (const char* e : {"Erase Layer", "Flip Horizontal", "Flip Vertical"})
            findEntry(menu.get(), QString::fromUtf8(e))->trigger();
        QCOMPARE(rec.lines,
                 QStringList({QStringLiteral("erase %1").arg(layer), QStringLiteral("flip h %1").arg(layer),
                              QStringLiteral("flip v %1").arg(layer)}));
    }
    rec.lines.clear();
    if (QAction* clip = findEntry(menu.get(), QStringLiteral("Create Clipping Mask")))
        clip->trigger();
    else if (QAction* release = findEntry(menu.get(), QStringLiteral("Release Clipping Mask")))
        release->trigger();
    QCOMPARE(rec.lines, layer >= 1 ? QStringList{QStringLiteral("clip %1").arg(layer)} : QStringList{});
}

void TestLayerContextMenu::deleteLayerActivatesTheRow_data() {
    QTest::addColumn<QList<int>>("selectedBefore");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("emitted");
    QTest::addColumn<QList<int>>("selectedAfter");
    QTest::newRow("Delete Layer on an unselected row")
        << QList<int>{0, 2} << 4 << "Delete Layer" << QStringList{"active 1", "remove"} << QList<int>{4};
    QTest::newRow("Delete Layer in a multi-selection")
        << QList<int>{0, 2, 4} << 2 << "Delete Layer" << QStringList{"active 4", "remove"}
        << QList<int>{0, 2, 4};
    QTest::newRow("Duplicate Layer on an unselected row")
        << QList<int>{0} << 3 << "Duplicate Layer" << QStringList{"active 3", "duplicate"} << QList<int>{3};
    QTest::newRow("Delete Group") << QList<int>{0} << 1 << "Delete Group" << QStringList{"active 5", "remove"}
                                  << QList<int>{1};
    QTest::newRow("Duplicate Group") << QList<int>{} << 1 << "Duplicate Group"
                                     << QStringList{"active 5", "duplicate"} << QList<int>{1};
    QTest::newRow("Group Layer") << QList<int>{0, 4} << 4 << "Group Layer\tCtrl+G"
                                 << QStringList{"active 1", "group"} << QList<int>{0, 4};
}

void TestLayerContextMenu::deleteLayerActivatesTheRow() {
    QFETCH(QList<int>, selectedBefore);
    QFETCH(int, row);
    QFETCH(QString, entry);
    QFETCH(QStringList, emitted);
    QFETCH(QList<int>, selectedAfter);
    PanelFixture f;
    f.panel->setUpdating(true); // a current row set here reports nothing
    f.list()->setCurrentRow(5, QItemSelectionModel::NoUpdate);
    f.panel->setUpdating(false);
    f.select(selectedBefore);
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(row)));
    QVERIFY(menu);
    Recorder rec(f.panel);
    findEntry(menu.get(), entry)->trigger();
    QCOMPARE(rec.lines, emitted);
    QCOMPARE(selectedRows(f.list()), selectedAfter);
    QCOMPARE(f.list()->currentRow(), row);
}

void TestLayerContextMenu::layerPropertiesMakesTheLayerActive() {
    PanelFixture f;
    f.select({0});
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(3)));
    QVERIFY(menu);
    Recorder rec(f.panel);
    findEntry(menu.get(), QStringLiteral("Layer Properties…"))->trigger();
    // The row change reports the layer, then the entry reports it again before asking.
    QCOMPARE(rec.lines, QStringList({"active 3", "active 3", "properties"}));
    QCOMPARE(selectedRows(f.list()), QList<int>{3});
}

void TestLayerContextMenu::colourEntries() {
    PanelFixture f;
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(2)));
    QVERIFY(menu);
    Recorder rec(f.panel);
    findEntry(menu.get(), QStringLiteral("None"))->trigger();
    for (const LayerColourLabel& label : layerColourLabels()) {
        QAction* a = findEntry(menu.get(), label.name);
        const QImage swatch = a->icon().pixmap(QSize(14, 14)).toImage();
        QCOMPARE(swatch.size(), QSize(14, 14));
        QCOMPARE(swatch.pixelColor(0, 0).rgb(), label.colour.rgb());
        QCOMPARE(swatch.pixelColor(13, 13).rgb(), label.colour.rgb());
        a->trigger();
    }
    QStringList expected{"colour 4 none"};
    for (const LayerColourLabel& label : layerColourLabels())
        expected << QStringLiteral("colour 4 %1").arg(label.colour.name(QColor::HexArgb));
    QCOMPARE(rec.lines, expected);
}

void TestLayerContextMenu::customColourDialog_data() {
    QTest::addColumn<QColor>("tag");   // of the row's layer
    QTest::addColumn<QColor>("start"); // the dialog's first colour
    QTest::addColumn<bool>("accept");
    QTest::newRow("no tag, cancelled") << QColor() << QColor(120, 120, 120) << false;
    QTest::newRow("no tag, accepted") << QColor() << QColor(120, 120, 120) << true;
    QTest::newRow("tagged row starts at its tag") << QColor(64, 112, 176) << QColor(64, 112, 176) << true;
}

void TestLayerContextMenu::customColourDialog() {
    QFETCH(QColor, tag);
    QFETCH(QColor, start);
    QFETCH(bool, accept);
    PanelFixture f;
    f.stack->layerAt(3)->colourTag = tag;
    test::fillPanel(*f.panel, *f.stack);
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(3)));
    QVERIFY(menu);
    Recorder rec(f.panel);
    const QColor chosen(10, 200, 30, 128);
    bool seen = false;
    QString title;
    QColor first;
    bool alpha = false;
    // The dialog runs modally: answered from the event loop once it is up.
    std::function<void()> answer = [&] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, answer);
            return;
        }
        seen = true;
        title = dialog->windowTitle();
        first = dialog->currentColor();
        alpha = dialog->testOption(QColorDialog::ShowAlphaChannel);
        if (accept) {
            dialog->setCurrentColor(chosen);
            dialog->accept();
        } else {
            dialog->reject();
        }
    };
    QTimer::singleShot(0, answer);
    findEntry(menu.get(), QStringLiteral("Custom…"))->trigger();
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Layer Colour"));
    QCOMPARE(first.rgb(), start.rgb());
    QVERIFY(alpha);
    QCOMPARE(rec.lines, accept ? QStringList{QStringLiteral("colour 3 %1").arg(chosen.name(QColor::HexArgb))}
                               : QStringList{});
}

void TestLayerContextMenu::indicesCapturedWhenBuilt() {
    PanelFixture f;
    f.select({0, 2, 4});
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(2)));
    QVERIFY(menu);
    // The list is filled anew, shorter, before an entry runs: the entries keep what they saw.
    auto smaller = test::groupedStack();
    smaller->removeAt(6);
    test::fillPanel(*f.panel, *smaller);
    f.select({0});
    Recorder rec(f.panel);
    findEntry(menu.get(), QStringLiteral("Flip Vertical"))->trigger();
    findEntry(menu.get(), QStringLiteral("Reverse Selected Layers"))->trigger();
    findEntry(menu.get(), QStringLiteral("Red"))->trigger();
    QCOMPARE(rec.lines,
             QStringList(
                 {"flip v 4", "reverse [1,4,6] 5",
                  QStringLiteral("colour 4 %1").arg(layerColourLabels()[0].colour.name(QColor::HexArgb))}));
}

void TestLayerContextMenu::groupEntryWithoutAKey() {
    PanelFixture f;
    ShortcutRegistry& registry = ShortcutRegistry::instance();
    const QKeySequence before = registry.binding(QStringLiteral("layer.group"));
    QVERIFY(!before.isEmpty());
    registry.storeBinding(QStringLiteral("layer.group"), QKeySequence());
    std::unique_ptr<QMenu> menu(f.panel->buildLayerMenu(f.rowCentre(0)));
    registry.storeBinding(QStringLiteral("layer.group"), before);
    QVERIFY(menu);
    QCOMPARE(test::menuLines(menu.get())[2], QStringLiteral("Group Layer|"));
}

QTEST_MAIN(TestLayerContextMenu)
#include "test_layer_context_menu.moc"
