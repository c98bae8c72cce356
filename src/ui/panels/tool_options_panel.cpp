#include "ui/panels/tool_options_panel.h"

#include "settings/app_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/widgets/bar_flow_layout.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStackedWidget>

#include <algorithm>

namespace vesk {

namespace {

// Applied to the frame, so that its rules reach every page. The class is named as style
// sheets spell a namespaced class. A sheet that sets only the bottom border leaves the style's
// own frame on all four sides: the other three are cleared first.
const char* const kBarStyle = "vesk--ToolOptionsPanel { background: #2b2b2b; border: none;"
                              " border-bottom: 1px solid #444; }"
                              "QLabel { color: #bbb; font-size: 11px; }"
                              "QCheckBox { color: #bbb; font-size: 11px; }"
                              "QSlider { max-height: 16px; }"
                              "QAbstractSpinBox { background: #333; color: #ccc; border: 1px solid #555;"
                              " max-width: 50px; max-height: 20px; font-size: 11px; }"
                              // The sheet's own colours would hide the style's disabled and
                              // checked looks: they are given here as plainly.
                              "QLabel:disabled, QCheckBox:disabled { color: #666; }"
                              "QAbstractSpinBox:disabled { background: #2b2b2b; color: #666;"
                              " border-color: #444; }"
                              "QToolButton:checked { background: palette(highlight);"
                              " color: palette(highlighted-text); border: 1px solid palette(highlight);"
                              " border-radius: 3px; }"
                              "QPushButton { background: #333; color: #ccc; border: 1px solid #555;"
                              " border-radius: 3px; font-size: 11px; padding: 2px 8px; min-height: 18px; }"
                              "QPushButton:hover { background: #3a3a3a; border-color: #777; }"
                              "QPushButton:pressed { background: #2a2a2a; }"
                              "QPushButton:disabled { color: #666; border-color: #444; }"
                              "QFrame#lpGroup { background: #1e1e1e; border: 1px solid #3f3f3f;"
                              " border-radius: 4px; }";

} // namespace

ToolOptionsPanel::ToolOptionsPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(kMinimumHeight);
    setStyleSheet(QString::fromLatin1(kBarStyle));

    box_ = new QHBoxLayout(this);
    box_->setContentsMargins(8, 2, 8, 2);
    box_->setSpacing(8);

    const AppSettings& settings = AppSettings::instance();
    stabiliser_.mode = settings.brushStabiliserMode();
    stabiliser_.stringLength = float(settings.brushStabiliserStringLength());
    stabiliser_.window = settings.brushStabiliserWindow();
    stabiliser_.catchUp = settings.brushStabiliserCatchUp();

    customStops_ = {GradientStop{0.0f, Colour{0.0f, 0.0f, 0.0f, 1.0f}, 0.5f},
                    GradientStop{1.0f, Colour{1.0f, 1.0f, 1.0f, 1.0f}, 0.5f}};

    // The bar may get narrower than a page: the pages' flow layouts then wrap.
    stack_ = new QStackedWidget(this);
    stack_->setMinimumWidth(0);
    box_->addWidget(stack_);

    // Every page holds its place from the start, so that the indices stay fixed; a page's
    // controls are laid out on it when it is first needed.
    for (int page = 0; page < PageCount; ++page)
        stack_->addWidget(new QWidget);
    built_[EmptyPage] = true;

    // The tooltips name the keys bound when the bar is made, whenever their pages are built.
    refreshTransformButtons();
    fitToScreenTip_ = ShortcutRegistry::withShortcutHint(QStringLiteral("Fit the whole canvas in the window"),
                                                         QStringLiteral("view.fitWindow"));
    actualPixelsTip_ = ShortcutRegistry::withShortcutHint(
        QStringLiteral("100% zoom, anchored on the view centre"), QStringLiteral("view.actualPixels"));

    sampleSize_ = settings.eyedropperSampleSize();
    // A size chosen elsewhere shows here; the page's own choice comes back without a write.
    connect(&AppSettings::instance(), &AppSettings::eyedropperSampleSizeChanged, this,
            &ToolOptionsPanel::setSampleSize);
    loadGradientSettings();
    // The lasso page is built with the bar: its rows, hidden or not, set the bar's minimum
    // width, and so the width the window's column keeps beside the docks. The stabiliser page
    // comes first, as its group is the first of the bar's stabiliser groups.
    buildPage(StabiliserPage);
    buildPage(LassoPaintPage);

    stack_->setCurrentIndex(EmptyPage);
}

QStackedWidget* ToolOptionsPanel::pageStack() const {
    for (int page = 0; page < PageCount; ++page)
        ensurePage(page);
    return stack_;
}

// Const, as the accessors that hand out a page's widgets are: the page they name is part of the
// bar whether it is built yet or not.
void ToolOptionsPanel::ensurePage(int page) const {
    if (page > EmptyPage && page < PageCount && !built_[size_t(page)])
        const_cast<ToolOptionsPanel*>(this)->buildPage(page);
}

void ToolOptionsPanel::buildPage(int page) {
    // Marked first: a builder that asks for its own page's widgets must not build it again.
    built_[size_t(page)] = true;
    switch (page) {
    case FillPage:
        buildFillPage();
        break;
    case TextPage:
        buildTextPage();
        break;
    case StabiliserPage:
        buildStabiliserPage();
        break;
    case ZoomPage:
        buildZoomPage();
        break;
    case FreeTransformPage:
    case MovePage:
        buildTransformPage(ui::makeBarFlowLayout(stack_->widget(page), 4), page == FreeTransformPage);
        applyTransformButtons();
        break;
    case SelectionTransformPage:
        buildSelectionTransformPage();
        break;
    case CropPage:
        buildCropPage();
        break;
    case LassoPaintPage:
        buildLassoPaintPage();
        break;
    case GradientPage:
        buildGradientPage();
        break;
    case EyedropperPage:
        buildEyedropperPage();
        break;
    default:
        break;
    }
}

