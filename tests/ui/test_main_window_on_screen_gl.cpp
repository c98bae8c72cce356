// The real main window under Xvfb at the sizes of common screens, as a painter first sees it:
// a first start on the start screen that fits its window, the floating navigator kept off the
// colour panel by the default workspace and by a moved window, toasts clear of it, and the
// Properties panel pushed clear of its neighbours after a resize. Screenshots go to the
// test's artefact folder.
#include "app/interface_scale.h"
#include "app/main_window_factory.h"
#include "app/theme.h"
#include "brush/brush_engine.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "settings/app_settings.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/commands/new_canvas_form.h"
#include "ui/gallery/gallery_view.h"
#include "ui/gallery/start_screen.h"
#include "ui/mainwindow/main_window.h"
#include "ui/overlays/overlay_button_bar.h"
#include "ui/overlays/overlay_manager.h"
#include "ui/overlays/overlay_modifier_panel.h"
#include "ui/overlays/overlay_toast.h"
#include "ui/panels/layer_panel.h"
#include "ui/panels/tool_options_panel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace vesk;

namespace {

const QString kOrganisation = QStringLiteral("Quorrin Studios");
const QString kApplication = QStringLiteral("Vesk Paint");

void saveShot(QWidget* window, const QString& name) {
    window->screen()->grabWindow(0).save(test::artifactDir() + QLatin1Char('/') + name);
}

QRect globalRect(const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Every button and one-line label shown inside `area` that is narrower than its text asks
// for, or that reaches out of the area: text a painter would see cut.
QStringList cutTexts(const QWidget* area) {
    QStringList cut;
    const QRect bounds = globalRect(area);
    for (const QWidget* child : area->findChildren<QWidget*>()) {
        if (!child->isVisible())
            continue;
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            text = button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->wordWrap())
            text = label->text();
        if (text.isEmpty())
            continue;
        if (child->width() < child->sizeHint().width() || !bounds.contains(globalRect(child)))
            cut << QStringLiteral("%1 (%2 of %3 px)")
                       .arg(text)
                       .arg(child->width())
                       .arg(child->sizeHint().width());
    }
    return cut;
}

} // namespace

class TestMainWindowOnScreenGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aFirstStartShowsTheStartScreenThatFits_data();
    void aFirstStartShowsTheStartScreenThatFits();
    void theNavigatorKeepsOffTheColourPanel_data();
    void theNavigatorKeepsOffTheColourPanel();
    void toastsShowBesideTheNavigator();
    void theModifierPanelIsPushedClearAfterAResize();
    void aButtonAddedToABarShowsItsOptionsState();
    void theBlendModePopupStaysOnScreen();
    void aClickedFieldTakesTheKeys();
    void aFieldOfAFloatingPanelTakesTheKeys();

private:
    // The window as a first start makes it, nothing named, at the given size.
    std::unique_ptr<QWidget> startAt(const QSize& size);
    // The application font a first start on a screen of that size would use.
    void useFontsOfAScreen(const QSize& size);
    // The window on a painting, its normal frame at `place`.
    std::unique_ptr<MainWindow> paintingAt(const QRect& place);
    std::unique_ptr<test::ScopedSettingsStore> store_;
    QFont font_;
};

void TestMainWindowOnScreenGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the window's layout and screenshots come from the X server");
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
    font_ = QApplication::font();
}

void TestMainWindowOnScreenGl::init() {
    QSettings(kOrganisation, kApplication).clear();
    QApplication::setFont(font_);
}

void TestMainWindowOnScreenGl::useFontsOfAScreen(const QSize& size) {
    // The interface scale a first start on a screen of this size takes, where fonts carry it.
    const InterfaceScaleDecision scale =
        decideInterfaceScale(platform::ScreenMetrics{96, size.width(), size.height()}, 0, std::nullopt);
    QFont font = font_;
    font.setPointSizeF(font.pointSizeF() * scale.fontPercent / 100.0);
    QApplication::setFont(font);
}

std::unique_ptr<QWidget> TestMainWindowOnScreenGl::startAt(const QSize& size) {
    useFontsOfAScreen(size);
    std::unique_ptr<QWidget> widget = createMainWindow();
    auto* window = qobject_cast<MainWindow*>(widget.get());
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    openStartupDocuments(widget.get(), {});
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window)); }();
    window->showNormal();
    window->setGeometry(QRect(QPoint(0, 0), size));
    [&] { QTRY_COMPARE(window->size(), size); }();
    [&] { QTRY_VERIFY(window->startupLayoutSettled()); }();
    QTest::qWait(50);
    return widget;
}

void TestMainWindowOnScreenGl::aFirstStartShowsTheStartScreenThatFits_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("formFits"); // the whole page, or the gallery's header only
    QTest::newRow("1600 x 1000") << QSize(1600, 1000) << true;
    QTest::newRow("1366 x 768") << QSize(1366, 768) << true;
    QTest::newRow("1200 x 800") << QSize(1200, 800) << false;
}

