// The Performance page of the Preferences dialog over a temporary settings store: the advice
// each memory budget gets on machines of several sizes, the paging rule, the graphics-card
// choice with a stubbed adapter list, the rows' initial values and what they store, and what
// Restore All puts into the controls.
#include "settings/app_settings.h"
#include "settings/startup_facts.h"
#include "platform/gpu_adapters.h"
#include "platform/gpu_preference.h"
#include "support/test_settings.h"
#include "ui/mainwindow/shortcut_registry.h"
#include "ui/settings/preference_keys.h"
#include "ui/settings/settings_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace vesk;

namespace {

// The advice labels are compared with these whole style strings, so a new colour or size on the
// page has to be repeated here.
const QString kNormal = QStringLiteral("color: #888; font-size: 10px;");
const QString kWarning = QStringLiteral("color: #d08a3a; font-size: 10px;");

// Each advice text stands alone when the machine's memory is unknown. Otherwise it follows a share
// such as "25.0% of this machine's 16.0 GB RAM. ".
const QString kLayerNormal = QStringLiteral(
    "Cold tiles get compressed in memory once you pass this, and moved to the scratch file below if that "
    "still isn't enough.");
// Replaces the normal text once the budget passes half the RAM: on 16384 MB that is from 8193 on,
// while 8192 still gets kLayerNormal.
const QString kLayerWarning = QStringLiteral(
    "Above half RAM allotted there may not be enough left for everything else you're running!\nTechnical: a "
    "high cap means we hold on to tiles instead of compressing them, so the system ends up writing memory to "
    "disk instead - which is far slower than letting VP compress things");
const QString kUndoNormal =
    QStringLiteral("Per open document - the oldest steps drop off once you pass this.");
const QString kUndoWarning = QStringLiteral(
    "Above roughly half your RAM!: and bear in mind this is per open document, so best to not have too many "
    "open if you prefer things this way.");

// The caller passes the remaining GB already rounded to one decimal, so each row states the
// rounding it expects: 8192 - 4096 MB is "4.0", and 1100 - 256 = 844 MB is "0.8".
QString gpuNormal(const QString& left) {
    return QStringLiteral("Leaves %1 GB for the system, other apps and our own canvas buffers.").arg(left);
}

// The adjacent literals join into one string, so where they are split has no effect on the label;
// the only line break in the text is the \n.
QString gpuWarning(const QString& left) {
    return QStringLiteral("Only %1 GB left for the system, other apps and our own canvas buffers! Setting "
                          "this higher can "
                          "make things slower rather than faster.\nTechnical: if the card does fill up, the "
                          "driver starts "
                          "shuffling textures over to system memory, which costs way more than just caching "
                          "fewer of them..")
        .arg(left);
}

// Stub entry for gpu::adapterList(). The vendor is the same throughout, so callers give each card
// in a list its own device number.
GpuAdapterInfo adapter(const QString& name, int64_t mb, uint32_t device) {
    GpuAdapterInfo a;
    a.description = name;
    a.vendorId = 0x10de;
    a.deviceId = device;
    a.dedicatedMB = mb;
    return a;
}

// Reads the stored value through a QSettings of its own instead of asking currentGpuPreference(),
// so the tests see the exact string that was written. A missing value comes back as an empty
// string.
QString storedGpuPreference() {
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quorrin Studios"),
                QStringLiteral("Vesk Paint"));
    return s.value(QStringLiteral("platform/userGpuPreference")).toString();
}

// Snapshot of every key and value in the store. Two snapshots compare equal only if no key was
// added, removed or changed, which is how initialRowValues() notices a write.
std::map<QString, QVariant> storeContents() {
    std::map<QString, QVariant> all;
    QSettings& s = AppSettings::instance().settings;
    for (const QString& k : s.allKeys())
        all[k] = s.value(k);
    return all;
}

} // namespace

// The startup facts, the adapter list and the renderer string are globals that the page reads. A
// test sets them first, then builds the dialog, works its controls and compares labels and stored
// values; cleanup() puts the globals back so that no test sees another's machine.
class TestSettingsPerformancePage : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these three by name: initTestCase() runs once before the tests, init() and
    // cleanup() run around every test, and around every row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void memoryAdvice_data();
    void memoryAdvice();
    void pagingRule_data();
    void pagingRule();
    void rendererLine();
    void graphicsCardRow_data();
    void graphicsCardRow();
    void graphicsCardChoiceIsLeftByCancelAndRestoreAll();
    void initialRowValues();
    void rowsStore();
    void scratchFieldStoresEachKeystroke();
    void scratchFolderChooser();
    void restoreAllShowsDefaults();
    void cancelReturnsOpeningValues();