void ToolOptionsPanel::buildStabiliserPage() {
    buildStabiliserRow(ui::makeBarFlowLayout(stack_->widget(StabiliserPage), 6), 120);
}

ToolOptionsPanel::~ToolOptionsPanel() = default;

void ToolOptionsPanel::setTool(ToolType tool) {
    tool_ = tool;
    showToolPage();
}

void ToolOptionsPanel::setEyedropperMode(bool on) {
    if (eyedropper_ == on)
        return;
    eyedropper_ = on;
    showToolPage();
}

void ToolOptionsPanel::setTransformMode(bool on) {
    if (transform_ == on)
        return;
    transform_ = on;
    if (on) {
        refreshTransformButtons();
    } else {
        // The canvas ended the warp with the transform: nothing goes back to it.
        warpOn_ = false;
        if (freeTransform_.warp) {
            const QSignalBlocker block(freeTransform_.warp);
            freeTransform_.warp->setChecked(false);
        }
        showWarpControls(false);
    }
    showToolPage();
}

void ToolOptionsPanel::setSelectionTransformMode(bool on) {
    if (selectionTransform_ == on)
        return;
    selectionTransform_ = on;
    showToolPage();
}

// The modes the canvas drives come first: the eyedropper over everything, then Free Transform
// over the selection transform.
void ToolOptionsPanel::showToolPage() {
    int page = EmptyPage;
    if (eyedropper_) {
        page = EyedropperPage;
    } else if (transform_) {
        page = FreeTransformPage;
    } else if (selectionTransform_) {
        page = SelectionTransformPage;
    } else {
        switch (tool_) {
        case ToolType::Brush:
        case ToolType::Lasso:
            page = StabiliserPage;
            break;
        case ToolType::Move:
            page = MovePage;
            break;
        case ToolType::MagicWand:
            page = FillPage;
            break;
        case ToolType::Type:
            page = TextPage;
            break;
        case ToolType::Zoom:
            page = ZoomPage;
            break;
        case ToolType::Crop:
            page = CropPage;
            break;
        case ToolType::LassoPaint:
            page = LassoPaintPage;
            break;
        case ToolType::Gradient:
            page = GradientPage;
            break;
        default:
            page = EmptyPage;
            break;
        }
    }
    // Built while it is still hidden, so that its controls show with it, laid out.
    ensurePage(page);
    stack_->setCurrentIndex(page);
    fitToContents();
}

int ToolOptionsPanel::currentPage() const {
    return stack_ ? stack_->currentIndex() : -1;
}

void ToolOptionsPanel::fitToContents() {
    // Setting the height resizes the bar, and a resize fits again: the flag ends that loop.
    if (fitting_)
        return;
    fitting_ = true;
    // Every page layout takes its final geometry before it is asked for a height.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    const int width = contentsRect().width();
    if (box_ && stack_ && width > 0) {
        int height = kMinimumHeight;
        QLayout* pageLayout = stack_->currentWidget() ? stack_->currentWidget()->layout() : nullptr;
        if (pageLayout && pageLayout->hasHeightForWidth()) {
            const QMargins margins = box_->contentsMargins();
            int available = width - margins.left() - margins.right();
            int visibleItems = 0;
            for (int i = 0; i < box_->count(); ++i) {
                QLayoutItem* item = box_->itemAt(i);
                if (item->widget() && item->widget()->isHidden())
                    continue;
                ++visibleItems;
                if (item->widget() != stack_)
                    available -= item->sizeHint().width();
            }
            available -= box_->spacing() * std::max(0, visibleItems - 1);
            height = std::max(kMinimumHeight, pageLayout->heightForWidth(std::max(1, available)) +
                                                  margins.top() + margins.bottom());
        }
        if (height != barHeight_) {
            barHeight_ = height;
            setFixedHeight(height);
        }
    }
    fitting_ = false;
}

void ToolOptionsPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    fitToContents();
}

QFrame* ToolOptionsPanel::addGroupWell(QLayout* layout) {
    auto* well = new QFrame;
    well->setObjectName(QStringLiteral("lpGroup"));
    auto* row = new QHBoxLayout(well);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(5);
    if (layout)
        layout->addWidget(well);
    groupWells_.append(well);
    return well;
}

QHBoxLayout* ToolOptionsPanel::addGroupRow(QLayout* layout) {
    return static_cast<QHBoxLayout*>(addGroupWell(layout)->layout());
}

QFrame* ToolOptionsPanel::addSeparator(QLayout* layout) {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setStyleSheet(QStringLiteral("color: #444;"));
    if (layout)
        layout->addWidget(line);
    return line;
}

QDoubleSpinBox* ToolOptionsPanel::addPixelSpin(QLayout* layout, const QString& label, double minimum,
                                               double maximum, const QString& toolTip) {
    auto* caption = new QLabel(label);
    auto* spin = new QDoubleSpinBox;
    spin->setRange(minimum, maximum);
    spin->setDecimals(0);
    spin->setSuffix(QStringLiteral(" px"));
    spin->setFixedWidth(78);
    spin->setToolTip(toolTip);
    spin->setKeyboardTracking(false);
    spin->setFocusPolicy(Qt::ClickFocus);
    if (layout) {
        layout->addWidget(caption);
        layout->addWidget(spin);
    }
    return spin;
}

} // namespace vesk