void TestMainWindowOnScreenGl::aFirstStartShowsTheStartScreenThatFits() {
    QFETCH(QSize, size);
    QFETCH(bool, formFits);
    std::unique_ptr<QWidget> widget = startAt(size);
    auto* window = qobject_cast<MainWindow*>(widget.get());
    QVERIFY(window);
    auto* screen = qobject_cast<StartScreen*>(window->startScreen());
    QVERIFY(window->documents().empty());
    QCOMPARE(window->centralStack()->currentWidget(), screen);
    QVERIFY(screen->isVisible());
    QVERIFY(!window->toolOptionsPanel()->isVisible());
    saveShot(window, QStringLiteral("first-start-%1x%2.png").arg(size.width()).arg(size.height()));

    QVERIFY(window->rect().contains(QRect(screen->mapTo(window, QPoint(0, 0)), screen->size())));
    // The gallery's header keeps every button whole.
    GalleryView* gallery = screen->gallery();
    QStringList cut;
    for (const QString& text : cutTexts(gallery))
        cut << text;
    if (formFits) {
        auto* formBox = qobject_cast<QScrollArea*>(screen->form()->parentWidget()->parentWidget());
        QVERIFY(formBox);
        QVERIFY2(!formBox->horizontalScrollBar()->isVisible(), "the new-painting bar scrolls sideways");
        cut << cutTexts(screen->form());
        QVERIFY(globalRect(screen).contains(globalRect(screen->createButton())));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
}

std::unique_ptr<MainWindow> TestMainWindowOnScreenGl::paintingAt(const QRect& place) {
    auto window = std::make_unique<MainWindow>();
    window->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window->addDocument(MainWindow::makeBlankDocument(800, 600), QStringLiteral("one"), true);
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window.get())); }();
    [&] { QTRY_VERIFY(window->startupLayoutSettled()); }();
    window->showNormal();
    window->setGeometry(place);
    [&] { QTRY_COMPARE(window->geometry(), place); }();
    QTest::qWait(100);
    return window;
}

void TestMainWindowOnScreenGl::theNavigatorKeepsOffTheColourPanel_data() {
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<bool>("thenDefault");
    QTest::newRow("Workspace > Default") << QPoint(0, 0) << true;
    QTest::newRow("the window moved") << QPoint(-200, 0) << false;
    QTest::newRow("the window moved, then Workspace > Default") << QPoint(-200, 0) << true;
}

void TestMainWindowOnScreenGl::theNavigatorKeepsOffTheColourPanel() {
    QFETCH(QPoint, moveBy);
    QFETCH(bool, thenDefault);
    const QRect place(200, 0, 1366, 768);
    std::unique_ptr<MainWindow> window = paintingAt(place);
    QVERIFY(window);
    QDockWidget* navigator = window->dockPanels().navigatorDock;
    QDockWidget* colour = window->dockPanels().colourDock;
    QVERIFY(navigator->isFloating() && navigator->isVisible());
    QVERIFY(colour->isVisible() && !colour->isFloating());
    if (!moveBy.isNull()) {
        window->move(place.topLeft() + moveBy);
        QTRY_COMPARE(window->pos(), place.topLeft() + moveBy);
    }
    if (thenDefault)
        window->applyWorkspace(QString());
    QTest::qWait(100);
    saveShot(window.get(), QStringLiteral("navigator-%1.png").arg(QTest::currentDataTag()));
    QVERIFY2(!navigator->frameGeometry().intersects(globalRect(colour)),
             "the navigator covers the colour panel");
    // Over the canvas, inside the window.
    QVERIFY(window->frameGeometry().contains(navigator->frameGeometry()));
}

void TestMainWindowOnScreenGl::toastsShowBesideTheNavigator() {
    std::unique_ptr<MainWindow> window = paintingAt(QRect(0, 0, 1366, 768));
    QVERIFY(window);
    QDockWidget* navigator = window->dockPanels().navigatorDock;
    QVERIFY(navigator->isFloating() && navigator->isVisible());
    OverlayToast* toast = window->toast();
    for (const QString& text : {QStringLiteral("That layer is locked."), QStringLiteral("No layer selected."),
                                QStringLiteral("Can't merge down: nothing below")})
        toast->showMessage(text, 4000);
    QVERIFY(toast->isVisible());
    QTest::qWait(100);
    saveShot(window.get(), QStringLiteral("toasts.png"));
    QVERIFY2(!navigator->frameGeometry().intersects(globalRect(window->dockPanels().colourDock)),
             "the navigator covers the colour panel");
    QVERIFY2(!globalRect(toast).intersects(navigator->frameGeometry()), "a toast is under the navigator");
    QVERIFY(globalRect(window->canvasWidget()).contains(globalRect(toast)));
}

