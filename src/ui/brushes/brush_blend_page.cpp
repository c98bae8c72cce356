// The "Blend" page (how the brush picks colour up off the canvas and mixes it with its own,
// and the clone-stamp switch) and the "Session" page, whose one setting belongs to the
// working session rather than to any brush.
#include "ui/brushes/brush_panel.h"
#include "ui/widgets/section_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Returns only the combo, which the caller fills and connects. The caption and the combo are
// created without a parent: adding the row to the page's layout hands them to the widget that
// layout is installed on, which then deletes them.
QComboBox* addComboRow(QBoxLayout* page, const QString& label) {
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    auto* caption = new QLabel(label);
    // Captions narrower than 70 px all take the same width, so the combos of the Method and Mix in
    // rows start at the same x.
    caption->setMinimumWidth(70);
    auto* combo = new QComboBox;
    row->addWidget(caption);
    row->addWidget(combo);
    page->addLayout(row);
    return combo;
}

// Shared because the text is set twice: when the row is built, and again by updateMixerControls
// when the method is not Smudge, whose own tooltip would otherwise stay.
const QString kBlendingTip = QStringLiteral("How much of each dab is colour picked up off the canvas");

} // namespace

// Creates every control before it calls updateMixerControls, which reads them, and makes its own
// connections last. Adding the first item to an empty combo changes its index from -1 to 0 and
// emits, so connecting earlier would report an edit while the page is still being built.
void BrushPanel::buildBlendPage(QVBoxLayout* page) {
    BlendControls& b = blend_;
    page->addSpacing(4);
    page->addWidget(ui::makeSectionLabel(QStringLiteral("Mixer & Clone")));
    b.blending =
        addCurvedValueRow(page, QStringLiteral("Blending:"), 0, 1, 0, 2, 0.01, QString(), kBlendingTip, 1.0);
    b.persistence =
        addCurvedValueRow(page, QStringLiteral("Persist.:"), 0, 1, 0.95, 2, 0.01, QString(),
                          QStringLiteral("How slowly the picked-up colour changes between dabs"), 1.0);

    b.method = addComboRow(page, QStringLiteral("Method:"));
    // Rows follow the order of the table, and each carries its method's number as item data. A row
    // number is therefore not a method number: code that compares methods goes through
    // currentSmudgeMethod.
    for (const brushpage::BlendMethodRow& row : brushpage::kBlendMethodList)
        b.method->addItem(QString::fromLatin1(row.name), int(row.method));
    b.method->setToolTip(QStringLiteral(
        "Reservoir - one wet colour for the whole brush\nMixer - samples the full image underneath the brush "
        "not "
        "just a single colour,\n        each pixel getting picked up and dragged along individually instead "
        "of\n "
        "       just laying blobs of single sampled colour like Reservoir does.\n        + a paint load that "
        "(optionally) drains as you go so the stroke runs\n        from painting into smudging.\n        Set "
        "Drain "
        "to 0 for a brush that never runs dry.\nAverage - no memory at all, just averages the canvas back.\n "
        "     "
        "  A \"blur\" brush.\nSmudge - smudges.\n\nMixer and Smudge fall back to Reservoir in brushes bigger "
        "than "
        "4K size for now"));

    b.mixSpace = addComboRow(page, QStringLiteral("Mix in:"));
    // Unlike the method rows these carry no item data, so a row can be told only by its position
    // or its text; keep the order when adding one.
    b.mixSpace->addItems(
        {QStringLiteral("Straight"), QStringLiteral("Linear"), QStringLiteral("Subtractive")});
    b.mixSpace->setToolTip(QStringLiteral("Where the mixing arithmetic happens.\nStraight: mixes the stored "
                                          "values.\nLinear: mixes across linear "
                                          "light.  Bit less muddiness in the middle sometimes.\nSubtractive "
                                          "- probably not gonna stay long, if you "
                                          "see this I probably should have removed it!\nexperimental with "
                                          "how paint behaves a bit closer irl with "
                                          "subtractive colour."));

    const QString percent = QStringLiteral("%");
    b.pickup =
        addCurvedValueRow(page, QStringLiteral("Pickup:"), 0, 200, 0, 0, 5, percent,
                          QStringLiteral("Size of the area the brush reads, as a percent of the dab "
                                         "radius.\n0 reads the single pixel under the centre which may look "
                                         "a bit jittery!"),
                          1.0);
    // The range is signed because the sign picks the direction: -100 samples one dab radius behind
    // the centre, 100 one radius ahead.
    b.lead =
        addCurvedValueRow(page, QStringLiteral("Lead:"), -100, 100, 0, 0, 5, percent,
                          QStringLiteral("Slides the sampling along the stroke, by size of the dab radius.\n"
                                         "Positive reads ahead of the brush, which stops it picking up the\n"
                                         "dab it just laid down.  negative values will make it a bit more "
                                         "\"viscous\"."),
                          1.0);
    b.colour =
        addCurvedValueRow(page, QStringLiteral("Colour:"), 0, 1, 0, 2, 0.01, QString(),
                          QStringLiteral("How much fresh brush colour is forced into the pickup EACH dab.\n"
                                         "I find this is rarely needed"),
                          1.0);
    b.load =
        addCurvedValueRow(page, QStringLiteral("Load:"), 0, 1, 1.0, 2, 0.05, QString(),
                          QStringLiteral("Mixer only - how much paint the brush starts a stroke with"), 1.0);
    // Load and drain work together: a full load of 1 with a drain of 0.3 lasts 1 / 0.3, about 3.3
    // brush diameters of travel.
    b.drain =
        addCurvedValueRow(page, QStringLiteral("Drain:"), 0, 1, 0.3, 2, 0.05, QString(),
                          QStringLiteral("Mixer only - how much of the load is spent per brush-diameter of\n"
                                         "travel, so it behaves the same whatever the Spacing or brush "
                                         "size.\neg 0.2 runs dry after about five diameters; 0 never runs "
                                         "dry."),
                          1.0);

    // The key is named once, as the panel is made: a later rebinding does not relabel it.
    b.cloneStamp = new QCheckBox(cloneStampText_);
    b.cloneStamp->setToolTip(QStringLiteral("Sample and paint canvas texture at a fixed offset"));
    page->addWidget(b.cloneStamp);
    // The stretch takes the spare height, so the rows stay packed at the top of a tall panel.
    page->addStretch();

    // Called by hand once, since no connection reacted to the combo being filled; without it the
    // rows would not match the initial method until the user changed it.
    updateMixerControls();
    // Rows are enabled or disabled first and the edit is announced after, so a listener finds the
    // page already in its new state. Mix in and the clone switch affect no other row and are
    // forwarded directly.
    connect(b.method, &QComboBox::currentIndexChanged, this, [this] {
        updateMixerControls();
        emit settingsChanged();
    });
    connect(b.mixSpace, &QComboBox::currentIndexChanged, this, &BrushPanel::settingsChanged);
    connect(b.cloneStamp, &QCheckBox::toggled, this, &BrushPanel::settingsChanged);
}