private:
    // The dialog has no parent, so the returned pointer is its only owner. It works on a raw
    // pointer to registry_, which stays valid because a test's local dialog is gone before
    // cleanup() resets the registry.
    std::unique_ptr<SettingsDialog> makeDialog() {
        auto d = std::make_unique<SettingsDialog>(nullptr, registry_.get());
        // Answers every question with Yes at once, so a confirmation never waits for a user.
        d->setMessagePrompt([](QMessageBox::Icon, const QString&, const QString&,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
        return d;
    }
    // Goes through the real button, and so through the confirmation that the prompt from
    // makeDialog() answers.
    void restoreAll(SettingsDialog& d) {
        d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
    }

    // Created once and held as long as the test object, so all tests share one temporary store;
    // init() empties it between them.
    std::unique_ptr<test::ScopedSettingsStore> store_;
    QTemporaryDir keysDir_;
    std::unique_ptr<ShortcutRegistry> registry_;
    // These three keep what the globals held before the first test, for cleanup() to write back.
    StartupFacts facts_;
    QList<GpuAdapterInfo> adapters_;
    QString renderer_;
};

// The members are plain values, so these assignments copy; later writes through the returned
// references leave the saved values alone.
void TestSettingsPerformancePage::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    facts_ = startupFacts();
    adapters_ = gpu::adapterList();
    renderer_ = glRendererInfo();
}

// An empty store makes every setting start from its default, so a test has to seed only the values
// it cares about.
void TestSettingsPerformancePage::init() {
    AppSettings::instance().settings.clear();
    registry_ = std::make_unique<ShortcutRegistry>(
        std::make_unique<QSettings>(keysDir_.filePath(QStringLiteral("keys.ini")), QSettings::IniFormat),
        nullptr);
}

// A failed QCOMPARE returns from the test at once, but cleanup() still runs. Restoring the globals
// here rather than at the end of each test therefore covers failures too.
void TestSettingsPerformancePage::cleanup() {
    startupFacts() = facts_;
    gpu::adapterList() = adapters_;
    glRendererInfo() = renderer_;
    registry_.reset();
}

