// The Performance page: tile size, frame pacing, undo history and its scratch file, paging of
// cold layer tiles, the GPU tile cache, sketchbook preloading, dab batching, and which graphics
// card the program starts on. The three memory budgets carry a line relating them to this
// machine's memory.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/gpu_adapters.h"
#include "platform/gpu_preference.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"
#include "ui/widgets/form_rows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace vesk {

namespace {

// Both styles share one font size, so when ramAdviceText swaps them on an advice label only the
// colour changes.
const QString kNormalStyle = QStringLiteral("color: #888; font-size: 10px;");
const QString kWarningStyle = QStringLiteral("color: #d08a3a; font-size: 10px;");

// The state is set before the caller gets the box and can connect to it, so filling in the stored
// value triggers no handler. An empty tooltip, as VSync passes, means none is shown.
QCheckBox* checkBox(const QString& text, bool checked, const QString& tooltip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setChecked(checked);
    box->setToolTip(tooltip);
    return box;
}

QLabel* noteLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(kNormalStyle);
    label->setWordWrap(true);
    return label;
}

// The range has to be set before the value: a new QSpinBox only runs from 0 to 99, so a stored 200
// GB would be cut to 99 if the two calls were swapped. A stored value outside lo to hi is shown
// clamped.
QSpinBox* gbSpin(int lo, int hi, int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(lo, hi);
    spin->setSuffix(QStringLiteral(" GB"));
    spin->setValue(value);
    return spin;
}

// Selects the first item carrying value; false when none does (the combo stays where it is).
bool selectData(QComboBox* combo, int value) {
    const int index = combo->findData(value);
    if (index < 0)
        return false;
    // Emits currentIndexChanged only when the index really moves, so choosing the item already
    // shown does not run the combo's handler.
    combo->setCurrentIndex(index);
    return true;
}

// Fixed notation with one digit after the point, so 1536 MB divided by 1024 reads "1.5" and a
// whole 8 GB reads "8.0". QString::number ignores the user's locale and writes a point everywhere.
QString oneDecimal(double v) {
    return QString::number(v, 'f', 1);
}

// Reads the same key as restorePerformanceControls, so the reset value given to the preload row
// and the page-wide restore agree.
int preloadResetMB() {
    return preferenceRestoreValue("gallery/pagePreloadBudgetMB").toInt();
}

} // namespace