void TestMainWindowOnScreenGl::theModifierPanelIsPushedClearAfterAResize() {
    std::unique_ptr<MainWindow> window = paintingAt(QRect(0, 0, 1600, 1000));
    QVERIFY(window);
    OverlayModifierPanel* panel = window->modifierPanel();
    auto* editor = new QLabel(QStringLiteral("Levels"));
    editor->setMinimumSize(240, 160);
    panel->setContent(editor, QStringLiteral("Properties"));
    QTRY_VERIFY(panel->isVisible());
    const auto others = [&] {
        std::vector<OverlayPanel*> shown;
        for (OverlayPanel* other : window->overlayManager()->panels())
            if (other != panel && other->isVisible() && other != window->toast())
                shown.push_back(other);
        return shown;
    };
    const auto clearOfAll = [&](const QRect& r) {
        const std::vector<OverlayPanel*> shown = others();
        return std::none_of(shown.begin(), shown.end(),
                            [&r](const OverlayPanel* other) { return other->geometry().intersects(r); });
    };
    // A neighbour with free room on its left for the panel.
    OverlayPanel* neighbour = nullptr;
    for (OverlayPanel* other : others()) {
        const QRect beside(other->x() - panel->width() - 20, other->y(), panel->width(), panel->height());
        if (window->canvasWidget()->rect().contains(beside) && clearOfAll(beside)) {
            neighbour = other;
            panel->move(beside.topLeft());
            break;
        }
    }
    QVERIFY2(neighbour, "no overlay panel with room beside it");

    // The right border dragged well into the neighbour, and let go there.
    const QPointF border(panel->width() - 2, panel->height() / 2);
    const QPointF into = border + QPointF(20 + neighbour->width() / 2, 0);
    test::sendMouse(panel, QEvent::MouseButtonPress, border, Qt::LeftButton, Qt::LeftButton);
    test::sendMouse(panel, QEvent::MouseMove, into, Qt::NoButton, Qt::LeftButton);
    test::sendMouse(panel, QEvent::MouseButtonRelease, into, Qt::LeftButton, Qt::NoButton);
    QVERIFY(panel->width() > 240 + 20);
    saveShot(window.get(), QStringLiteral("modifier-panel-resized.png"));
    for (OverlayPanel* other : others())
        QVERIFY2(!other->geometry().intersects(panel->geometry()), qPrintable(other->key));
}

void TestMainWindowOnScreenGl::aButtonAddedToABarShowsItsOptionsState() {
    std::unique_ptr<MainWindow> window = paintingAt(QRect(0, 0, 1366, 768));
    QVERIFY(window);
    OverlayButtonBar* bar = window->addOverlayButtonBar();
    QVERIFY(bar);
    window->canvasWidget()->setMirrored(true);
    QMenu menu;
    bar->addContextMenuItems(&menu, QPoint(0, 0));
    QAction* add = nullptr;
    for (QAction* entry : menu.findChildren<QAction*>())
        if (entry->text() == QLatin1String("Mirror View"))
            add = entry;
    QVERIFY(add);
    add->trigger();
    QCOMPARE(bar->buttons().back().action, OverlayButtonBar::MirrorView);
    QVERIFY2(bar->buttons().back().checked, "the new button is drawn off while the view is mirrored");
}

void TestMainWindowOnScreenGl::theBlendModePopupStaysOnScreen() {
    // The window as tall as the screen, at its bottom: the layer panel's combo sits low.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(std::min(1600, screen.width()), std::min(1000, screen.height()));
    useFontsOfAScreen(QSize(1600, 1000));
    std::unique_ptr<MainWindow> window =
        paintingAt(QRect(QPoint(screen.left(), screen.bottom() + 1 - size.height()), size));
    QVERIFY(window);
    QComboBox* combo = window->dockPanels().layerPanel->blendCombo();
    QVERIFY(combo->isVisible() && combo->count() > 40);
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    QTRY_VERIFY(popup->isVisible());
    QTest::qWait(100);
    saveShot(window.get(), QStringLiteral("blend-popup.png"));
    QVERIFY2(screen.contains(popup->frameGeometry()),
             qPrintable(QStringLiteral("popup from %1 to %2 on a screen to %3")
                            .arg(popup->frameGeometry().top())
                            .arg(popup->frameGeometry().bottom())
                            .arg(screen.bottom())));
    // Every mode is on screen, or the list has a scroll bar to reach it.
    QAbstractItemView* view = combo->view();
    const QRect last = view->visualRect(combo->model()->index(combo->count() - 1, 0));
    const int lastBottom = view->viewport()->mapToGlobal(last.bottomLeft()).y();
    QVERIFY2(view->verticalScrollBar()->isVisible() ||
                 (lastBottom <= popup->frameGeometry().bottom() && lastBottom <= screen.bottom()),
             qPrintable(QStringLiteral("the last mode ends at %1, below the popup").arg(lastBottom)));
    combo->hidePopup();
}