// The values of a row must follow the order and types of these columns. Qt Test checks the types
// at run time, which is why the memory sizes are cast to qint64.
void TestSettingsPerformancePage::memoryAdvice_data() {
    QTest::addColumn<qint64>("ramMB");
    QTest::addColumn<qint64>("vramMB");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");

    const QString ram16 = QStringLiteral("of this machine's 16.0 GB RAM. ");
    QTest::newRow("layer quarter") << qint64(16384) << qint64(0) << ""
                                   << "layer" << 4096 << "25.0% " + ram16 + kLayerNormal << false;
    QTest::newRow("layer at half") << qint64(16384) << qint64(0) << ""
                                   << "layer" << 8192 << "50.0% " + ram16 + kLayerNormal << false;
    // 8193 / 16384 is 50.006%, which still prints as 50.0%. The warning must come from comparing
    // megabytes, not from the rounded share.
    QTest::newRow("layer above half") << qint64(16384) << qint64(0) << ""
                                      << "layer" << 8193 << "50.0% " + ram16 + kLayerWarning << true;
    // A RAM size of 0 means unknown: there is no share to show and no half to pass, so the plain
    // text stays.
    QTest::newRow("layer, memory unknown") << qint64(0) << qint64(0) << ""
                                           << "layer" << 4096 << kLayerNormal << false;
    QTest::newRow("undo at half") << qint64(16384) << qint64(0) << ""
                                  << "undo" << 8192 << "50.0% " + ram16 + kUndoNormal << false;
    // The undo budget has the same limit at half the RAM as the layer budget, but its own texts.
    QTest::newRow("undo above half") << qint64(16384) << qint64(0) << ""
                                     << "undo" << 8193 << "50.0% " + ram16 + kUndoWarning << true;
    QTest::newRow("undo, memory unknown") << qint64(0) << qint64(0) << ""
                                          << "undo" << 512 << kUndoNormal << false;

    const QString vram8 = QStringLiteral("of this machine's 8.0 GB VRAM. ");
    // 4096 of 8192 MB is 50.0% and leaves 4.0 GB. The card's name is added at the end when one is
    // known.
    QTest::newRow("gpu half, named") << qint64(16384) << qint64(8192) << "Big card"
                                     << "gpu" << 4096 << "50.0% " + vram8 + gpuNormal("4.0") + " On Big card."
                                     << false;
    // The highest value without a warning on an 8 GB card: 6144 MB leaves 2048 MB free.
    QTest::newRow("gpu 8192 at threshold") << qint64(0) << qint64(8192) << ""
                                           << "gpu" << 6144 << "75.0% " + vram8 + gpuNormal("2.0") << false;
    // One megabyte more leaves 2047 MB, which still prints as 2.0, and the share still prints as
    // 75.0%. Just the wording and the style change.
    QTest::newRow("gpu 8192 above threshold")
        << qint64(0) << qint64(8192) << ""
        << "gpu" << 6145 << "75.0% " + vram8 + gpuWarning("2.0") << true;
    // The limit is not a fixed share: a 2 GB card reaches it at 50.0%, with 1024 MB left, where
    // the 8 GB card above goes up to 75.0%.
    QTest::newRow("gpu 2048 at threshold")
        << qint64(0) << qint64(2048) << ""
        << "gpu" << 1024 << "50.0% of this machine's 2.0 GB VRAM. " + gpuNormal("1.0") << false;
    QTest::newRow("gpu 2048 above threshold")
        << qint64(0) << qint64(2048) << ""
        << "gpu" << 1025 << "50.0% of this machine's 2.0 GB VRAM. " + gpuWarning("1.0") << true;
    // 1100 - 1024 is below the floor of 256.
    QTest::newRow("gpu 1100 at the 256 floor")
        << qint64(0) << qint64(1100) << ""
        << "gpu" << 256 << "23.3% of this machine's 1.1 GB VRAM. " + gpuNormal("0.8") << false;
    // 257 / 1100 is 23.36%, shown as 23.4%, and 843 MB are left, shown as 0.8 GB. The floor
    // itself, 256, is still free of the warning.
    QTest::newRow("gpu 1100 above the floor")
        << qint64(0) << qint64(1100) << ""
        << "gpu" << 257 << "23.4% of this machine's 1.1 GB VRAM. " + gpuWarning("0.8") << true;
    // Without a known size the whole text is replaced: no share, no remaining gigabytes and no
    // card name, although a name is set.
    QTest::newRow("gpu memory unknown")
        << qint64(16384) << qint64(0) << "Big card"
        << "gpu" << 2048
        << "Could not detect this adapter's VRAM - set this below your card's total, whatever it is."
        << false;
}

// Runs one row: set the machine, open the page, change the budget and read its label. The facts
// must be in place before makeDialog(), since the page is built from them.
void TestSettingsPerformancePage::memoryAdvice() {
    QFETCH(qint64, ramMB);
    QFETCH(qint64, vramMB);
    QFETCH(QString, name);
    QFETCH(QString, row);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    startupFacts().ramMB = ramMB;
    startupFacts().vramMB = vramMB;
    startupFacts().largestAdapterName = name;
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    // Any row name other than "layer" or "undo" selects the graphics-card budget, here and for the
    // label below.
    QSpinBox* spin = row == "layer" ? p.tileRamSpin : row == "undo" ? p.undoBudgetSpin : p.gpuCacheSpin;
    QLabel* label = row == "layer"  ? p.tileRamAdviceLabel
                    : row == "undo" ? p.undoAdviceLabel
                                    : p.gpuCacheAdviceLabel;
    // Start elsewhere so the value below is a change the page reacts to.
    spin->setValue(spin->minimum() + 1);
    spin->setValue(value);
    // A spin box clamps a value outside its range. This check stops a row from quietly testing
    // another number than the one it names.
    QCOMPARE(spin->value(), value);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->styleSheet(), warning ? kWarning : kNormal);
}

// The row with paging off keeps spill on, so the disabled size box can be put down to paging
// alone.
void TestSettingsPerformancePage::pagingRule_data() {
    QTest::addColumn<bool>("paging");
    QTest::addColumn<bool>("spill");
    QTest::newRow("paging off") << false << true;
    QTest::newRow("paging on, spill off") << true << false;
    QTest::newRow("paging and spill on") << true << true;
}