// Works in three stages whose order matters: create the controls and fill them from AppSettings,
// refresh what depends on several of them, then connect the signals. Since nothing is connected
// while the controls are being filled, opening the dialog does not write settings back. The
// pointers kept in performance_ are what the refresh, restore and handler methods work on
// afterwards.
void SettingsDialog::buildPerformanceTab() {
    AppSettings& s = AppSettings::instance();
    PerformancePage& p = performance_;
    const StartupFacts& facts = startupFacts();
    // Kept with the page because refreshMemoryAdvice also names the adapter in the GPU cache line
    // each time that line is rewritten.
    p.adapterName = facts.largestAdapterName;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    // Tile size.
    auto* tiles = new QGroupBox(QStringLiteral("Tile Size (advanced)"), page);
    auto* tilesRow = new QHBoxLayout(tiles);
    // Each item carries its edge length in pixels as item data. The handler and the restore work
    // with that number and not with the position, so items may be reordered or reworded freely.
    p.tileSizeCombo = new QComboBox(tiles);
    p.tileSizeCombo->addItem(QStringLiteral("128 x 128"), 128);
    p.tileSizeCombo->addItem(QStringLiteral("256 x 256"), 256);
    p.tileSizeCombo->addItem(QStringLiteral("512 x 512 (default)"), 512);
    selectData(p.tileSizeCombo, s.tileSize());
    tilesRow->addWidget(p.tileSizeCombo);
    tilesRow->addWidget(
        noteLabel(
            QStringLiteral("The canvas is stored as square tiles this big. Bigger tiles mean\nfewer GPU "
                           "passes, but a barely-painted tile still costs a whole\ntile of RAM. Use higher "
                           "sizes if you have more VRAM! Requires restart."),
            tiles),
        1);
    layout->addWidget(tiles);

    // Rendering.
    auto* rendering = new QGroupBox(QStringLiteral("Rendering"), page);
    auto* renderingGrid = new QGridLayout(rendering);
    p.vsyncCheck = checkBox(QStringLiteral("VSync"), s.vsyncEnabled(), QString(), rendering);
    renderingGrid->addWidget(p.vsyncCheck, 0, 0);
    renderingGrid->addWidget(new QLabel(QStringLiteral("FPS cap:"), rendering), 0, 1);
    p.fpsCapCombo = new QComboBox(rendering);
    // The data value 0 stands for no cap. This item must stay first, because the fallback below
    // picks index 0.
    p.fpsCapCombo->addItem(QStringLiteral("Uncapped (VSync only)"), 0);
    for (const int fps : {30, 60, 120, 144})
        p.fpsCapCombo->addItem(QStringLiteral("%1 FPS").arg(fps), fps);
    // A stored cap that no item offers shows as uncapped; the stored value stays until a pick.
    if (!selectData(p.fpsCapCombo, s.fpsCap()))
        p.fpsCapCombo->setCurrentIndex(0);
    renderingGrid->addWidget(p.fpsCapCombo, 0, 2);
    renderingGrid->setColumnStretch(3, 1);
    layout->addWidget(rendering);

    // History.
    auto* history = new QGroupBox(QStringLiteral("History"), page);
    auto* historyGrid = new QGridLayout(history);
    p.undoCompressionCheck = checkBox(
        QStringLiteral("Compress undo history (recommended)"), s.undoCompression(),
        QStringLiteral(
            "Packs each stroke's undo data at pen-up. Untouched areas compress\nnear-perfectly, so the "
            "same memory budget holds far more history -\nespecially on large canvases!"),
        history);
    historyGrid->addWidget(p.undoCompressionCheck, 0, 0, 1, 2);
    p.historyScratchCheck = checkBox(
        QStringLiteral("Spill old history to a scratch file instead of discarding it"),
        s.historyScratchEnabled(),
        QStringLiteral(
            "When history exceeds the memory budget, the oldest steps are moved\nto a scratch file on "
            "disk (and loaded back when you undo that far),\ninstead of being thrown away. Lets very "
            "large documents keep deep\nundo without eating RAM.  Best with an SSD!"),
        history);
    historyGrid->addWidget(p.historyScratchCheck, 1, 0, 1, 2);
    historyGrid->addWidget(new QLabel(QStringLiteral("Max history scratch size:"), history), 2, 0);
    p.historyScratchMaxSpin = gbSpin(1, 256, s.historyScratchMaxGB(), history);
    // The size limit can only be edited while spilling is on. The toggle handler and
    // restorePerformanceControls apply the same rule, so a change to it has to be made in all
    // three places.
    p.historyScratchMaxSpin->setEnabled(p.historyScratchCheck->isChecked());
    historyGrid->addWidget(p.historyScratchMaxSpin, 2, 1);
    layout->addWidget(history);

    // Scratch disk.
    auto* scratch = new QGroupBox(QStringLiteral("Scratch Disk"), page);
    auto* scratchGrid = new QGridLayout(scratch);
    scratchGrid->addWidget(new QLabel(QStringLiteral("Scratch folder:"), scratch), 0, 0);
    auto* scratchRow = new QHBoxLayout;
    // The edit's textChanged signal is what stores the folder. It also fires when code changes the
    // text, so the Browse button and the restore only have to set or clear this field.
    p.scratchFolderEdit = new QLineEdit(s.historyScratchDirectory(), scratch);
    p.scratchFolderEdit->setPlaceholderText(QStringLiteral("(system temp)"));
    p.scratchFolderEdit->setToolTip(QStringLiteral(
        "Where memory overflow from undo history/layer tile paging is stored.\nPoint this at your fastest "
        "drive "
        "with room to spare!  it can hold many\ngigabytes on a large painting. Empty = your system's temp "
        "folder."));
    scratchRow->addWidget(p.scratchFolderEdit, 1);
    auto* scratchBrowse = new QPushButton(QStringLiteral("Browse..."), scratch);
    scratchRow->addWidget(scratchBrowse);
    scratchGrid->addLayout(scratchRow, 0, 1);
    scratchGrid->addWidget(
        noteLabel(QStringLiteral("Takes effect for scratch files opened after this - restart "
                                 "to move one that is already in use."),
                  scratch),
        1, 1);
    layout->addWidget(scratch);

    // Memory.
    auto* memory = new QGroupBox(QStringLiteral("Memory"), page);
    auto* memoryGrid = new QGridLayout(memory);
    p.tilePagingCheck = checkBox(
        QStringLiteral("Page cold layer tiles out of RAM (for very large documents)"), s.tilePagingEnabled(),
        QStringLiteral(
            "When a document's pixels exceed the RAM budget, tiles you haven't\ntouched recently are "
            "compressed in memory and (optionally) moved to\na scratch file, coming back automatically "
            "when needed! Makes canvases\nfar larger than your RAM workable. Uses the scratch folder set "
            "above."),
        memory);
    memoryGrid->addWidget(p.tilePagingCheck, 0, 0, 1, 2);
    // The row helper returns the spin box and hands the slider back through the pointer argument.
    // The spin box is the one that counts: handlers listen to it, the advice reads it and the
    // restore sets it.
    p.tileRamSpin = ui::addSliderSpinRow(
        this, memoryGrid, 1, QStringLiteral("Layer RAM budget:"), 256, AppSettings::maxTileRamBudgetMB(),
        s.tileRamBudgetMB(), AppSettings::defaultTileRamBudgetMB(), 512, &p.tileRamSlider,
        QStringLiteral(
            "How much RAM the document's live layer pixels are allowed to use.\nOnce you go over, tiles "
            "you haven't changed in a while get compressed\nand (optionally) parked in the scratch file, "
            "then loaded back when\nyou need them.  Set this too low for a big document and the pager "
            "ends\nup evicting constantly, which will cost more than it saves!"));
    // Left without text or style here; refreshMemoryAdvice supplies both before the page is handed
    // over, and again after each change of a budget.
    p.tileRamAdviceLabel = new QLabel(memory);
    p.tileRamAdviceLabel->setWordWrap(true);
    memoryGrid->addWidget(p.tileRamAdviceLabel, 2, 1);
    p.tileScratchCheck =
        checkBox(QStringLiteral("Spill compressed tiles to the scratch file"), s.tileScratchEnabled(),
                 QStringLiteral("If compression alone can't fit under the RAM budget, the "
                                "coldest\ntiles move to disk. Off = compression only."),
                 memory);
    memoryGrid->addWidget(p.tileScratchCheck, 3, 0, 1, 2);
    memoryGrid->addWidget(new QLabel(QStringLiteral("Max tile scratch size:"), memory), 4, 0);
    // Its enabled state depends on two check boxes, paging and spilling, so it is left to
    // refreshPagingControls instead of being set here.
    p.tileScratchMaxSpin = gbSpin(1, 1024, s.tileScratchMaxGB(), memory);
    memoryGrid->addWidget(p.tileScratchMaxSpin, 4, 1);
    p.gpuCacheSpin = ui::addSliderSpinRow(
        this, memoryGrid, 5, QStringLiteral("GPU tile cache:"), 256, AppSettings::maxGpuTileCacheMB(),
        s.gpuTileCacheMB(), AppSettings::defaultGpuTileCacheMB(), 256, &p.gpuCacheSlider,
        QStringLiteral(
            "VRAM cap for cached full-resolution tile textures. Least-recently\ndrawn tiles are dropped "
            "past this and re-uploaded when next visible.\nSet below your card's VRAM; too high and the "
            "driver starts paging,\nwhich will be slow!"));
    p.gpuCacheAdviceLabel = new QLabel(memory);
    p.gpuCacheAdviceLabel->setWordWrap(true);
    memoryGrid->addWidget(p.gpuCacheAdviceLabel, 6, 1);
    p.undoBudgetSpin = ui::addSliderSpinRow(
        this, memoryGrid, 7, QStringLiteral("Undo history budget:"), 64, AppSettings::maxUndoMemoryBudgetMB(),
        s.undoMemoryBudgetMB(), AppSettings::defaultUndoMemoryBudgetMB(), 128, &p.undoBudgetSlider,
        QStringLiteral(
            "How much RAM one document's undo history can hold.\nPast this the oldest steps are "
            "discarded!\nThis decides how many steps exist at all, which will be less for a bigger "
            "file etc.\nHandled per each open document."));
    p.undoAdviceLabel = new QLabel(memory);
    p.undoAdviceLabel->setWordWrap(true);
    memoryGrid->addWidget(p.undoAdviceLabel, 8, 1);
    p.pagePreloadCheck = checkBox(
        QStringLiteral("Preload the next and previous sketchbook pages in the bg"), s.pagePreloadEnabled(),
        QStringLiteral(
            "While you're looking at a sketchbook page, the pages either side of\nit are read in on a "
            "background thread, so flipping to one can be instant\ninstead of a fresh load. Preloaded "
            "pages sit below the layer RAM budget\nabove and are the first thing dropped from it, so "
            "they won't\naffect your currently loaded piece!\n\nProbably leave this one on unless your "
            "computer really struggles!"),
        memory);
    memoryGrid->addWidget(p.pagePreloadCheck, 9, 0, 1, 2);

    // What the program runs on, and on a machine with two kinds of card, which one it starts on.
    auto* renderer = new QWidget(memory);
    auto* rendererLayout = new QVBoxLayout(renderer);
    rendererLayout->setContentsMargins(0, 0, 0, 0);
    // This text is put together once, while the page is being built, and no method here updates it
    // later.
    QString rendererText = glRendererInfo().isEmpty()
                               ? QStringLiteral("Renderer: (not yet initialised!  open something up..)")
                               : QStringLiteral("Renderer: ") + glRendererInfo();
    // The adapter line is left out when the VRAM size is unknown. With 8192 MB it ends in "8.0 GB
    // dedicated VRAM". Passing both strings to a single arg call fills them in one pass, so a
    // percent sign followed by a digit in an adapter's name is not taken for a placeholder.
    if (facts.vramMB > 0)
        rendererText += QStringLiteral("\nAdapter: %1 - %2 GB dedicated VRAM")
                            .arg(p.adapterName, oneDecimal(double(facts.vramMB) / 1024.0));
    p.rendererLabel = noteLabel(rendererText, renderer);
    rendererLayout->addWidget(p.rendererLabel);
    // The choice of card is only built on a machine with both kinds. That is why the connect below
    // and applyGpuPreference test their pointers before using them.
    if (gpu::hasHybridGpus()) {
        // Both lists are kept in performance_, because applyGpuPreference describes the adapters
        // again after a choice has been saved.
        p.dedicatedAdapters = gpu::dedicatedAdapters();
        p.builtInAdapters = gpu::integratedAdapters();
        auto* gpuRow = new QHBoxLayout;
        gpuRow->addWidget(new QLabel(QStringLiteral("GPU:"), renderer));
        p.gpuPreferenceCombo = new QComboBox(renderer);
        // These three items carry no data: their position is the preference itself, 0 for
        // automatic, 1 for built in and 2 for dedicated. The index goes unchanged to
        // setWindowsGpuPreference and comes back from currentGpuPreference, so reordering the
        // items would change what gets saved.
        p.gpuPreferenceCombo->addItem(QStringLiteral("Automatic - let the system choose"));
        // A card is named only when it is the only one of its kind. With two or more, one name
        // would mislead, so the general wording is used; the dedicated item below follows the same
        // rule.
        p.gpuPreferenceCombo->addItem(
            p.builtInAdapters.size() == 1
                ? QStringLiteral("%1 - built in").arg(p.builtInAdapters[0].description)
                : QStringLiteral("Built-in graphics"));
        p.gpuPreferenceCombo->addItem(
            p.dedicatedAdapters.size() == 1
                ? QStringLiteral("%1 - dedicated").arg(p.dedicatedAdapters[0].description)
                : QStringLiteral("Dedicated graphics"));
        p.gpuPreferenceCombo->setToolTip(QStringLiteral(
            "Which graphics card Vesk Paint STARTS on.\n\nThe dedicated one is probably the\nright "
            "choice here!\n\nTakes effect next time you start Vesk Paint."));
        // The clamp keeps a valid item selected whatever the system reports: -1 becomes 0 and 5
        // becomes 2. The signal is not connected yet, so showing the current preference does not
        // save it again.
        p.gpuPreferenceCombo->setCurrentIndex(std::clamp(currentGpuPreference(), 0, 2));
        gpuRow->addWidget(p.gpuPreferenceCombo, 1);
        rendererLayout->addLayout(gpuRow);
        p.gpuAdaptersLabel =
            noteLabel(gpu::describeGpuAdapters(p.dedicatedAdapters, p.builtInAdapters), renderer);
        rendererLayout->addWidget(p.gpuAdaptersLabel);
    }
    memoryGrid->addWidget(renderer, 10, 0, 1, 2);

    p.dabBatchingCheck = checkBox(
        QStringLiteral("Batch brush dabs on the GPU (recommended)"), s.brushDabBatching(),
        QStringLiteral(
            "Processes a whole frame's worth of brush dabs in one GPU pass per\ntile instead of one pass "
            "per dab - much faster strokes with large\nbrushes. Turn off only if strokes render "
            "incorrectly (driver bug)!"),
        memory);
    memoryGrid->addWidget(p.dabBatchingCheck, 11, 0, 1, 2);
    // The range starts at 0 because 0 means no size limit, and it ends at the same maximum as the
    // layer RAM budget. This row has no advice line, so its handler only stores the value.
    p.preloadBudgetSpin = ui::addSliderSpinRow(
        this, memoryGrid, 12, QStringLiteral("Max page to preload:"), 0, AppSettings::maxTileRamBudgetMB(),
        s.pagePreloadBudgetMB(), preloadResetMB(), 256, &p.preloadBudgetSlider,
        QStringLiteral(
            "Use this to avoid preloading gigantic sketchbook pages, just in case.  0 preloads any "
            "size"));
    p.arrowPageKeysCheck = checkBox(
        QStringLiteral("Page sketchbooks with Ctrl+Left/Right instead of Ctrl+Tab"),
        s.sketchbookArrowPageKeys(),
        QStringLiteral(
            "Off (default): Ctrl+Tab turns to the next page of the sketchbook\nyou're in, and switches "
            "to regular tabs once the book runs out (either way).\n\nOn: Ctrl+Tab skips a whole "
            "sketchbook in one press, and Ctrl+Left &\nCtrl+Right turn its pages instead. Better for "
            "power users working with multiple\nsketchbooks!"),
        memory);
    memoryGrid->addWidget(p.arrowPageKeysCheck, 13, 0, 1, 2);
    layout->addWidget(memory);
    layout->addStretch();

    // Both refreshes need the controls above to exist, and refreshPagingControls uses its pointers
    // without testing them, so these calls cannot move further up.
    refreshPagingControls();
    refreshMemoryAdvice();

    // The signal delivers an index, while the setting wants a size in pixels, so the lambda reads
    // the data of the current item. Using the dialog as context ends the connection when the
    // dialog is destroyed.
    connect(p.tileSizeCombo, &QComboBox::currentIndexChanged, this, [this] {
        AppSettings::instance().setTileSize(performance_.tileSizeCombo->currentData().toInt());
    });
    connect(p.vsyncCheck, &QCheckBox::toggled, &s, &AppSettings::setVsyncEnabled);
    connect(p.fpsCapCombo, &QComboBox::currentIndexChanged, this,
            [this] { AppSettings::instance().setFpsCap(performance_.fpsCapCombo->currentData().toInt()); });
    connect(p.undoCompressionCheck, &QCheckBox::toggled, &s, &AppSettings::setUndoCompression);
    connect(p.historyScratchCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setHistoryScratchEnabled(on);
        performance_.historyScratchMaxSpin->setEnabled(on);
    });
    connect(p.historyScratchMaxSpin, &QSpinBox::valueChanged, &s, &AppSettings::setHistoryScratchMaxGB);
    // Stores the path on every edit, so a half-typed folder is written to the settings as well.
    connect(p.scratchFolderEdit, &QLineEdit::textChanged, &s, &AppSettings::setHistoryScratchDirectory);
    connect(scratchBrowse, &QPushButton::clicked, this, &SettingsDialog::chooseScratchFolder);
    // Paging decides whether three other controls can be used, so this toggle stores the value and
    // then updates them; the spill toggle below does the same.
    connect(p.tilePagingCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setTilePagingEnabled(on);
        refreshPagingControls();
    });
    // Moving the slider changes the spin box, so this one connection covers both. The advice is
    // worked out again from the boxes and not from the settings.
    connect(p.tileRamSpin, &QSpinBox::valueChanged, this, [this](int mb) {
        AppSettings::instance().setTileRamBudgetMB(mb);
        refreshMemoryAdvice();
    });
    connect(p.tileScratchCheck, &QCheckBox::toggled, this, [this](bool on) {
        AppSettings::instance().setTileScratchEnabled(on);
        refreshPagingControls();
    });
    connect(p.tileScratchMaxSpin, &QSpinBox::valueChanged, &s, &AppSettings::setTileScratchMaxGB);
    connect(p.gpuCacheSpin, &QSpinBox::valueChanged, this, [this](int mb) {
        AppSettings::instance().setGpuTileCacheMB(mb);
        refreshMemoryAdvice();
    });
    connect(p.undoBudgetSpin, &QSpinBox::valueChanged, this, [this](int mb) {
        AppSettings::instance().setUndoMemoryBudgetMB(mb);
        refreshMemoryAdvice();
    });
    connect(p.pagePreloadCheck, &QCheckBox::toggled, &s, &AppSettings::setPagePreloadEnabled);
    // The combo's index is passed directly as the choice.
    if (p.gpuPreferenceCombo)
        connect(p.gpuPreferenceCombo, &QComboBox::currentIndexChanged, this,
                &SettingsDialog::applyGpuPreference);
    connect(p.dabBatchingCheck, &QCheckBox::toggled, &s, &AppSettings::setBrushDabBatching);
    connect(p.preloadBudgetSpin, &QSpinBox::valueChanged, &s, &AppSettings::setPagePreloadBudgetMB);
    connect(p.arrowPageKeysCheck, &QCheckBox::toggled, &s, &AppSettings::setSketchbookArrowPageKeys);

    addScrollPage(page, QStringLiteral("Performance"));
}

