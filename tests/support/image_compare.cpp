/*
 * Counts the pixels whose worst channel is off by more than the tolerance and fails when there are
 * too many. Null images and unequal sizes are turned away first, since the loop indexes both
 * images by the same x and y. Each failure goes through one lambda, which saves the images into
 * artifactDir() and builds the message.
 */
#include "support/image_compare.h"

#include <QDir>
#include <QtGlobal>

#include <cstdlib>

namespace vesk::test {

QString artifactDir() {
    QString dir = qEnvironmentVariable("VESK_TEST_ARTIFACTS");
    // An empty variable counts as unset.
    if (dir.isEmpty())
        dir = QDir::tempPath() + QStringLiteral("/vesk-test-artifacts");
    QDir().mkpath(dir);
    return dir;
}

bool compareImages(const QImage& actual, const QImage& expected, int tolerance, int maxDiffPixels,
                   const QString& name, QString* message) {
    // Returns false so that each check can return its result at once; a null image is not saved.
    auto fail = [&](const QString& why) {
        const QString dir = artifactDir();
        if (!actual.isNull())
            actual.save(dir + QLatin1Char('/') + name + QStringLiteral(".actual.png"));
        if (!expected.isNull())
            expected.save(dir + QLatin1Char('/') + name + QStringLiteral(".expected.png"));
        if (message)
            *message = QStringLiteral("%1: %2 (images in %3)").arg(name, why, dir);
        return false;
    };
    if (expected.isNull())
        return fail(QStringLiteral("no expected image"));
    if (actual.isNull())
        return fail(QStringLiteral("no actual image"));
    if (actual.size() != expected.size())
        return fail(QStringLiteral("size %1x%2, expected %3x%4")
                        .arg(actual.width())
                        .arg(actual.height())
                        .arg(expected.width())
                        .arg(expected.height()));
    // One shared format lets the loop read both images' scan lines as QRgb, one value a pixel.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    int worst = 0;
    QPoint firstAt(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* re = reinterpret_cast<const QRgb*>(e.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The largest channel difference, not the sum: red off by 3 and blue by 5 gives 5,
            // which still passes a tolerance of 5.
            const int d =
                std::max({std::abs(qRed(ra[x]) - qRed(re[x])), std::abs(qGreen(ra[x]) - qGreen(re[x])),
                          std::abs(qBlue(ra[x]) - qBlue(re[x])), std::abs(qAlpha(ra[x]) - qAlpha(re[x]))});
            if (d > tolerance) {
                if (differing == 0)
                    firstAt = QPoint(x, y);
                ++differing;
                worst = std::max(worst, d);
            }
        }
    }
    // With maxDiffPixels 0 a single differing pixel fails.
    if (differing > maxDiffPixels)
        return fail(QStringLiteral("%1 pixels differ by more than %2 (worst %3, first at %4,%5)")
                        .arg(differing)
                        .arg(tolerance)
                        .arg(worst)
                        .arg(firstAt.x())
                        .arg(firstAt.y()));
    return true;
}

} // namespace vesk::test