// Ticks the boxes in the order a user would and checks which controls are enabled after it.
void TestSettingsPerformancePage::pagingRule() {
    QFETCH(bool, paging);
    QFETCH(bool, spill);
    startupFacts().ramMB = 16384;
    // Opened the other way round, so the rule must follow the clicks, not the opening values.
    AppSettings::instance().setTilePagingEnabled(!paging);
    AppSettings::instance().setTileScratchEnabled(!spill);
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    // For the row "paging off" the dialog opens with paging on and spill off: this line changes
    // nothing, the next ticks spill, and the third unticks paging while spill stays ticked.
    p.tilePagingCheck->setChecked(true);
    p.tileScratchCheck->setChecked(spill);
    p.tilePagingCheck->setChecked(paging);
    QCOMPARE(AppSettings::instance().tilePagingEnabled(), paging);
    QCOMPARE(p.tileRamSpin->isEnabled(), paging);
    QCOMPARE(p.tileScratchCheck->isEnabled(), paging);
    // The size limit needs both boxes: with paging off it is disabled even though spill is still
    // ticked.
    QCOMPARE(p.tileScratchMaxSpin->isEnabled(), paging && spill);
    // The slider still moves the budget while its box is greyed out.
    QVERIFY(p.tileRamSlider->isEnabled());
    p.tileRamSlider->setValue(2048);
    QCOMPARE(AppSettings::instance().tileRamBudgetMB(), 2048);
    QCOMPARE(p.tileRamSpin->value(), 2048);
}

// An empty renderer string gives the placeholder, and the adapter line appears when the size of
// the graphics memory is known.
void TestSettingsPerformancePage::rendererLine() {
    startupFacts().vramMB = 6144;
    startupFacts().largestAdapterName = QStringLiteral("Big card");
    glRendererInfo().clear();
    {
        auto d = makeDialog();
        QCOMPARE(d->performancePage().rendererLabel->text(),
                 QStringLiteral(
                     "Renderer: (not yet initialised!  open something up..)\nAdapter: Big card - 6.0 GB "
                     "dedicated VRAM"));
    }
    // The name "Big card" is still set here, so the missing adapter line is due to the size of 0
    // alone.
    startupFacts().vramMB = 0;
    glRendererInfo() = QStringLiteral("Mesa | llvmpipe | 4.5");
    auto d = makeDialog();
    QCOMPARE(d->performancePage().rendererLabel->text(), QStringLiteral("Renderer: Mesa | llvmpipe | 4.5"));
}

// An empty item list stands for no row at all: the choice is offered when the machine has at least
// one card of each kind.
void TestSettingsPerformancePage::graphicsCardRow_data() {
    QTest::addColumn<QList<GpuAdapterInfo>>("adapters");
    QTest::addColumn<QStringList>("items");
    const GpuAdapterInfo big = adapter(QStringLiteral("Big card"), 8192, 1);
    const GpuAdapterInfo second = adapter(QStringLiteral("Second card"), 4096, 2);
    // 128 MB and 0 MB of dedicated memory both count as built in here, 4096 MB and more as
    // dedicated.
    const GpuAdapterInfo onChip = adapter(QStringLiteral("On-chip graphics"), 128, 3);
    const GpuAdapterInfo onChip2 = adapter(QStringLiteral("Other chip"), 0, 4);
    QTest::newRow("dedicated only") << QList<GpuAdapterInfo>{big, second} << QStringList();
    QTest::newRow("built in only") << QList<GpuAdapterInfo>{onChip} << QStringList();
    QTest::newRow("one of each") << QList<GpuAdapterInfo>{big, onChip}
                                 << QStringList{"Automatic - let the system choose",
                                                "On-chip graphics - built in", "Big card - dedicated"};
    // A kind with a single card is shown by that card's name; with two of a kind the entry becomes
    // generic. Built-in comes before dedicated, whatever the order in the adapter list.
    QTest::newRow("two dedicated, one built in")
        << QList<GpuAdapterInfo>{big, second, onChip}
        << QStringList{"Automatic - let the system choose", "On-chip graphics - built in",
                       "Dedicated graphics"};
    QTest::newRow("one dedicated, two built in")
        << QList<GpuAdapterInfo>{big, onChip, onChip2}
        << QStringList{"Automatic - let the system choose", "Built-in graphics", "Big card - dedicated"};
}