// Writes one advice line: the share of the machine's memory, followed by the normal or the warning
// text. For example, 4096 of 16384 MB with a warning limit of 8192 gives "25.0% of this machine's
// 16.0 GB RAM. " and the normal text, while 12288 gives 75.0% and the warning.
void SettingsDialog::ramAdviceText(QLabel* label, int valueMB, qint64 totalMB, int warningMB,
                                   const QString& unit, const QString& normal, const QString& warning) {
    if (!label)
        return;
    // Without a known total there is nothing to divide by, so the line shows just the normal text
    // and never warns.
    if (totalMB <= 0) {
        label->setText(normal);
        label->setStyleSheet(kNormalStyle);
        return;
    }
    const QString prefix = QStringLiteral("%1% of this machine's %2 GB %3. ")
                               .arg(oneDecimal(double(valueMB) * 100.0 / double(totalMB)),
                                    oneDecimal(double(totalMB) / 1024.0), unit);
    // A value exactly at the limit does not warn yet, and a limit of 0 or less turns the warning
    // off altogether.
    const bool warn = warningMB > 0 && valueMB > warningMB;
    label->setText(prefix + (warn ? warning : normal));
    // Set on both outcomes, so the warning colour disappears again once the value drops back under
    // the limit.
    label->setStyleSheet(warn ? kWarningStyle : kNormalStyle);
}

