#pragma once

#include <QImage>
#include <QString>

namespace vesk::test {

// The one image comparison for pixel tests. Passes when at most maxDiffPixels pixels
// differ by more than tolerance in any channel (both images are compared as
// ARGB32, not premultiplied). On failure it writes "<name>.actual.png" and
// "<name>.expected.png" beside the test log and explains the difference in message.
// A null expected image always fails: a missing reference is a failure, not a skip.
bool compareImages(const QImage& actual, const QImage& expected, int tolerance, int maxDiffPixels,
                   const QString& name, QString* message = nullptr);

// Folder for artefacts of the running test (VESK_TEST_ARTIFACTS, else the temp folder).
QString artifactDir();

} // namespace vesk::test

// QVERIFY2 wrapper that prints the comparison's message.
#define VESK_COMPARE_IMAGES(actual, expected, tolerance, maxDiff, name)                                      \
    do {                                                                                                     \
        QString vesk_msg_;                                                                                   \
        const bool vesk_ok_ =                                                                                \
            vesk::test::compareImages((actual), (expected), (tolerance), (maxDiff), (name), &vesk_msg_);     \
        QVERIFY2(vesk_ok_, qPrintable(vesk_msg_));                                                           \
    } while (false)