void TestSettingsPerformancePage::graphicsCardRow() {
    QFETCH(QList<GpuAdapterInfo>, adapters);
    QFETCH(QStringList, items);
    gpu::adapterList() = adapters;
    // The combo's index equals the stored number: 0 automatic, 1 built-in, 2 dedicated. Storing 1
    // beforehand lets the test see that the combo opens on the stored choice.
    setWindowsGpuPreference(1);
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    // Without the row both pointers are null, so the test has to stop here before it uses them.
    if (items.isEmpty()) {
        QVERIFY(!p.gpuPreferenceCombo);
        QVERIFY(!p.gpuAdaptersLabel);
        return;
    }
    QVERIFY(p.gpuPreferenceCombo);
    QStringList shown;
    for (int i = 0; i < p.gpuPreferenceCombo->count(); ++i)
        shown << p.gpuPreferenceCombo->itemText(i);
    QCOMPARE(shown, items);
    // The expected description comes from the same function over the stubbed list, so this test
    // checks where the text appears and not how it is worded.
    const QString found = gpu::describeGpuAdapters(gpu::dedicatedAdapters(), gpu::integratedAdapters());
    // Opens on the stored choice without storing anything.
    QCOMPARE(p.gpuPreferenceCombo->currentIndex(), 1);
    QCOMPARE(p.gpuAdaptersLabel->text(), found);

    p.gpuPreferenceCombo->setCurrentIndex(2);
    QCOMPARE(storedGpuPreference(), QStringLiteral("GpuPreference=2;"));
    QCOMPARE(p.gpuAdaptersLabel->text(),
             QStringLiteral("Restart Vesk Paint for this to take effect.\n") + found);

    // Automatic removes the value; with nothing stored it still succeeds.
    p.gpuPreferenceCombo->setCurrentIndex(0);
    QCOMPARE(currentGpuPreference(), 0);
    p.gpuPreferenceCombo->setCurrentIndex(1);
    QCOMPARE(storedGpuPreference(), QStringLiteral("GpuPreference=1;"));
    setWindowsGpuPreference(0);
    // The label still holds the restart note from the earlier choices. Emptying it makes sure that
    // the text compared below was written by this last change.
    p.gpuAdaptersLabel->clear();
    p.gpuPreferenceCombo->setCurrentIndex(0);
    QCOMPARE(p.gpuAdaptersLabel->text(),
             QStringLiteral("Restart Vesk Paint for this to take effect.\n") + found);
    QCOMPARE(p.gpuPreferenceCombo->currentIndex(), 0);
}

void TestSettingsPerformancePage::graphicsCardChoiceIsLeftByCancelAndRestoreAll() {
    // One card of each kind is needed, otherwise gpuPreferenceCombo would be null.
    gpu::adapterList() = {adapter(QStringLiteral("Big card"), 8192, 1),
                          adapter(QStringLiteral("Chip"), 0, 2)};
    auto d = makeDialog();
    d->performancePage().gpuPreferenceCombo->setCurrentIndex(2);
    // The choice is stored as soon as it is made, outside AppSettings, and neither Restore All nor
    // Cancel takes it back.
    restoreAll(*d);
    QCOMPARE(storedGpuPreference(), QStringLiteral("GpuPreference=2;"));
    QCOMPARE(d->performancePage().gpuPreferenceCombo->currentIndex(), 2);
    d->reject();
    QCOMPARE(storedGpuPreference(), QStringLiteral("GpuPreference=2;"));
}

void TestSettingsPerformancePage::initialRowValues() {
    AppSettings& s = AppSettings::instance();
    // 384 and 50 match no entry of their combos, so the page has to show a fallback: 512 x 512 and
    // Uncapped.
    s.settings.setValue(QStringLiteral("performance/tileSize"), 384);
    s.setFpsCap(50);
    s.setTileRamBudgetMB(3000);
    // Taken after the seeding and before the dialog opens, so any difference later is a write made
    // by opening the page.
    const auto before = storeContents();
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    QCOMPARE(p.tileSizeCombo->currentText(), QStringLiteral("512 x 512 (default)"));
    QCOMPARE(p.fpsCapCombo->currentText(), QStringLiteral("Uncapped (VSync only)"));
    QCOMPARE(p.tileRamSpin->value(), 3000);
    QCOMPARE(p.tileRamSlider->value(), 3000);
    // Opening wrote nothing: the odd values stay as stored.
    QCOMPARE(storeContents(), before);
    QCOMPARE(s.fpsCap(), 50);
}

