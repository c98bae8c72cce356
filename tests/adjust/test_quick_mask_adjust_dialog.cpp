// The quick-mask adjustments dialog on a real document with quick mask on, over a canvas
// whose pane renderers record the quick-mask lookup they are given: which types it offers,
// the live preview through the lookup, OK's one step and Cancel and destruction leaving the
// lookup off and the mask as it was.
#include "canvas/canvas_document.h"
#include "canvas/canvas_widget.h"
#include "document/document.h"
#include "document/history/history.h"
#include "document/layers/layer.h"
#include "document/selection/selection.h"
#include "support/test_settings.h"
#include "ui/adjust/quick_mask_adjust_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

#include <array>
#include <memory>

using namespace vesk;

namespace {

// Keeps the lookup every dialog writes, as the GPU renderer would upload it.
class LookupRecorder : public PaneRenderer {
public:
    // Static, because the canvas makes its renderers through the factory and the tests hold no
    // pointer to them. All recorders share this table, so it shows the last write from whichever
    // pane made it, and it outlives each test.
    static inline std::array<uint8_t, 256> table{};
    static inline bool on = false;

    void initialise() override {}
    void releaseGlResources() override {}
    bool isInitialised() const override { return false; }
    void setFrameSettings(const FrameSettings&) override {}
    void setPaneViewport(int, int, bool, const QRect&) override {}
    void render(const CanvasDocument&, const QMatrix4x4&, int, int, const Rect&, CanvasShape, const Colour&,
                unsigned) override {}
    void setQuickMaskAdjustment(const uint8_t* t, bool o) override {
        // Copies the values out, so the record doesn't depend on the caller's buffer after the
        // call. t must point to at least 256 bytes.
        std::copy_n(t, 256, table.begin());
        on = o;
    }
    // The table keeps its old values here, so its contents alone don't show that the lookup is in
    // use; check the flag as well.
    void switchOffQuickMaskAdjustment() override { on = false; }
    bool quickMaskAdjustmentOn() const override { return on; }
};

// The width keeps the ramp inside a byte: the last column holds 39 * 6 = 234. From 44 columns on,
// x * 6 would reach 258 and wrap.
constexpr int kW = 40;
constexpr int kH = 24;

// Coverage rising left to right (x * 6), the quick mask on.
struct Fixture {
    // Declared before the canvas, so the canvas is destroyed first.
    std::shared_ptr<Document> doc;
    std::unique_ptr<CanvasWidget> canvas;
    // The mask as it was before the dialog opened, kept as the reference for later comparisons.
    std::vector<uint8_t> coverage;

    Fixture() {
        doc = std::make_shared<Document>(kW, kH, 16, 0, CanvasShape::Rectangle);
        doc->enterQuickMask();
        coverage.resize(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                coverage[size_t(y) * kW + size_t(x)] = uint8_t(x * 6);
        doc->setQuickMaskCoverage(coverage);
        // Cleared after the setup edits, so that a set flag in a test can only come from what the
        // test did.
        doc->modified = false;
        canvas = std::make_unique<CanvasWidget>();
        canvas->setDocument(canvasDocumentFor(doc));
        // The flag may be left over from an earlier test. Resetting it last means that a true
        // value afterwards comes from the dialog.
        LookupRecorder::on = false;
    }
    // The dialog gets raw pointers to the canvas and document and has no parent, so the caller is
    // its sole owner. Declare it after the fixture, so that it is destroyed first.
    std::unique_ptr<QuickMaskAdjustDialog> open(AdjustmentType type) {
        return std::make_unique<QuickMaskAdjustDialog>(type, canvas.get(), doc.get(), nullptr);
    }
};

// Searches by object name inside the page of the given type, so a slider of the same name on
// another page is not picked up. Returns null if the page or the slider is missing; check before
// use.
QSlider* slider(QuickMaskAdjustDialog& d, AdjustmentType type, const QString& name) {
    QWidget* page = d.pages()->findChild<QWidget*>(QStringLiteral("page%1").arg(int(type)));
    return page ? page->findChild<QSlider*>(name) : nullptr;
}

} // namespace

class TestQuickMaskAdjustDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScopedSettingsStore> store_;

private slots:
    void initTestCase() {
        store_ = std::make_unique<test::ScopedSettingsStore>();
        // Must be in place before the first fixture builds its canvas, or the recorder would see
        // nothing.
        CanvasWidget::setRendererFactory([] { return std::make_unique<LookupRecorder>(); });
    }
    void cleanupTestCase() { CanvasWidget::setRendererFactory({}); }

    void offersOnlyTheQuickMaskTypes() {
        Fixture f;
        auto d = f.open(AdjustmentType::Curves);
        QCOMPARE(d->windowTitle(), QStringLiteral("Quickmask Adjustments"));
        d->show();
        // A child of an unshown window reports itself as not visible, so without this wait the two
        // checks below would pass whatever the dialog hides.
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QVERIFY(!d->blendRow()->isVisible());
        QVERIFY(!d->addAsLayerButton()->isVisible());
        QVERIFY(d->styleSheet().startsWith(QStringLiteral("QDialog { background: rgb(74, 34, 34); }")));
        QCOMPARE(d->typeCombo()->currentText(), QStringLiteral("Curves"));
        // Types that are not offered may stay in the list as disabled items, so the test reads the
        // item flags instead of counting rows.
        auto* model = qobject_cast<QStandardItemModel*>(d->typeCombo()->model());
        QVERIFY(model);
        QStringList offered;
        for (int i = 0; i < model->rowCount(); ++i) {
            const Qt::ItemFlags flags = model->item(i)->flags();
            QCOMPARE(bool(flags & Qt::ItemIsEnabled), bool(flags & Qt::ItemIsSelectable));
            if (flags & Qt::ItemIsEnabled)
                offered << model->item(i)->text();
        }
        // The exact count together with the six name checks below rules out any extra type.
        QCOMPARE(offered.size(), 6);
        for (AdjustmentType t :
             {AdjustmentType::Levels, AdjustmentType::Curves, AdjustmentType::BrightnessContrast,
              AdjustmentType::Threshold, AdjustmentType::Posterise, AdjustmentType::Invert})
            QVERIFY2(offered.contains(QString::fromLatin1(adjustmentTypeName(t))), adjustmentTypeName(t));
        // The histograms read the mask, not the (empty) layers.
        QCOMPARE(d->sourceWidth(), kW);
        QCOMPARE(d->sourceHeight(), kH);
    }