// Rewrites all three advice lines from the current values of the spin boxes. It runs at the end of
// building, after each change to one of the three budgets, and at the end of a restore.
void SettingsDialog::refreshMemoryAdvice() {
    const PerformancePage& p = performance_;
    const StartupFacts& facts = startupFacts();
    const qint64 ram = facts.ramMB;
    // Half the machine's RAM is the warning limit for both the layer and the undo budget: 32768 MB
    // gives 16384. The cap at INT_MAX comes before the narrowing to int, so a huge total cannot
    // overflow, and unknown RAM gives 0.
    const int half = ram > 0 ? int(std::min<qint64>(ram / 2, INT_MAX)) : 0;
    if (p.tileRamSpin)
        ramAdviceText(
            p.tileRamAdviceLabel, p.tileRamSpin->value(), ram, half, QStringLiteral("RAM"),
            QStringLiteral("Cold tiles get compressed in memory once you pass this, and moved to the "
                           "scratch file below if that still isn't enough."),
            QStringLiteral("Above half RAM allotted there may not be enough left for everything else "
                           "you're running!\nTechnical: a high cap means we hold on to tiles instead of "
                           "compressing them, so the system ends up writing memory to disk instead - "
                           "which is far slower than letting VP compress things"));
    if (p.undoBudgetSpin)
        ramAdviceText(
            p.undoAdviceLabel, p.undoBudgetSpin->value(), ram, half, QStringLiteral("RAM"),
            QStringLiteral("Per open document - the oldest steps drop off once you pass this."),
            QStringLiteral("Above roughly half your RAM!: and bear in mind this is per open document, "
                           "so best to not have too many open if you prefer things this way."));
    if (!p.gpuCacheSpin || !p.gpuCacheAdviceLabel)
        return;
    const qint64 vram = facts.vramMB;
    // Unknown VRAM is handled here and not left to ramAdviceText, because the normal text for this
    // line names the space left over, which cannot be worked out without a total.
    if (vram <= 0) {
        p.gpuCacheAdviceLabel->setText(QStringLiteral(
            "Could not detect this adapter's VRAM - set this below your card's total, whatever it is."));
        p.gpuCacheAdviceLabel->setStyleSheet(kNormalStyle);
        return;
    }
    // What remains beside the cache, in GB: 8192 MB of VRAM with a 6144 MB cache leaves "2.0".
    const QString left = oneDecimal(double(vram - p.gpuCacheSpin->value()) / 1024.0);
    // Added to the finished sentences after their placeholders are filled, so the adapter's name
    // is never searched for placeholders. With no name the sentence simply ends earlier.
    const QString tail = p.adapterName.isEmpty() ? QString() : QStringLiteral(" On ") + p.adapterName + '.';
    // Keeps a quarter of the VRAM free, but no less than 1024 and no more than 3072 MB. A card
    // with 8192 MB reserves 2048 and warns above 6144; one with 24576 reserves 3072 and warns
    // above 21504. With 1024 MB the subtraction gives 0, which ramAdviceText would take as no
    // warning at all, so the limit is held at 256 or more.
    const qint64 threshold = std::max<qint64>(vram - std::clamp<qint64>(vram / 4, 1024, 3072), 256);
    ramAdviceText(
        p.gpuCacheAdviceLabel, p.gpuCacheSpin->value(), vram, int(std::min<qint64>(threshold, INT_MAX)),
        QStringLiteral("VRAM"),
        QStringLiteral("Leaves %1 GB for the system, other apps and our own canvas buffers.").arg(left) +
            tail,
        QStringLiteral(
            "Only %1 GB left for the system, other apps and our own canvas buffers! Setting this higher "
            "can make things slower rather than faster.\nTechnical: if the card does fill up, the "
            "driver starts shuffling textures over to system memory, which costs way more than just "
            "caching fewer of them..")
                .arg(left) +
            tail);
}