// Each control writes to the store at once, so the setting is read right after the change, without
// closing the dialog.
void TestSettingsPerformancePage::rowsStore() {
    AppSettings& s = AppSettings::instance();
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    p.tileSizeCombo->setCurrentIndex(p.tileSizeCombo->findText(QStringLiteral("128 x 128")));
    QCOMPARE(s.tileSize(), 128);
    p.fpsCapCombo->setCurrentIndex(p.fpsCapCombo->findText(QStringLiteral("144 FPS")));
    QCOMPARE(s.fpsCap(), 144);
    p.historyScratchCheck->setChecked(true);
    QVERIFY(p.historyScratchMaxSpin->isEnabled());
    // The box stops at 256, so 300 is stored as 256; the tile scratch box below turns 2000 into
    // 1024 in the same way.
    p.historyScratchMaxSpin->setValue(300);
    QCOMPARE(s.historyScratchMaxGB(), 256);
    p.historyScratchCheck->setChecked(false);
    QVERIFY(!p.historyScratchMaxSpin->isEnabled());
    p.tilePagingCheck->setChecked(true);
    p.tileScratchMaxSpin->setValue(2000);
    QCOMPARE(s.tileScratchMaxGB(), 1024);
    // 0 is a value of its own here and is stored as it is, not swapped for a default.
    p.preloadBudgetSpin->setValue(0);
    QCOMPARE(s.pagePreloadBudgetMB(), 0);
    p.arrowPageKeysCheck->setChecked(true);
    QVERIFY(s.sketchbookArrowPageKeys());
    p.dabBatchingCheck->setChecked(false);
    QVERIFY(!s.brushDabBatching());
}

void TestSettingsPerformancePage::scratchFieldStoresEachKeystroke() {
    auto d = makeDialog();
    QLineEdit* edit = d->performancePage().scratchFolderEdit;
    QStringList stored;
    // Declared after the list it guards, so it is destroyed first. That ends the connection to the
    // long-lived settings object before the list captured by the lambda is gone.
    QObject context;
    connect(&AppSettings::instance(), &AppSettings::historySettingsChanged, &context,
            [&] { stored << AppSettings::instance().historyScratchDirectory(); });
    // Four keys give exactly four entries. The slot reads the setting back, so the new value must
    // be stored before the signal is sent.
    QTest::keyClicks(edit, QStringLiteral("/tmp"));
    QCOMPARE(stored, (QStringList{"/", "/t", "/tm", "/tmp"}));
    edit->clear();
    QCOMPARE(AppSettings::instance().historyScratchDirectory(), QString());
    QCOMPARE(edit->placeholderText(), QStringLiteral("(system temp)"));
}