    // A levels change through its slider shows at once through the lookup; OK writes exactly
    // what was shown into the mask as one "Levels" step.
    void levelsPreviewsLiveAndOkIsOneStep() {
        Fixture f;
        auto d = f.open(AdjustmentType::Levels);
        QVERIFY(LookupRecorder::on);
        // Untouched levels map each value to itself, yet the lookup is already on.
        QCOMPARE(int(LookupRecorder::table[100]), 100);
        QSlider* white = slider(*d, AdjustmentType::Levels, QStringLiteral("Input white"));
        QVERIFY(white);
        // With white at 128, 64 lands near 64 * 255 / 128 = 127, and 200 lies beyond white and
        // clamps to 255.
        white->setValue(128);
        QVERIFY(LookupRecorder::on);
        QCOMPARE(int(LookupRecorder::table[64]),
                 int(QuickMaskAdjustment::lookupTable(d->carrierLayer()->adjustment)[64]));
        QVERIFY(LookupRecorder::table[64] > 120);
        QCOMPARE(int(LookupRecorder::table[200]), 255);
        // A copy, since the shared table could be written again while the dialog closes.
        const auto expected = LookupRecorder::table;
        d->accept();
        QVERIFY(!LookupRecorder::on);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Levels")});
        QVERIFY(f.doc->modified);
        const std::vector<uint8_t> after = f.doc->snapshotQuickMaskCoverage();
        for (size_t i = 0; i < after.size(); ++i)
            QCOMPARE(int(after[i]), int(expected[f.coverage[i]]));
    }

    void previewCheckSwitchesTheLookup() {
        Fixture f;
        auto d = f.open(AdjustmentType::Invert);
        QVERIFY(LookupRecorder::on);
        QCOMPARE(int(LookupRecorder::table[10]), 245);
        d->previewCheck()->setChecked(false);
        QVERIFY(!LookupRecorder::on);
        // Switching off leaves the old table behind, so it is wiped here; the 245 below then
        // proves a fresh write.
        LookupRecorder::table.fill(0);
        d->previewCheck()->setChecked(true);
        QVERIFY(LookupRecorder::on);
        QCOMPARE(int(LookupRecorder::table[10]), 245);
    }

    // Every way out but an OK that changes something leaves the mask and history alone.
    void leavingWithoutAChange_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("how");
        QTest::newRow("invert, cancel") << int(AdjustmentType::Invert) << "cancel";
        QTest::newRow("invert, destroyed open") << int(AdjustmentType::Invert) << "destroy";
        QTest::newRow("levels untouched, OK") << int(AdjustmentType::Levels) << "ok";
    }
    void leavingWithoutAChange() {
        QFETCH(int, type);
        QFETCH(QString, how);
        Fixture f;
        auto d = f.open(AdjustmentType(type));
        QVERIFY(LookupRecorder::on);
        // The "destroy" row matches neither branch, so its dialog goes straight to the reset while
        // still open.
        if (how == QLatin1String("cancel"))
            d->reject();
        else if (how == QLatin1String("ok"))
            d->accept();
        d.reset();
        QVERIFY(!LookupRecorder::on);
        QCOMPARE(f.doc->history->undoCount(), 0);
        QCOMPARE(f.doc->snapshotQuickMaskCoverage(), f.coverage);
        QVERIFY(!f.doc->modified);
    }

    // Invert over a selection: only its bounds change, a half-selected pixel gets half.
    void invertIsWeightedBySelection() {
        Fixture f;
        f.doc->selection->fillRect(2, 2, 4, 3, 255);
        // Runs second so that column 5, already filled with 255 by the first call, ends at 128.
        f.doc->selection->fillRect(5, 2, 1, 3, 128);
        auto d = f.open(AdjustmentType::Invert);
        d->accept();
        QCOMPARE(f.doc->history->undoLabels(), QStringList{QStringLiteral("Invert")});
        const std::vector<uint8_t> after = f.doc->snapshotQuickMaskCoverage();
        auto at = [&](int x, int y) { return int(after[size_t(y) * kW + size_t(x)]); };
        QCOMPARE(at(3, 3), 255 - 18);
        // Column 5 holds 30, which inverts to 225. Weighted 127 to 128 and rounded, that is 32737
        // / 255 = 128.
        QCOMPARE(at(5, 3), (127 * 30 + 225 * 128 + 127) / 255);
        // Column 7 lies right of the selection and row 6 below it, so both keep x * 6.
        QCOMPARE(at(7, 3), 42);
        QCOMPARE(at(3, 6), 18);
    }
};

QTEST_MAIN(TestQuickMaskAdjustDialog)
#include "test_quick_mask_adjust_dialog.moc"
