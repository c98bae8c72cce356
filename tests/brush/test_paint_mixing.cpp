/*
 * Checks mixing::mix numerically in straight, linear and subtractive space, then the points and
 * weights of mixing::vogelKernel. One table-driven test feeds grey pairs through the mixer, while
 * others compare whole colours at the ends of the range and with the hue blend off and on. The
 * tests share no state, so each can run alone.
 */
#include <QTest>

#include "brush/paint_mixing.h"

#include <cmath>

using namespace vesk;

Q_DECLARE_METATYPE(vesk::MixSpace)

namespace {
// The tolerance is absolute, which suits values of about 0 to 1. A NaN on either side fails,
// because the comparison is then false.
bool near(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps;
}
} // namespace

class TestPaintMixing : public QObject {
    Q_OBJECT

private slots:
    void mixTable_data();
    void mixTable();
    void endsAreExact();
    void hueBlendChangesOnlyColouredMixes();
    void vogelKernel();
};

void TestPaintMixing::mixTable_data() {
    QTest::addColumn<MixSpace>("space");
    QTest::addColumn<float>("a");
    QTest::addColumn<float>("b");
    QTest::addColumn<float>("t");
    QTest::addColumn<float>("expected");
    QTest::newRow("straight half") << MixSpace::Straight << 0.2f << 0.8f << 0.5f << 0.5f;
    QTest::newRow("straight quarter") << MixSpace::Straight << 0.0f << 1.0f << 0.25f << 0.25f;
    QTest::newRow("linear half") << MixSpace::Linear << 0.0f << 1.0f << 0.5f << std::sqrt(0.5f);
    // Linear mixes the squares and takes the root: 0.04 + 0.6 * 0.25 = 0.19, root about 0.436,
    // where a straight mix would give 0.35.
    QTest::newRow("linear quarter") << MixSpace::Linear << 0.2f << 0.8f << 0.25f
                                    << std::sqrt(0.04f + (0.64f - 0.04f) * 0.25f);
    QTest::newRow("subtractive half") << MixSpace::Subtractive << 0.25f << 1.0f << 0.5f << 0.5f;
    // Subtractive mixes geometrically, so the row above gives sqrt(0.25 * 1) = 0.5. A plain zero
    // would pull every mix to 0; the expected 0.1 = sqrt(0.01 * 1) needs a channel of 0 to count
    // as 0.01.
    QTest::newRow("subtractive floor") << MixSpace::Subtractive << 0.0f << 1.0f << 0.5f << 0.1f;
}

void TestPaintMixing::mixTable() {
    QFETCH(MixSpace, space);
    QFETCH(float, a);
    QFETCH(float, b);
    QFETCH(float, t);
    QFETCH(float, expected);
    const Colour out = mixing::mix(Colour{a, a, a, 0.0f}, Colour{b, b, b, 1.0f}, t, space, 0.0f);
    QVERIFY2(near(out.r, expected), qPrintable(QString::number(out.r)));
    QVERIFY(near(out.g, expected) && near(out.b, expected));
    QVERIFY(near(out.a, t)); // alpha mixes straight in every space
}

void TestPaintMixing::endsAreExact() {
    const Colour a{0.1f, 0.2f, 0.3f, 0.4f}, b{0.9f, 0.8f, 0.7f, 0.6f};
    for (MixSpace s : {MixSpace::Straight, MixSpace::Linear, MixSpace::Subtractive}) {
        // The hue blend is at full strength here, yet the ends must equal the inputs, with no
        // rounding from a colour conversion. A t below 0 acts as 0.
        QCOMPARE(mixing::mix(a, b, 0.0f, s, 1.0f), a);
        QCOMPARE(mixing::mix(a, b, -1.0f, s, 1.0f), a);
        QCOMPARE(mixing::mix(a, b, 1.0f, s, 1.0f), b);
    }
}

void TestPaintMixing::hueBlendChangesOnlyColouredMixes() {
    const Colour blue{0.1f, 0.2f, 0.9f, 1.0f}, yellow{0.95f, 0.9f, 0.1f, 1.0f};
    const Colour plain = mixing::mix(blue, yellow, 0.5f, MixSpace::Straight, 0.0f);
    const Colour arc = mixing::mix(blue, yellow, 0.5f, MixSpace::Straight, 1.0f);
    QVERIFY(!(plain == arc));
    // Greys have no hue to walk: the arc leaves them alone.
    const Colour g1{0.2f, 0.2f, 0.2f, 1.0f}, g2{0.7f, 0.7f, 0.7f, 1.0f};
    QCOMPARE(mixing::mix(g1, g2, 0.5f, MixSpace::Linear, 1.0f),
             mixing::mix(g1, g2, 0.5f, MixSpace::Linear, 0.0f));
}

void TestPaintMixing::vogelKernel() {
    const mixing::VogelKernel& k = mixing::vogelKernel();
    QCOMPARE(&k, &mixing::vogelKernel());
    QCOMPARE(int(k.size()), 13);
    for (int i = 0; i < 13; ++i) {
        // Point 0 has r * r = 0.5 / 13, about 0.038, and weight 0.981; point 12 has r * r = 0.962
        // and weight 0.519.
        const float r = std::sqrt((float(i) + 0.5f) / 13.0f);
        QVERIFY(near(std::sqrt(k[size_t(i)].x * k[size_t(i)].x + k[size_t(i)].y * k[size_t(i)].y), r));
        QVERIFY(near(k[size_t(i)].weight, 1.0f - r * r / 2.0f));
        // The angle grows past a full turn, so both sides go through atan2 to wrap alike. The
        // wider tolerance allows for float error in the larger products.
        QVERIFY(near(std::atan2(k[size_t(i)].y, k[size_t(i)].x),
                     std::atan2(std::sin(float(i) * 2.3999631f), std::cos(float(i) * 2.3999631f)), 1e-4f));
    }
}

QTEST_MAIN(TestPaintMixing)
#include "test_paint_mixing.moc"