void TestSettingsPerformancePage::scratchFolderChooser() {
    auto d = makeDialog();
    QStringList captions;
    QString answer;
    // The answer is captured by reference, so setting it between the two clicks changes what the
    // second one returns.
    d->setFolderPrompt([&](const QString& caption) {
        captions << caption;
        return answer;
    });
    d->performancePage().scratchFolderEdit->setText(QStringLiteral("/kept"));
    QPushButton* browse = nullptr;
    for (auto* b : d->performancePage().scratchFolderEdit->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Browse..."))
            browse = b;
    QVERIFY(browse);
    // The first answer is empty, as from a cancelled chooser: the question is asked, but the
    // stored folder stays /kept.
    browse->click();
    QCOMPARE(captions, QStringList{"Choose Scratch Folder"});
    QCOMPARE(AppSettings::instance().historyScratchDirectory(), QStringLiteral("/kept"));
    answer = QStringLiteral("/fast/drive");
    browse->click();
    QCOMPARE(AppSettings::instance().historyScratchDirectory(), QStringLiteral("/fast/drive"));
}

void TestSettingsPerformancePage::restoreAllShowsDefaults() {
    startupFacts().ramMB = 16384;
    startupFacts().vramMB = 8192;
    AppSettings& s = AppSettings::instance();
    s.setTileSize(128);
    s.setFpsCap(60);
    s.setVsyncEnabled(false);
    s.setHistoryScratchEnabled(true);
    s.setHistoryScratchDirectory(QStringLiteral("/scratch"));
    s.setTilePagingEnabled(true);
    // 9000 MB is more than half of 16384, so the page opens with the warning and the advice has
    // something to change back from.
    s.setTileRamBudgetMB(9000);
    s.setGpuTileCacheMB(7000);
    s.setSketchbookArrowPageKeys(true);
    s.setPagePreloadBudgetMB(100);
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    QCOMPARE(p.tileRamAdviceLabel->styleSheet(), kWarning);
    restoreAll(*d);
    // These expectations come from the restore table itself, so the test follows a changed default
    // for these two rows.
    const auto restored = [](const char* key) { return preferenceRestoreValue(key); };
    QCOMPARE(p.tileSizeCombo->currentData(), restored("performance/tileSize"));
    QCOMPARE(p.fpsCapCombo->currentData(), restored("performance/fpsCap"));
    QVERIFY(p.vsyncCheck->isChecked());
    QVERIFY(!p.historyScratchCheck->isChecked());
    QVERIFY(!p.historyScratchMaxSpin->isEnabled());
    QCOMPARE(p.scratchFolderEdit->text(), QString());
    QVERIFY(!p.tilePagingCheck->isChecked());
    // 4096 of 16384 MB gives the 25.0% checked below; for the graphics card, 2048 of 8192 MB is
    // 25.0% as well and leaves 6.0 GB.
    QCOMPARE(p.tileRamSpin->value(), 4096);
    QCOMPARE(p.gpuCacheSpin->value(), 2048);
    QCOMPARE(p.undoBudgetSpin->value(), 2048);
    QCOMPARE(p.preloadBudgetSpin->value(), 2048);
    // The arrow keys row is stored by its control.
    QVERIFY(!p.arrowPageKeysCheck->isChecked());
    QVERIFY(!s.sketchbookArrowPageKeys());
    // Then the paging rule and the advice follow the restored values.
    QVERIFY(!p.tileRamSpin->isEnabled());
    QVERIFY(!p.tileScratchCheck->isEnabled());
    QCOMPARE(p.tileRamAdviceLabel->text(), "25.0% of this machine's 16.0 GB RAM. " + kLayerNormal);
    QCOMPARE(p.tileRamAdviceLabel->styleSheet(), kNormal);
    QCOMPARE(p.gpuCacheAdviceLabel->text(), "25.0% of this machine's 8.0 GB VRAM. " + gpuNormal("6.0"));
}

void TestSettingsPerformancePage::cancelReturnsOpeningValues() {
    startupFacts().ramMB = 16384;
    startupFacts().vramMB = 8192;
    AppSettings& s = AppSettings::instance();
    s.setTileRamBudgetMB(3072);
    s.setPagePreloadBudgetMB(700);
    std::map<QString, QVariant> opening;
    // The opening values are gathered through the key table, so a setting added to this page is
    // compared below without a change here.
    for (const PreferenceKey& k : preferenceKeyTable())
        if (k.page == PreferencePage::Performance)
            opening[k.key] = findSettingsKey(k.key)->get(s);
    auto d = makeDialog();
    const SettingsDialog::PerformancePage& p = d->performancePage();
    p.tileSizeCombo->setCurrentIndex(0);
    p.fpsCapCombo->setCurrentIndex(2);
    p.vsyncCheck->setChecked(false);
    p.historyScratchCheck->setChecked(true);
    p.scratchFolderEdit->setText(QStringLiteral("/scratch"));
    p.tilePagingCheck->setChecked(true);
    p.tileRamSpin->setValue(5000);
    p.gpuCacheSpin->setValue(4096);
    p.undoBudgetSpin->setValue(1000);
    p.preloadBudgetSpin->setValue(0);
    p.arrowPageKeysCheck->setChecked(true);
    p.dabBatchingCheck->setChecked(false);
    // Proves that the edits reached the store; without it the comparison after Cancel could pass
    // because nothing had changed.
    QVERIFY(s.tileRamBudgetMB() == 5000 && s.pagePreloadBudgetMB() == 0 && s.sketchbookArrowPageKeys());
    d->reject();
    // The failure message carries the key, since the loop alone would not show which setting was
    // left changed.
    for (const auto& [key, value] : opening)
        QVERIFY2(findSettingsKey(key.toLatin1())->get(s) == value, qPrintable(key));
}

// Supplies main() with a QApplication. The moc output is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestSettingsPerformancePage)
#include "test_settings_performance_page.moc"
