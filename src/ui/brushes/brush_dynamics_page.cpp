// The "Dynamics" page: how each dab turns, how dabs scatter around the path and how many fall
// at each spacing point, and which stroke attributes follow pen pressure.
#include "ui/brushes/brush_panel.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Builds the Dynamics page from top to bottom and stores the controls that carry settings in
// dynamics_, the struct through which the panel later reads and writes them. Each control gets its
// range and starting value first, and the signals connected in this function are joined at the
// end, so filling the page does not report an edit through them. After that a change emits
// settingsChanged, which the panel answers by marking unsaved edits and feeding the stroke
// preview. The ranges and starting values used here have counterparts in the page's field list and
// in DynamicsValues, and both sides have to move together.
QCheckBox* makeCheck(const QString& text, const QString& toolTip, bool checked = false) {
    auto* check = new QCheckBox(text);
    if (!toolTip.isEmpty())
        check->setToolTip(toolTip);
    // The state is set before the caller connects toggled, so a box that starts checked does not
    // count as an edit.
    check->setChecked(checked);
    return check;
}

} // namespace

void BrushPanel::buildDynamicsPage(QVBoxLayout* page) {
    // An alias of the member, not a copy: every assignment through d fills the pointer that the
    // page's field list later hands to its readers and writers.
    DynamicsControls& d = dynamics_;
    const QString degree = QStringLiteral("\u00B0");

    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Rotation")));
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(4);
    auto* modeLabel = new QLabel(QStringLiteral("Mode:"));
    // The same minimum width as the Count label, so the controls of both rows start at about the
    // same place.
    modeLabel->setMinimumWidth(70);
    d.rotationMode = new QComboBox;
    // The row number is the stored value of rotationMode, so the order is part of the data:
    // Direction is 2 and Pen Rotation is 4. A new row belongs at the end, and the field list's top
    // row of 4 has to grow with it.
    d.rotationMode->addItems({QStringLiteral("Off"), QStringLiteral("Pen Tilt"), QStringLiteral("Direction"),
                              QStringLiteral("Initial Direction"), QStringLiteral("Pen Rotation")});
    d.rotationMode->setToolTip(QStringLiteral(
        "Off: stamp is axis-aligned (use Offset for a fixed angle)\nPen Tilt: rotates to match the "
        "direction the pen is leaning\nDirection: rotates to match the direction of brush "
        "movement\nInitial Direction: locks the angle to the first movement of the stroke\nPen "
        "Rotation: follows the barrel twist as you roll the pen in your fingers. Needs a pen that "
        "can measure this twist"));
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(d.rotationMode);
    page->addLayout(modeRow);

    // The limits and the single decimal repeat the field list's RowSpec{-180, 180, 1}. If they
    // differed, a value kept before the page exists could change once the spin box takes it.
    d.offset = addCurvedValueRow(page, QStringLiteral("Offset:"), -180, 180, 0, 1, 5, degree,
                                 QStringLiteral("Fixed angle offset added to tilt/direction rotation"), 1.0);
    auto* stepRow = new QHBoxLayout;
    stepRow->setSpacing(2);
    // The buttons have no parent yet; adding stepRow to the page's layout gives them one, and with
    // it an owner.
    const auto stepButton = [](const QString& text, int width, const QString& toolTip) {
        auto* button = new QPushButton(text);
        button->setFixedSize(width, 20);
        button->setToolTip(toolTip);
        return button;
    };
    d.minus45 = stepButton(QStringLiteral("-45") + degree, 42,
                           QStringLiteral("Subtract 45") + degree + QStringLiteral(" from rotation offset"));
    d.zero =
        stepButton(QStringLiteral("0") + degree, 30, QStringLiteral("Reset rotation offset to 0") + degree);
    d.plus45 = stepButton(QStringLiteral("+45") + degree, 42,
                          QStringLiteral("Add 45") + degree + QStringLiteral(" to rotation offset"));
    // This stretch and the one after the last button share the spare width, which centres the
    // three buttons.
    stepRow->addStretch();
    stepRow->addWidget(d.minus45);
    stepRow->addWidget(d.zero);
    stepRow->addWidget(d.plus45);
    stepRow->addStretch();
    page->addLayout(stepRow);

    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Scattering")));
    // The upper limit is far above the usual 100% and has to equal the one in the field list, or a
    // kept wide scatter would be cut when the page is made.
    d.scatter =
        addCurvedValueRow(page, QStringLiteral("Scatter:"), 0, 10000, 0, 0, 5, QStringLiteral("%"),
                          QStringLiteral("How far dabs are randomly thrown off the stroke path,\nas a "
                                         "fraction of the brush size (100% = one diameter).\nGoes up to "
                                         "10000% for wide spray-style scatter."),
                          2.5);
    auto* scatterRow = new QHBoxLayout;
    scatterRow->setSpacing(4);
    // Indents the boxes past the label column, so they sit beneath the value they modify.
    scatterRow->addSpacing(72);
    d.bothAxes =
        makeCheck(QStringLiteral("Both Axes"),
                  QStringLiteral("On: scatter along the stroke as well as across it (radial spread).\nOff: "
                                 "scatter perpendicular to the stroke only."));
    d.scatterPressure =
        makeCheck(QStringLiteral("Pressure"), QStringLiteral("Pen pressure scales the scatter amount"));
    scatterRow->addWidget(d.bothAxes);
    scatterRow->addWidget(d.scatterPressure);
    scatterRow->addStretch();
    page->addLayout(scatterRow);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(4);
    auto* countLabel = new QLabel(QStringLiteral("Count:"));
    countLabel->setMinimumWidth(70);
    d.count = new QSpinBox;
    // A count of 0 would drop no dabs, so the range starts at 1. The field list clamps a kept
    // count to the same 1..16.
    d.count->setRange(1, 16);
    d.count->setSingleStep(1);
    d.count->setValue(1);
    d.count->setToolTip(QStringLiteral("How many dabs to drop at each spacing point"));
    d.countSlider = makeIntSlider(d.count);
    countRow->addWidget(countLabel);
    countRow->addWidget(d.countSlider);
    countRow->addWidget(d.count);
    countRow->addStretch();
    page->addLayout(countRow);

    d.countJitter =
        addCurvedValueRow(page, QStringLiteral("Count Jit:"), 0, 100, 0, 0, 5, QStringLiteral("%"),
                          QStringLiteral("Randomly reduces the dab count per spacing point toward 1"), 1.0);
    auto* countPressureRow = new QHBoxLayout;
    countPressureRow->addSpacing(72);
    d.countPressure =
        makeCheck(QStringLiteral("Pressure"),
                  QStringLiteral("Pen pressure scales the dab count (light touch = fewer dabs)"));
    countPressureRow->addWidget(d.countPressure);
    countPressureRow->addStretch();
    page->addLayout(countPressureRow);

    auto* pressure = new QGroupBox(QStringLiteral("Pressure"));
    // Three boxes side by side are wider than the dock's narrowest: the page keeps the width of
    // its rows, so every value and reset button stays in view, and only this group is cut.
    pressure->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* pressureLayout = new QHBoxLayout(pressure);
    pressureLayout->setContentsMargins(4, 4, 4, 4);
    // Size and flow start checked and opacity unchecked, as in a fresh DynamicsValues. A panel
    // that makes its pages at once shows these states, while one that makes them later shows the
    // kept values, so the two must agree.
    d.affectsSize = makeCheck(QStringLiteral("Affects Size"), QString(), true);
    d.affectsOpacity = makeCheck(QStringLiteral("Affects Opacity"),
                                 QStringLiteral("Stroke has opacity pressure modulation"));
    d.affectsFlow = makeCheck(QStringLiteral("Affects Flow"),
                              QStringLiteral("This affects the opacity of every 'dab' of the brush, giving a "
                                             "different effect in softness/texture"),
                              true);
    pressureLayout->addWidget(d.affectsSize);
    pressureLayout->addWidget(d.affectsOpacity);
    pressureLayout->addWidget(d.affectsFlow);
    page->addWidget(pressure);
    // Takes up the height left over, so the rows stay packed at the top of a tall page.
    page->addStretch();

    // Connected only now because adding the first item to an empty combo moves its index from -1
    // to 0, which would otherwise be reported as an edit.
    connect(d.rotationMode, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    // The quarter steps wrap once past a half turn, so the offset stays within -180..180.
    connect(d.minus45, &QPushButton::clicked, this, [this] {
        // An offset of -160 gives -205, which wraps to 155. An offset of -135 gives exactly -180
        // and stays there, since the test is strict. One wrap is enough because the spin box never
        // holds less than -180, so the lowest result is -225.
        double x = dynamics_.offset->value() - 45.0;
        if (x < -180.0)
            x += 360.0;
        dynamics_.offset->setValue(x);
    });
    // A spin box signals only a real change, so pressing this at 0 does nothing.
    connect(d.zero, &QPushButton::clicked, this, [this] { dynamics_.offset->setValue(0.0); });
    connect(d.plus45, &QPushButton::clicked, this, [this] {
        // The mirror case: 170 gives 215, which wraps to -145, while 135 gives 180 and is left
        // alone.
        double x = dynamics_.offset->value() + 45.0;
        if (x > 180.0)
            x -= 360.0;
        dynamics_.offset->setValue(x);
    });
    // toggled also fires when code changes a box, so loading values into the page has to block the
    // boxes' signals to avoid looking like a painter's edit.
    for (QCheckBox* check :
         {d.bothAxes, d.scatterPressure, d.countPressure, d.affectsSize, d.affectsOpacity, d.affectsFlow})
        connect(check, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);
    connect(d.count, &QSpinBox::valueChanged, this, &BrushPanel::settingsChanged);
}

} // namespace vesk