// Needs a built page, since no pointer is tested. It only enables and disables; the spill box
// keeps its tick while paging is off, so switching paging back on brings the earlier arrangement
// back.
void SettingsDialog::refreshPagingControls() {
    const PerformancePage& p = performance_;
    const bool paging = p.tilePagingCheck->isChecked();
    // The slider and its reset button stay live: they still move the box and so the budget.
    p.tileRamSpin->setEnabled(paging);
    p.tileScratchCheck->setEnabled(paging);
    // Needs both boxes ticked: with spilling ticked but paging off, the size limit stays disabled.
    p.tileScratchMaxSpin->setEnabled(paging && p.tileScratchCheck->isChecked());
}

// Runs when the user picks another card; choice is the combo index from 0 to 2. The preference is
// saved at once, and the label under the combo reports how that went.
void SettingsDialog::applyGpuPreference(int choice) {
    PerformancePage& p = performance_;
    // The label and the combo are created together, so without the label there is no choice on
    // this page to apply.
    if (!p.gpuAdaptersLabel)
        return;
    // The combo keeps the new choice either way: it shows what was asked for.
    if (setWindowsGpuPreference(choice))
        p.gpuAdaptersLabel->setText(QStringLiteral("Restart Vesk Paint for this to take effect.\n") +
                                    gpu::describeGpuAdapters(p.dedicatedAdapters, p.builtInAdapters));
    else
        p.gpuAdaptersLabel->setText(
            QStringLiteral("The system would not let Vesk Paint save that preference."));
}