// Every text and number field on screen takes the keyboard when clicked, and typed digits go
// into it, not to the canvas's keys.
void TestMainWindowOnScreenGl::aClickedFieldTakesTheKeys() {
    std::unique_ptr<MainWindow> window = paintingAt(QRect(0, 0, 1600, 1000));
    QVERIFY(window);
    QApplication::setActiveWindow(window.get());
    QWindow* handle = window->windowHandle();
    QStringList missed;
    int fields = 0;
    QSpinBox* lastSpin = nullptr;
    QPoint lastSpinAt;
    for (QWidget* field : window->findChildren<QWidget*>()) {
        auto* edit = qobject_cast<QLineEdit*>(field);
        auto* spin = qobject_cast<QAbstractSpinBox*>(field);
        if (!(edit || spin) || !field->isVisible() || !field->isEnabled() || field->window() != window.get())
            continue;
        if (edit && (edit->isReadOnly() || qobject_cast<QAbstractSpinBox*>(edit->parentWidget())))
            continue; // a spin box's own line edit is reached through the spin box
        if (spin && spin->isReadOnly())
            continue;
        const QPoint centre = field->mapTo(window.get(), field->rect().center());
        if (window->childAt(centre) != field && !field->isAncestorOf(window->childAt(centre)))
            continue; // covered by something else on screen
        ++fields;
        // A whole-number field that holds 30, to type into below.
        if (auto* whole = qobject_cast<QSpinBox*>(spin);
            whole && whole->minimum() <= 30 && whole->maximum() >= 30) {
            lastSpin = whole;
            lastSpinAt = centre;
        }
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::qWait(20);
        QWidget* focus = QApplication::focusWidget();
        if (focus != field && !field->isAncestorOf(focus))
            missed << QStringLiteral("%1 (%2) -> %3")
                          .arg(field->objectName(), QString::fromLatin1(field->metaObject()->className()),
                               focus ? QString::fromLatin1(focus->metaObject()->className())
                                     : QStringLiteral("none"));
    }
    QVERIFY(fields > 5);
    QVERIFY2(missed.isEmpty(), qPrintable(missed.join(QStringLiteral("; "))));

    // With a field holding the keyboard, Ctrl+A and digits stay in it.
    QSpinBox* focused = lastSpin;
    QVERIFY(focused);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, lastSpinAt);
    const std::shared_ptr<Document> doc = window->currentDocument();
    const int steps = doc->history->undoCount();
    const float opacity = window->canvasWidget()->engine().settings.opacity;
    QTest::keyClick(handle, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(handle, Qt::Key_3);
    QTest::keyClick(handle, Qt::Key_0);
    QTest::qWait(50);
    QCOMPARE(doc->history->undoCount(), steps);
    QCOMPARE(window->canvasWidget()->engine().settings.opacity, opacity);
    QCOMPARE(focused->value(), 30);
}

// A panel floats in a window of its own, which no window manager here activates on a click:
// the click into its field still gives the field the keys.
void TestMainWindowOnScreenGl::aFieldOfAFloatingPanelTakesTheKeys() {
    std::unique_ptr<MainWindow> window = paintingAt(QRect(0, 0, 1600, 1000));
    QVERIFY(window);
    QApplication::setActiveWindow(window.get());
    QDockWidget* colour = window->dockPanels().colourDock;
    colour->setFloating(true);
    colour->move(400, 300);
    QVERIFY(QTest::qWaitForWindowExposed(colour));
    QSpinBox* field = nullptr;
    for (QSpinBox* spin : colour->findChildren<QSpinBox*>())
        if (spin->isVisible() && spin->isEnabled() && spin->minimum() <= 30 && spin->maximum() >= 30)
            field = spin;
    QVERIFY(field);
    const std::shared_ptr<Document> doc = window->currentDocument();
    const int steps = doc->history->undoCount();
    QTest::mouseClick(colour->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      field->mapTo(colour, field->rect().center()));
    QTest::qWait(50);
    QCOMPARE(QApplication::focusWidget(), field);
    // Typed as the platform delivers keys: to the active window.
    QWindow* active =
        QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window->windowHandle();
    QTest::keyClick(active, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(active, Qt::Key_3);
    QTest::keyClick(active, Qt::Key_0);
    QTest::qWait(50);
    QCOMPARE(doc->history->undoCount(), steps);
    QCOMPARE(field->value(), 30);
}

QTEST_MAIN(TestMainWindowOnScreenGl)
#include "test_main_window_on_screen_gl.moc"
