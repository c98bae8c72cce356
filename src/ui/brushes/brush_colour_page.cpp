// The "Colour" page: per-dab colour variation, the pressure blend from foreground to
// background, the saturation pull, and the random variation of opacity, flow, size, angle and
// roundness. No control here enables or hides another.
#include "ui/brushes/brush_panel.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

// Fills the page from top to bottom and keeps a pointer to each control in colour_, which is how
// the rest of the panel reaches them. Values come and go elsewhere: applyPresetToControls packs a
// record into ColourValues and writes it here, and readSharedFields reads the same bundle back.
// The ranges and units chosen below therefore have to agree with the scaling done there. A value
// row added here also needs an entry in valueRowSpins, or a preset load will neither silence it
// nor bring its slider along.
void BrushPanel::buildColourPage(QVBoxLayout* page) {
    ColourControls& c = colour_;
    const QString percent = QStringLiteral("%");
    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Colour Dynamics")));

    // Hue travels to and from the record unscaled, so 90 on this row is stored as 90. The next
    // three rows run from 0 to 1 and are also stored as they stand, unlike the percent rows
    // further down, which are divided by 100.
    c.hue = addJitterRow(page, QStringLiteral("Hue:"), 0, 180, 0, 1, 5, QStringLiteral("\u00B0"),
                         QStringLiteral("Random hue shift per stamp (+/-degrees)"));
    c.saturation = addJitterRow(page, QStringLiteral("Sat:"), 0, 1, 0, 2, 0.05, QString(),
                                QStringLiteral("Random saturation shift per stamp"));
    c.value = addJitterRow(page, QStringLiteral("Value:"), 0, 1, 0, 2, 0.05, QString(),
                           QStringLiteral("Random brightness shift per stamp"));
    c.fgBg = addJitterRow(page, QStringLiteral("FG/BG:"), 0, 1, 0, 2, 0.05, QString(),
                          QStringLiteral("Random blend toward background colour per stamp"));
    c.fgBgPressure = addCurvedValueRow(
        page, QStringLiteral("FG/BG Pres:"), 0, 100, 0, 0, 5, percent,
        QStringLiteral("How far pen pressure carries the colour along the foreground to\nbackground colour"),
        1.0);
    // The one row on this page that goes below zero: -100 to 100 becomes -1 to 1 in the record,
    // and 0 leaves the colour alone.
    c.purity = addCurvedValueRow(
        page, QStringLiteral("Saturation:"), -100, 100, 0, 0, 5, percent,
        QStringLiteral("Pulls the fg colour's saturation toward grey (negative) or\ntoward fully saturated "
                       "(positive).  Hue/brightness are untouched.\nCalled \"Purity\" in other programs."),
        1.0);

    auto* reverseRow = new QHBoxLayout;
    reverseRow->setSpacing(2);
    // An empty label, 70 wide, indents the checkbox.
    auto* gap = new QLabel;
    gap->setMinimumWidth(70);
    c.reverse = new QCheckBox(QStringLiteral("Reverse"));
    c.reverse->setToolTip(
        QStringLiteral("Flips, so bg colour is used at full pressure. saves with the brush."));
    reverseRow->addWidget(gap);
    reverseRow->addWidget(c.reverse);
    reverseRow->addStretch();
    page->addLayout(reverseRow);

    c.opacity = addJitterRow(
        page, QStringLiteral("Opacity Jit:"), 0, 100, 0, 0, 5, percent,
        QStringLiteral("Rolls opacity down toward Opacity Min by a random amount.\nPer stamp by default"));
    c.flow = addJitterRow(
        page, QStringLiteral("Flow Jit:"), 0, 100, 0, 0, 5, percent,
        QStringLiteral("Rolls flow down toward Flow Min by a random amount.\nPer stamp by default."));
    c.size =
        addJitterRow(page, QStringLiteral("Size Jit:"), 0, 100, 0, 0, 5, percent,
                     QStringLiteral("Rolls dab size down toward Size Min by a random amount per stamp."));
    c.angle = addJitterRow(
        page, QStringLiteral("Angle Jit:"), 0, 100, 0, 0, 5, percent,
        QStringLiteral(
            "Random rotation per stamp on top of the rotation mode. 100% = +/-180deg (full spin)."));
    c.roundnessJitter =
        addCurvedValueRow(page, QStringLiteral("Round Jit:"), 0, 100, 0, 0, 5, percent,
                          QStringLiteral("Squashes each stamp along its y axis by a random amount, "
                                         "from the tip's own\nroundness down toward flat"),
                          1.0);
    // The range starts at 1 and not 0, so the smallest stored fraction is 0.01, the same floor
    // applyPresetToControls puts under the tip's own roundness.
    c.roundnessMin = addCurvedValueRow(page, QStringLiteral("Round Min:"), 1, 100, 1, 0, 5, percent,
                                       QStringLiteral("The flattest a jittered stamp can get"), 1.0);
    c.scatterRotation = addCurvedValueRow(
        page, QStringLiteral("Scat Rot Rnd:"), 0, 100, 0, 0, 5, percent,
        QStringLiteral(
            "How much scattered dabs deviate from the stroke's rotation when the rotation mode is "
            "Direction / Initial Direction.\n0% = share the stroke rotation. 100% = each scattered dab "
            "picks its own."),
        1.0);
    page->addStretch();

    // The checkbox is created by hand and not by a row helper, so its change signal is connected
    // here.
    connect(c.reverse, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);
}

} // namespace vesk
