#include "ui/panels/tool_options_panel.h"

#include "settings/app_settings.h"
#include "ui/widgets/bar_flow_layout.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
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

    stack_->addWidget(new QWidget); // 0: the tools without options
    buildFillPage();
    buildTextPage();
    {
        auto* page = new QWidget;
        buildStabiliserRow(ui::makeBarFlowLayout(page, 6), 120);
        stack_->addWidget(page);
    }
    buildZoomPage();
    for (const bool boxFlag : {true, false}) {
        auto* page = new QWidget;
        buildTransformPage(ui::makeBarFlowLayout(page, 4), boxFlag);
        stack_->addWidget(page);
        refreshTransformButtons();
    }
    buildSelectionTransformPage();
    buildCropPage();
    buildLassoPaintPage();
    buildGradientPage();
    buildEyedropperPage();

    stack_->setCurrentIndex(EmptyPage);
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

void ToolOptionsPanel::addPlainPage() {
    stack_->addWidget(new QWidget);
}

} // namespace vesk
