/*
 * Checks the settings and preset records as plain values: their defaults, their equality, the test
 * for a complete preview and their passage through QVariant. The equality test expands the same
 * field list that names the record's members, so each listed field is changed in turn on a fresh
 * record and compared with an untouched one. No painting takes place.
 */
#include "tools/lasso_paint_settings.h"

#include <QVariant>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace vesk;

namespace {

// Changes one field of the record away from its default, by the field's name.
template <typename T> void nudge(T& v) {
    // Bool needs its own branch: T(true + 1) is true again, so a field that defaults to true would
    // not change. The cast in the last branch brings small integers back from int.
    if constexpr (std::is_same_v<T, bool>)
        v = !v;
    else if constexpr (std::is_same_v<T, std::string>)
        v += "x";
    else
        v = T(v + 1);
}

} // namespace

class TestLassoSettings : public QObject {
    Q_OBJECT
private slots:
    void defaults() {
        const LassoPaintSettings s;
        QCOMPARE(s.fill, uint8_t(0));
        QVERIFY(s.fillShape && !s.strokeShape);
        QCOMPARE(s.strokeWidth, 8.0f);
        QCOMPARE(s.blend, uint8_t(BlendMode::SoftLight));
        QCOMPARE(s.placement, uint8_t(1));
        QCOMPARE(s.fillPatch, 96.0f);
        QCOMPARE(s.fanDensity, 0.7f);
        QCOMPARE(s.bevelAngle, 135.0f);
        QCOMPARE(s.pressure, uint8_t(2));
        QCOMPARE(s.pressureFloor, 0.25f);
        QCOMPARE(s.fadeSmooth, 1.0f);
        QVERIFY(!s.carve);

        const LassoPaintPreset p;
        QCOMPARE(p.name, std::string("Untitled"));
        QVERIFY(p.uuid.empty() && p.groupId.empty());
        QCOMPARE(p.foreground.r + p.foreground.g + p.foreground.b, 0.0f);
        QCOMPARE(p.foreground.a, 1.0f);
        QCOMPARE(p.background.r + p.background.g + p.background.b + p.background.a, 4.0f);
        QVERIFY(!p.hasPreview());
        QCOMPARE(p.previewVersion, 0);
    }

    // Every field takes part in equality, carve included.
    void eachFieldMakesRecordsUnequal() {
        const LassoPaintSettings base;
        int fields = 0;
#define VESK_CHECK_FIELD(type, name, def, key, kind)                                                         \
    {                                                                                                        \
        LassoPaintSettings changed;                                                                          \
        nudge(changed.name);                                                                                 \
        QVERIFY2(!(changed == base), key);                                                                   \
        ++fields;                                                                                            \
    }
        // Each listed field gets its own block, so one that equality leaves out fails under its
        // own key. The count below must follow when the list grows or shrinks.
        VESK_LASSO_PAINT_FIELDS(VESK_CHECK_FIELD)
#undef VESK_CHECK_FIELD
        QCOMPARE(fields, 45);
        LassoPaintSettings carving;
        carving.carve = true;
        QVERIFY(carving != base);
        QVERIFY(LassoPaintSettings() == base);
        LassoPaintSettings zero;
        // -0.0f and 0.0f differ in their bits but are equal as floats, so equality has to go by
        // value and not by bytes.
        zero.offsetX = -0.0f;
        QVERIFY(zero == base);
    }

    // The reverse case: the copy holds the same NaN, yet the records are unequal, as with plain
    // float comparison.
    void nanEqualsNothing() {
        LassoPaintSettings s;
        s.fanWobble = std::numeric_limits<float>::quiet_NaN();
        const LassoPaintSettings copy = s;
        QVERIFY(!(copy == s));
    }

    void previewMustBeWhole() {
        LassoPaintPreset p;
        p.previewWidth = 3;
        p.previewHeight = 2;
        // 3 x 2 pixels of 4 bytes are 24; with one byte fewer the preview no longer counts.
        p.previewPixels.assign(24, 0);
        QVERIFY(p.hasPreview());
        p.previewPixels.pop_back();
        QVERIFY(!p.hasPreview());
    }

    void travelsAsMetaType() {
        registerLassoPaintMetaTypes();
        LassoPaintSettings s;
        s.fanRays = true;
        const QVariant a = QVariant::fromValue(s);
        const QVariant b = QVariant::fromValue(s);
        // Comparing the variants goes through the record's own equality.
        QCOMPARE(a, b);
        QCOMPARE(a.value<LassoPaintSettings>().fanRays, true);
        QVERIFY(QVariant::fromValue(LassoPaintPreset()).isValid());
    }
};

// These tests need no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestLassoSettings)
#include "test_lasso_settings.moc"
