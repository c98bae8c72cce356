// The tool strip on the offscreen platform: the buttons and their tools, what a click and a
// check from outside emit, tooltips that follow the key bindings, icons that follow the icon
// style, the brush modes and the two input-mode buttons.
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/panels/tool_panel.h"
#include "ui/widgets/svg_icons.h"

#include <QAction>
#include <QButtonGroup>
#include <QLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace vesk;

// Lets a ToolType travel in a QVariant, which the tool column of toolTipsFollowBindings and the
// value<ToolType>() calls on the signal spies depend on. The macro specialises a global template,
// so it stands outside any namespace and spells the type with its full name.
Q_DECLARE_METATYPE(vesk::ToolType)

namespace {

// The tool buttons in the order the strip lays them out.
QList<QToolButton*> toolButtonsInOrder(ToolPanel& panel) {
    // Walks the panel's own layout by index, so the result has the visual order, which
    // findChildren would not promise. Spacers have no widget and drop out at the cast; a tool
    // button outside the group has the id -1 and drops out at the check.
    QList<QToolButton*> out;
    for (int i = 0; i < panel.layout()->count(); ++i)
        if (auto* b = qobject_cast<QToolButton*>(panel.layout()->itemAt(i)->widget()))
            if (panel.toolGroup()->id(b) != -1)
                out << b;
    return out;
}

// The colour of the most opaque pixel of an icon state: the SVG's own colour or the tint.
QColor iconInk(const QIcon& icon, QIcon::State state) {
    // Converted to ARGB32 so that alpha and colour are read per pixel, not premultiplied. Faint
    // edge pixels lose colour precision to rounding, which is why the most opaque pixel is the one
    // to trust.
    const QImage image =
        icon.pixmap(QSize(23, 23), QIcon::Normal, state).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starts fully transparent, so an empty or blank image returns this value. Callers compare
    // rgb(), which ignores alpha, so a blank icon counts as black and fails against the light
    // colours expected here. The strict comparison below keeps the first of several equally opaque
    // pixels.
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

// Finds a mode button by the fixed start of its caption, "#" or "R:", because the letter after it
// changes with the setting. Returns null when nothing matches, so callers verify the pointer
// before they use it.
QToolButton* helpButton(ToolPanel& panel, const QString& prefix) {
    for (QToolButton* b : panel.findChildren<QToolButton*>())
        if (b->text().startsWith(prefix))
            return b;
    return nullptr;
}

} // namespace

// The tests share two singletons, AppSettings and ShortcutRegistry, and change both freely. Each
// test builds its own panel, and init() puts the singletons back before each test function and
// each data row, so no row may count on what an earlier one left behind.
class TestToolPanel : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. The store is made here, ahead of the first access to
    // AppSettings in init(), and is held in a member so that it lasts for the whole run.
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        qRegisterMetaType<ToolType>();
    }
    // Qt Test calls this before each data row too. The settings are emptied first and the bindings
    // reapplied afterwards; in the other order the registry would work from the old values.
    // Without this, the F7 that brushModes binds to tool.brush would break
    // sameBrushModeTwiceDoesNothing, which expects "Brush Tool (B)".
    void init() {
        AppSettings::instance().settings.clear();
        ShortcutRegistry::instance().reapplyAll();
    }

    void buttonsFollowTheTable() {
        ToolPanel panel;
        QCOMPARE(panel.width(), 36);
        const QList<QToolButton*> buttons = toolButtonsInOrder(panel);
        // The strip's order from first to last. A tool added to the panel or moved in it needs the
        // same change here.
        const QList<ToolType> expected{ToolType::Move,     ToolType::RectMarquee,    ToolType::EllipseMarquee,
                                       ToolType::Lasso,    ToolType::PolygonalLasso, ToolType::LassoPaint,
                                       ToolType::Gradient, ToolType::MagicWand,      ToolType::Crop,
                                       ToolType::Type,     ToolType::Zoom,           ToolType::Brush};
        // A failed QCOMPARE returns from the test, so the loop below can't index past the end of
        // the expected list.
        QCOMPARE(buttons.size(), expected.size());
        for (int i = 0; i < buttons.size(); ++i) {
            // The group id of a button is the integer value of its tool. This line checks the way
            // from button to tool, the next one the way back through toolButton().
            QCOMPARE(panel.toolGroup()->id(buttons[i]), int(expected[i]));
            QCOMPARE(panel.toolButton(expected[i]), buttons[i]);
            QVERIFY(buttons[i]->isCheckable());
            QCOMPARE(buttons[i]->size(), QSize(32, 32));
            QVERIFY2(!buttons[i]->icon().isNull(), qPrintable(buttons[i]->toolTip()));
        }
        QVERIFY(panel.toolGroup()->exclusive());
        // Nothing has called setCurrentTool, so this is the state a new panel starts in: Brush is
        // checked although it comes last.
        QCOMPARE(panel.toolGroup()->checkedId(), int(ToolType::Brush));
    }

    void clicksAskForTheToolEvenWhenChecked() {
        ToolPanel panel;
        QSignalSpy spy(&panel, &ToolPanel::toolChanged);
        QToolButton* brush = panel.toolButton(ToolType::Brush);
        // Brush is already checked and the group is exclusive, so neither click toggles it. The
        // two signals expected below can therefore only come from the click itself; a panel
        // listening for toggles would emit none.
        QTest::mouseClick(brush, Qt::LeftButton);
        QTest::mouseClick(brush, Qt::LeftButton);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).value<ToolType>(), ToolType::Brush);
        QVERIFY(brush->isChecked());
        QTest::mouseClick(panel.toolButton(ToolType::Zoom), Qt::LeftButton);
        QCOMPARE(spy.size(), 3);
        QCOMPARE(spy.at(2).at(0).value<ToolType>(), ToolType::Zoom);
        QVERIFY(!brush->isChecked());
    }

    void checkingFromOutsideEmitsNothing() {
        ToolPanel panel;
        QSignalSpy spy(&panel, &ToolPanel::toolChanged);
        // Moves the check through the exclusive group, which also releases Brush. The silent spy
        // at the end shows that code which answers toolChanged by calling setCurrentTool does not
        // start a loop.
        panel.setCurrentTool(ToolType::Crop);
        QVERIFY(panel.toolButton(ToolType::Crop)->isChecked());
        QVERIFY(!panel.toolButton(ToolType::Brush)->isChecked());
        panel.setCurrentTool(ToolType::LassoPaint);
        QCOMPARE(panel.toolGroup()->checkedId(), int(ToolType::LassoPaint));
        QCOMPARE(spy.size(), 0);
    }

    void toolTipsFollowBindings_data() {
        // An empty rebindId leaves the bindings alone, while an id with an empty key takes its key
        // away. The tip is the name, then the key in brackets if there is one, then " - " and the
        // suffix if the tool has one: Crop goes from "Crop Tool (C) - Enter..." to "Crop Tool -
        // Enter...".
        QTest::addColumn<QString>("rebindId");
        QTest::addColumn<QString>("key"); // empty: the id loses its key
        QTest::addColumn<ToolType>("tool");
        QTest::addColumn<QString>("tip");
        QTest::newRow("default key") << QString() << QString() << ToolType::Move << "Move Tool (V)";
        QTest::newRow("key and suffix")
            << QString() << QString() << ToolType::Crop << "Crop Tool (C) - Enter or double-click to apply";
        QTest::newRow("no key, suffix only")
            << "tool.crop" << QString() << ToolType::Crop << "Crop Tool - Enter or double-click to apply";
        QTest::newRow("no key, no suffix") << "tool.move" << QString() << ToolType::Move << "Move Tool";
        // One action, tool.marquee, serves both marquee tools, so this row and the next rebind the
        // same id and look at different buttons.
        QTest::newRow("marquee rebound, rectangle")
            << "tool.marquee"
            << "Q" << ToolType::RectMarquee << "Rectangular Marquee (Q)";
        QTest::newRow("marquee rebound, ellipse")
            << "tool.marquee"
            << "Q" << ToolType::EllipseMarquee << "Elliptical Marquee (Q)";
        QTest::newRow("lasso pair shares a key")
            << QString() << QString() << ToolType::PolygonalLasso << "Polygonal Lasso (L)";
        QTest::newRow("gradient")
            << QString() << QString() << ToolType::Gradient
            << "Gradient Tool (Shift+G) - drag to lay a gradient; shift snaps the angle";
        // The action id is tool.text although the tool is ToolType::Type, so an id can't be
        // derived from the tool's name.
        QTest::newRow("type tool's action") << "tool.text"
                                            << "Y" << ToolType::Type << "Type Tool (Y)";
    }
    void toolTipsFollowBindings() {
        QFETCH(QString, rebindId);
        QFETCH(QString, key);
        QFETCH(ToolType, tool);
        QFETCH(QString, tip);
        ToolPanel panel;
        // Rebinding after the panel exists: the tooltip must follow the registry's signal.
        if (!rebindId.isEmpty())
            ShortcutRegistry::instance().setBinding(rebindId, QKeySequence(key));
        QCOMPARE(panel.toolButton(tool)->toolTip(), tip);
    }

    void iconStyleRendersEveryIconAgain() {
        ToolPanel panel;
        const QList<QToolButton*> buttons = toolButtonsInOrder(panel);
        // In the default style an icon keeps the colour drawn in its SVG, here #e0e0e0.
        for (QToolButton* b : buttons)
            QCOMPARE(iconInk(b->icon(), QIcon::Off).rgb(), QColor(0xe0, 0xe0, 0xe0).rgb());

        AppSettings::instance().setIconStyle(1);
        // Taken right after the style change, so it lists what the change left in the cache. The
        // pixel checks further down look at buttons; this one goes through the tool table by icon
        // path.
        const QStringList tinted = ui::tintedSvgPixmapCacheKeys();
        for (const ToolPanel::ToolEntry& entry : ToolPanel::toolTable()) {
            const QString path =
                QStringLiteral(":/resources/icons/") + entry.iconName + QStringLiteral(".svg");
            // One tint for the unchecked state and one for the checked state. The key also holds
            // the size and the device pixel ratio, so both must match what the panel renders with.
            for (const QColor& c : {QColor(0xcc, 0xcc, 0xcc), QColor(Qt::white)})
                QVERIFY2(tinted.contains(ui::tintedSvgPixmapKey(path, c, 23, panel.devicePixelRatioF())),
                         qPrintable(path));
        }
        for (QToolButton* b : buttons) {
            QCOMPARE(iconInk(b->icon(), QIcon::Off).rgb(), QColor(0xcc, 0xcc, 0xcc).rgb());
            QCOMPARE(iconInk(b->icon(), QIcon::On).rgb(), QColor(Qt::white).rgb());
        }

        // Going back must replace the checked pixmap as well. A leftover from the tinted style
        // would show up here as white instead of #e0e0e0.
        AppSettings::instance().setIconStyle(0);
        for (QToolButton* b : buttons)
            QCOMPARE(iconInk(b->icon(), QIcon::On).rgb(), QColor(0xe0, 0xe0, 0xe0).rgb());
    }

    void unknownIconGivesNoIcon_data() {
        QTest::addColumn<int>("style");
        QTest::newRow("plain") << 0;
        QTest::newRow("tinted") << 1;
    }
    void unknownIconGivesNoIcon() {
        QFETCH(int, style);
        // Set before the panel is built, so the constructor already meets the chosen style.
        AppSettings::instance().setIconStyle(style);
        ToolPanel panel;
        QVERIFY(panel.renderToolIcon(QStringLiteral("tools/no_such_tool"), QColor()).isNull());
        QVERIFY(panel.toolIcon(QStringLiteral("tools/no_such_tool")).isNull());
        // The control case: a known name does give an icon, so the null results above come from
        // the unknown name and not from missing resources.
        QVERIFY(!panel.toolIcon(QStringLiteral("tools/brush")).isNull());
    }

    void brushModes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("actionId");
        QTest::newRow("eraser") << 1 << "brushmodes/eraser"
                                << "Eraser (E)"
                                << "paint.selectEraserBrush";
        QTest::newRow("smudge") << 2 << "brushmodes/smudge_tool"
                                << "Smudge Brush (N)"
                                << "paint.selectSmudgeBrush";
        QTest::newRow("back to brush") << 0 << "tools/brush"
                                       << "Brush Tool (B)"
                                       << "tool.brush";
    }
    void brushModes() {
        QFETCH(int, mode);
        QFETCH(QString, icon);
        QFETCH(QString, tip);
        QFETCH(QString, actionId);
        ToolPanel panel;
        QToolButton* brush = panel.toolButton(ToolType::Brush);
        // Start from another mode, so every row is a change.
        panel.setBrushMode(mode == 1 ? 2 : 1);
        panel.setBrushMode(uint8_t(mode));
        QCOMPARE(int(panel.brushMode()), mode);
        QCOMPARE(brush->toolTip(), tip);
        // An invalid QColor asks for the SVG's own colours, matching the default style. Whole
        // images are compared, so a wrong icon of the same colour fails too.
        QCOMPARE(brush->icon().pixmap(QSize(23, 23)).toImage(),
                 panel.renderToolIcon(icon, QColor()).toImage());
        // The tooltip follows the mode's own action from now on.
        ShortcutRegistry::instance().setBinding(actionId, QKeySequence(QStringLiteral("F7")));
        QVERIFY2(brush->toolTip().endsWith(QStringLiteral("(F7)")), qPrintable(brush->toolTip()));
        // The icon survives a style change under the mode's name.
        AppSettings::instance().setIconStyle(1);
        // A refresh that went back to the tool's usual icon would show the brush here in the
        // eraser and smudge rows. The Off state is named because its tint, #cccccc, differs from
        // the checked one.
        QCOMPARE(brush->icon().pixmap(QSize(23, 23), QIcon::Normal, QIcon::Off).toImage(),
                 panel.renderToolIcon(icon, QColor(0xcc, 0xcc, 0xcc)).toImage());
    }

    void sameBrushModeTwiceDoesNothing() {
        ToolPanel panel;
        panel.setBrushMode(1);
        QToolButton* brush = panel.toolButton(ToolType::Brush);
        // A marker that any refresh of the tooltip would overwrite. It survives the second call
        // with mode 1, so that call did no work, and it disappears once the mode really changes to
        // 0.
        brush->setToolTip(QStringLiteral("marker"));
        panel.setBrushMode(1);
        QCOMPARE(brush->toolTip(), QStringLiteral("marker"));
        panel.setBrushMode(0);
        QCOMPARE(brush->toolTip(), QStringLiteral("Brush Tool (B)"));
    }

    void modeButtonsFollowTheSetting_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored"); // -100: never written
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("name");
        const QString numberKeys = QStringLiteral("input/numberKeyMode2");
        const QString rightClick = QStringLiteral("input/rightClickMode");
        // Stored values outside the range are clamped to the nearest mode: for the number keys -1
        // counts as 0 and 7 as 2, for the right click 5 counts as 1. An unset key counts as 0.
        QTest::newRow("number keys unset") << numberKeys << -100 << "#O"
                                           << "Opacity";
        QTest::newRow("number keys below range") << numberKeys << -1 << "#O"
                                                 << "Opacity";
        QTest::newRow("number keys opacity") << numberKeys << 0 << "#O"
                                             << "Opacity";
        QTest::newRow("number keys brushes") << numberKeys << 1 << "#B"
                                             << "Brushes";
        QTest::newRow("number keys camera") << numberKeys << 2 << "#C"
                                            << "Camera";
        QTest::newRow("number keys above range") << numberKeys << 7 << "#C"
                                                 << "Camera";
        QTest::newRow("right click below range") << rightClick << -1 << "R:C"
                                                 << "Colour Picker";
        QTest::newRow("right click colour picker") << rightClick << 0 << "R:C"
                                                   << "Colour Picker";
        QTest::newRow("right click brush browser") << rightClick << 1 << "R:B"
                                                   << "Brush Browser";
        QTest::newRow("right click above range") << rightClick << 5 << "R:B"
                                                 << "Brush Browser";
    }
    void modeButtonsFollowTheSetting() {
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(QString, caption);
        QFETCH(QString, name);
        // Written straight to the store before the panel exists, so out-of-range numbers get in
        // and the panel has to cope with them when it is built.
        if (stored != -100)
            AppSettings::instance().settings.setValue(key, stored);
        ToolPanel panel;
        const bool numberKeys = key.endsWith(QLatin1String("numberKeyMode2"));
        QToolButton* button = helpButton(panel, numberKeys ? QStringLiteral("#") : QStringLiteral("R:"));
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        QCOMPARE(button->toolTip(),
                 numberKeys ? QStringLiteral("Number keys: %1 (click to change, ` cycles)").arg(name)
                            : QStringLiteral("Right-click: %1 (click to change, ~ cycles)").arg(name));
        // Collecting the checked entries and comparing the whole list demands exactly one check
        // mark, on the right entry.
        QStringList checked;
        for (QAction* a : button->menu()->actions())
            if (a->isChecked())
                checked << a->text();
        QCOMPARE(checked, QStringList{name});
    }

    void modeMenusWriteOnlyChanges() {
        ToolPanel panel;
        QToolButton* numberKeys = helpButton(panel, QStringLiteral("#"));
        QToolButton* rightClick = helpButton(panel, QStringLiteral("R:"));
        QVERIFY(numberKeys && rightClick);
        QCOMPARE(rightClick->text(), QStringLiteral("R:C"));
        QCOMPARE(rightClick->toolTip(),
                 QStringLiteral("Right-click: Colour Picker (click to change, ~ cycles)"));
        QSignalSpy numberSpy(&AppSettings::instance(), &AppSettings::numberKeyModeChanged);
        QSignalSpy rightSpy(&AppSettings::instance(), &AppSettings::rightClickModeChanged);

        // Choosing the active mode must neither emit nor store anything. The key stays absent, so
        // the setting remains unset instead of being pinned to its default.
        rightClick->menu()->actions().at(0)->trigger(); // the mode already active
        QCOMPARE(rightSpy.size(), 0);
        QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("input/rightClickMode")));
        rightClick->menu()->actions().at(1)->trigger();
        QCOMPARE(rightSpy.size(), 1);
        QCOMPARE(AppSettings::instance().rightClickMode(), 1);
        QCOMPARE(rightClick->text(), QStringLiteral("R:B"));

        numberKeys->menu()->actions().at(0)->trigger(); // the mode already active
        QCOMPARE(numberSpy.size(), 0);
        QVERIFY(!AppSettings::instance().settings.contains(QStringLiteral("input/numberKeyMode2")));
        numberKeys->menu()->actions().at(2)->trigger();
        QCOMPARE(numberSpy.size(), 1);
        QCOMPARE(AppSettings::instance().numberKeyMode2(), 2);
        QCOMPARE(numberKeys->text(), QStringLiteral("#C"));
        // The cycling shortcuts change the settings elsewhere: the captions and checks follow.
        AppSettings::instance().cycleNumberKeyMode();
        QCOMPARE(numberKeys->text(), QStringLiteral("#O"));
        QVERIFY(numberKeys->menu()->actions().at(0)->isChecked());
        QVERIFY(!numberKeys->menu()->actions().at(2)->isChecked());
        AppSettings::instance().cycleRightClickMode();
        QCOMPARE(rightClick->text(), QStringLiteral("R:C"));
        QVERIFY(rightClick->menu()->actions().at(0)->isChecked());
    }

    // The icon's side is rounded half away from zero at a fractional ratio (truncating would
    // give 34), and the pixels take the tint where the style asks for one.
    void iconsAtAFractionalRatio_data() {
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("own colours") << QColor() << QColor(0xe0, 0xe0, 0xe0);
        QTest::newRow("unchecked tint") << QColor(0xcc, 0xcc, 0xcc) << QColor(0xcc, 0xcc, 0xcc);
        QTest::newRow("checked tint") << QColor(Qt::white) << QColor(Qt::white);
    }
    void iconsAtAFractionalRatio() {
        QFETCH(QColor, tint);
        QFETCH(QColor, ink);
        // Called without a panel, with the ratio passed in, so the result doesn't depend on the
        // screen the test runs on. The 23 logical pixels become 34.5 device pixels, hence the 35
        // below.
        const QPixmap icon = ToolPanel::renderToolIcon(QStringLiteral("tools/brush"), tint, 1.5);
        QCOMPARE(icon.size(), QSize(35, 35));
        QCOMPARE(icon.devicePixelRatio(), 1.5);
        const QImage image = icon.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Partly transparent edge pixels are skipped because their colour suffers from
                // rounding; the fully opaque ones must match exactly.
                if (c.alpha() != 255)
                    continue;
                ++opaque;
                QCOMPARE(c.rgb(), ink.rgb());
            }
        // Guards the loop above, which would pass without checking anything on a blank image.
        QVERIFY(opaque > 20);
        QVERIFY(ToolPanel::renderToolIcon(QStringLiteral("tools/no_such_tool"), tint, 1.5).isNull());
    }

private:
    // Owned by the test object and released with it, after the last test has run.
    std::unique_ptr<test::ScopedSettingsStore> store_;
};

QTEST_MAIN(TestToolPanel)
#include "test_tool_panel.moc"