// The switch is kept in sizeDrag_, apart from the blend controls, and reports through its own
// signal.
void BrushPanel::buildSessionPage(QVBoxLayout* page) {
    auto* box = new QGroupBox(QStringLiteral("Session Settings"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(4, 4, 4, 4);
    sizeDrag_ = new QCheckBox(QStringLiteral("Size drag control"));
    // Set before the connection below, so the starting state is not reported as a change.
    sizeDrag_->setChecked(true);
    sizeDrag_->setToolTip(QStringLiteral("Allow Alt+Right-click horizontal drag to change brush size"));
    layout->addWidget(sizeDrag_);
    page->addWidget(box);
    page->addStretch();
    // A session setting: no brush record holds it, so it is no brush edit either.
    connect(sizeDrag_, &QCheckBox::toggled, this, &BrushPanel::sessionSettingsChanged);
}

// Turns the combo's row, as blendValues gives it, into the number of a BlendMethod, which is what
// updateMixerControls compares against.
int BrushPanel::currentSmudgeMethod() const {
    return brushpage::blendMethodOfRow(blendValues().method);
}

// Average has no memory, only Mixer carries a load, Smudge imparts no colour, and Mixer and
// Smudge sample the whole area under the brush.
void BrushPanel::updateMixerControls() {
    // A null combo means the Blend page is not built yet, so there are no rows to update.
    if (!blend_.method)
        return;
    const int m = currentSmudgeMethod();
    // With Average, persistence, load and drain are off while colour, pickup and lead stay on.
    // With Mixer only pickup and lead are off. Smudge keeps persistence alone of these six. A
    // method that is none of the three keeps all but load and drain.
    setRowEnabled(blend_.persistence, m != int(BlendMethod::Average));
    setRowEnabled(blend_.load, m == int(BlendMethod::Mixer));
    setRowEnabled(blend_.drain, m == int(BlendMethod::Mixer));
    setRowEnabled(blend_.colour, m != int(BlendMethod::Smudge));
    const bool smudge = m == int(BlendMethod::Smudge);
    // The row's caption is reached through a property stored on its value control. If the property
    // is missing or holds something other than a label, the cast gives null and the caption is
    // left as it is.
    if (auto* label = qobject_cast<QLabel*>(blend_.blending->property("_buddy_label").value<QObject*>()))
        label->setText(smudge ? QStringLiteral("Strength:") : QStringLiteral("Blending:"));
    // Written for every method, not just Smudge, so that leaving Smudge restores the usual text.
    blend_.blending->setToolTip(smudge ? QStringLiteral("how strong smudge is.") : kBlendingTip);
    const bool wholeArea = m == int(BlendMethod::Mixer) || smudge;
    setRowEnabled(blend_.pickup, !wholeArea);
    setRowEnabled(blend_.lead, !wholeArea);
}

} // namespace vesk
