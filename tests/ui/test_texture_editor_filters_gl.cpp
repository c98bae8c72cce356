// Adjustments and filters in the texture editor over the real main window under Xvfb, with the
// window's canvas: Gaussian Blur through the real filter dialog (the preview follows its
// parameters, OK is one undo step, Cancel leaves all as it was), and what a painter sees of
// Hue/Saturation with its hue slider dragged by mouse events. Screenshots are read back from the
// X server into the test's artefact folder and checked at sample points.
#include "app/theme.h"
#include "filters/filter.h"
#include "settings/app_settings.h"
#include "support/image_compare.h"
#include "support/test_settings.h"
#include "support/widget_events.h"
#include "ui/filters/filter_dialog.h"
#include "ui/mainwindow/main_window.h"
#include "ui/textures/texture_adjust_dialog.h"
#include "ui/textures/texture_editor_dialog.h"
#include "ui/textures/texture_tile_view.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace vesk;

namespace {

// Squares of 8 pixels in two colours: a blur shows at once.
QImage checker(int side) {
    QImage image(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelColor(x, y, ((x / 8) + (y / 8)) % 2 ? QColor(240, 240, 240) : QColor(20, 20, 20));
    return image;
}

// Red, green and blue bands: a hue turn shows as a change of colour at every sample.
const QColor kBands[] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(40, 60, 220)};

QImage bands(int side) {
    QImage image(side, side, QImage::Format_RGBA8888);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelColor(x, y, kBands[std::min(2, x * 3 / side)]);
    return image;
}

QImage grabScreen(QWidget* w) {
    return w->screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

void save(const QImage& image, const QString& name) {
    image.save(test::artifactDir() + QLatin1Char('/') + name);
}

// The screen colour at the middle of band i of the untiled preview.
QColor bandOnScreen(const QImage& shot, const TextureTileView* view, int i) {
    const QRectF r = view->imageRect();
    const QPointF at(r.left() + r.width() * (i + 0.5) / 3.0, r.center().y());
    return shot.pixelColor(view->mapToGlobal(at.toPoint()));
}

// 0 red, 1 green, 2 blue: the strongest channel.
int dominant(const QColor& c) {
    if (c.red() >= c.green() && c.red() >= c.blue())
        return 0;
    return c.green() >= c.blue() ? 1 : 2;
}

bool near(const QColor& a, const QColor& b, int tolerance = 8) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The screen read back until the three bands of the preview pass `check` (a busy machine draws
// late), or for five seconds; the last read is returned either way and the caller checks it.
QImage screenWhen(QWidget* editor, const TextureTileView* view,
                  const std::function<bool(const QColor*)>& check) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const QImage shot = grabScreen(editor);
        QColor shown[3];
        for (int i = 0; i < 3; ++i)
            shown[i] = bandOnScreen(shot, view, i);
        if (check(shown) || clock.elapsed() > 5000)
            return shot;
        QTest::qWait(50);
    }
}

// Puts the dialog beside the preview's picture, on the screen, so that reading the picture back
// reads no part of the dialog (on a small screen the editor is small, and the dialog at its right
// edge would cover the picture).
void moveClearOf(QWidget* dialog, const TextureTileView* view) {
    const QRectF image = view->imageRect();
    const QRect picture(view->mapToGlobal(image.topLeft().toPoint()),
                        view->mapToGlobal(image.bottomRight().toPoint()));
    const QRect screen = view->screen()->geometry();
    const QSize size = dialog->frameGeometry().size();
    const int y =
        std::clamp(picture.top(), screen.top(), std::max(screen.top(), screen.bottom() - size.height()));
    if (picture.right() + 16 + size.width() <= screen.right())
        dialog->move(picture.right() + 16, y);
    else if (picture.left() - 16 - size.width() >= screen.left())
        dialog->move(picture.left() - 16 - size.width(), y);
    else
        dialog->move(std::max(screen.left(), picture.left()), picture.bottom() + 16);
}

QAction* menuEntry(const TextureEditorDialog& editor, const char* buttonName, const QString& text) {
    auto* button = editor.findChild<QToolButton*>(QLatin1String(buttonName));
    for (QAction* action : button->menu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Answers the next modal dialog of type T from inside its exec; one the answer left open is
// cancelled so that a failed check ends the test instead of hanging it.
template <typename T> void whenModal(std::function<void(T*)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const QPointer<T> guard(widget);
        answer(widget);
        if (guard && guard->isVisible())
            guard->reject();
    });
    timer->start();
}

void press(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// The slider's handle dragged to `fraction` of its groove with mouse events.
void dragSlider(QSlider* slider, double fraction) {
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    const int span = slider->width() - handle;
    const double from =
        QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(), span) +
        handle / 2.0;
    const double to = span * fraction + handle / 2.0;
    const double y = slider->height() / 2.0;
    test::sendMouse(slider, QEvent::MouseButtonPress, QPointF(from, y), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i)
        test::sendMouse(slider, QEvent::MouseMove, QPointF(from + (to - from) * i / 8.0, y), Qt::NoButton,
                        Qt::LeftButton);
    test::sendMouse(slider, QEvent::MouseButtonRelease, QPointF(to, y), Qt::LeftButton, Qt::NoButton);
}

} // namespace

class TestTextureEditorFiltersGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void blurThroughTheFilterDialog();
    void thePainterTurnsTheHue();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    std::unique_ptr<MainWindow> window_;
};

void TestTextureEditorFiltersGl::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Needs an X display: the filter dialog previews through the canvas's GL context");
    QGuiApplication::setQuitOnLastWindowClosed(false);
    store_ = std::make_unique<test::ScopedSettingsStore>();
    applyTheme(AppSettings::instance().uiTheme());
}

void TestTextureEditorFiltersGl::init() {
    window_ = std::make_unique<MainWindow>();
    window_->setUnsavedPrompt([](const QString&, const QString&) { return MainWindow::UnsavedAnswer::Nope; });
    window_->addDocument(MainWindow::makeBlankDocument(640, 480), QStringLiteral("painting"), true);
    window_->showNormal();
    window_->setGeometry(40, 40, 1500, 950);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestTextureEditorFiltersGl::cleanup() {
    window_.reset();
}

void TestTextureEditorFiltersGl::blurThroughTheFilterDialog() {
    const QImage texture = checker(128);
    TextureEditorDialog editor(texture, QStringLiteral("Checks"), true, false, window_.get(),
                               window_->canvasWidget(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    auto* filters = editor.findChild<QToolButton*>(QStringLiteral("filtersButton"));
    QVERIFY(filters->isEnabled());
    QStringList names;
    for (QAction* a : filters->menu()->actions())
        names << a->text();
    QVERIFY(names.contains(QStringLiteral("Gaussian Blur...")));
    TextureTileView* view = editor.tileView();
    QTest::qWait(100);
    const QImage sharp = view->grab().toImage();

    // Cancel: the preview showed the blur, then the texture and Undo are as they were.
    bool followed = false;
    whenModal<FilterDialog>([&](FilterDialog* dialog) {
        dialog->move(editor.x() + 40, editor.y() + 40);
        // The first preview, then one that follows the changed radius: each waited for, as long
        // as a busy machine takes to draw it.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000 && view->grab().toImage() == sharp)
            QTest::qWait(20);
        QTest::qWait(100); // two polls more: the first preview is whole
        const QImage first = view->grab().toImage();
        dialog->spinAt(0)->setValue(dialog->spinAt(0)->value() + 6.0);
        clock.start();
        while (clock.elapsed() < 5000 && view->grab().toImage() == first)
            QTest::qWait(20);
        followed = view->grab().toImage() != first && first != sharp;
        save(grabScreen(&editor), QStringLiteral("texture_filter_1_blur_open.png"));
        press(dialog, QDialogButtonBox::Cancel);
    });
    menuEntry(editor, "filtersButton", QStringLiteral("Gaussian Blur..."))->trigger();
    QVERIFY(followed);
    QCOMPARE(editor.baseImage(), texture);
    QCOMPARE(editor.undoDepth(), 0);
    QCOMPARE(view->grab().toImage(), sharp);

    // OK: the blurred texture is the new base, one undo step away from the sharp one.
    whenModal<FilterDialog>([&](FilterDialog* dialog) {
        QTest::qWait(300);
        press(dialog, QDialogButtonBox::Ok);
    });
    menuEntry(editor, "filtersButton", QStringLiteral("Gaussian Blur..."))->trigger();
    QCOMPARE(editor.undoDepth(), 1);
    QCOMPARE(editor.baseImage().size(), texture.size());
    QVERIFY(editor.baseImage() != texture);
    // Blurred: the corner of a dark square is no longer dark, nor the light one light.
    QVERIFY(qGray(editor.baseImage().pixel(8, 0)) < 230);
    QVERIFY(qGray(editor.baseImage().pixel(7, 0)) > 30);
    QTest::qWait(100);
    save(grabScreen(&editor), QStringLiteral("texture_filter_2_blurred.png"));
    editor.undo();
    QCOMPARE(editor.baseImage(), texture);
    editor.reject();
}

void TestTextureEditorFiltersGl::thePainterTurnsTheHue() {
    const QImage texture = bands(192);
    TextureEditorDialog editor(texture, QStringLiteral("Bands"), true, false, window_.get(),
                               window_->canvasWidget(), nullptr);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // Untiled, so each band has one place on screen.
    editor.findChild<QAbstractButton*>(QStringLiteral("tileCheck"))->click();
    TextureTileView* view = editor.tileView();
    const auto shownAsPainted = [](const QColor* shown) {
        return near(shown[0], kBands[0]) && near(shown[1], kBands[1]) && near(shown[2], kBands[2]);
    };
    QImage shot = screenWhen(&editor, view, shownAsPainted);
    save(shot, QStringLiteral("texture_hue_1_before.png"));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(near(bandOnScreen(shot, view, i), kBands[i]),
                 qPrintable(bandOnScreen(shot, view, i).name()));

    QColor whileOpen[3];
    int hue = 0;
    whenModal<TextureAdjustDialog>([&](TextureAdjustDialog* dialog) {
        moveClearOf(dialog, view);
        QTest::qWait(200);
        auto* slider = dialog->pages()->currentWidget()->findChild<QSlider*>(QStringLiteral("Hue"));
        QVERIFY(slider);
        dragSlider(slider, 0.83); // about +120 degrees
        hue = slider->value();
        const QImage open = screenWhen(&editor, view, [](const QColor* shown) {
            return dominant(shown[0]) == 1 && dominant(shown[1]) == 2 && dominant(shown[2]) == 0;
        });
        save(open, QStringLiteral("texture_hue_2_dialog_open.png"));
        for (int i = 0; i < 3; ++i)
            whileOpen[i] = bandOnScreen(open, view, i);
        press(dialog, QDialogButtonBox::Ok);
    });
    menuEntry(editor, "adjustmentsButton", QStringLiteral("Hue/Saturation..."))->trigger();
    QVERIFY2(hue > 90 && hue < 150, qPrintable(QString::number(hue)));
    // Turned by about a third of the circle: red went green, green blue, blue red.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(dominant(whileOpen[i]) == (i + 1) % 3,
                 qPrintable(QStringLiteral("band %1 showed %2").arg(i).arg(whileOpen[i].name())));

    shot = screenWhen(&editor, view, [&whileOpen](const QColor* shown) {
        return near(shown[0], whileOpen[0], 4) && near(shown[1], whileOpen[1], 4) &&
               near(shown[2], whileOpen[2], 4);
    });
    save(shot, QStringLiteral("texture_hue_3_after_ok.png"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(near(bandOnScreen(shot, view, i), whileOpen[i], 4));
    QCOMPARE(editor.undoDepth(), 1);

    editor.findChild<QAbstractButton*>(QStringLiteral("undoButton"))->click();
    shot = screenWhen(&editor, view, shownAsPainted);
    save(shot, QStringLiteral("texture_hue_4_undone.png"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(near(bandOnScreen(shot, view, i), kBands[i]));
    QCOMPARE(editor.baseImage(), texture);
    editor.reject();
}

QTEST_MAIN(TestTextureEditorFiltersGl)
#include "test_texture_editor_filters_gl.moc"