void SettingsDialog::chooseScratchFolder() {
    // An empty answer leaves the current folder as it is. Otherwise setting the text fires
    // textChanged, which stores the new folder, so nothing is saved directly here.
    const QString folder = askFolder(QStringLiteral("Choose Scratch Folder"));
    if (!folder.isEmpty())
        performance_.scratchFolderEdit->setText(folder);
}

// Puts the restore values into the controls and lets the signals connected in buildPerformanceTab
// carry them into AppSettings. A control that already shows its restore value emits nothing. The
// graphics card choice is not touched.
void SettingsDialog::restorePerformanceControls() {
    const PerformancePage& p = performance_;
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    selectData(p.tileSizeCombo, restored("performance/tileSize").toInt());
    selectData(p.fpsCapCombo, restored("performance/fpsCap").toInt());
    p.vsyncCheck->setChecked(restored("performance/vsyncEnabled").toBool());
    p.undoCompressionCheck->setChecked(restored("performance/undoCompression").toBool());
    p.historyScratchCheck->setChecked(restored("performance/historyScratchEnabled").toBool());
    // Set directly because toggled does not fire when the box already had the restored state.
    p.historyScratchMaxSpin->setEnabled(p.historyScratchCheck->isChecked());
    // An empty field stands for the system's temp folder, as the placeholder shows.
    p.scratchFolderEdit->clear();
    p.historyScratchMaxSpin->setValue(restored("performance/historyScratchMaxGB").toInt());
    p.tilePagingCheck->setChecked(restored("performance/tilePagingEnabled").toBool());
    // Works even if the line above has just disabled the box: disabling blocks the user's input,
    // not setValue. The box still limits the value to its own range.
    p.tileRamSpin->setValue(restored("performance/tileRamBudgetMB").toInt());
    p.tileScratchCheck->setChecked(restored("performance/tileScratchEnabled").toBool());
    p.tileScratchMaxSpin->setValue(restored("performance/tileScratchMaxGB").toInt());
    p.gpuCacheSpin->setValue(restored("performance/gpuTileCacheMB").toInt());
    p.dabBatchingCheck->setChecked(restored("performance/brushDabBatching").toBool());
    p.undoBudgetSpin->setValue(restored("general/undoMemoryBudgetMB").toInt());
    p.pagePreloadCheck->setChecked(restored("gallery/pagePreload").toBool());
    p.preloadBudgetSpin->setValue(restored("gallery/pagePreloadBudgetMB").toInt());
    // Stored by its handler.
    p.arrowPageKeysCheck->setChecked(restored("gallery/arrowPageKeys").toBool());
    // Controls that did not change ran no handler, so both refreshes are repeated here, once every
    // box holds its final value.
    refreshPagingControls();
    refreshMemoryAdvice();
}

} // namespace vesk
