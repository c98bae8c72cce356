/*
 * Decides from an environment variable whether a table row runs in this process, and aborts on a
 * malformed value instead of guessing which rows to keep.
 */
#include "support/test_part.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace vesk::test {

bool rowInThisPart(int row) {
    const QByteArray value = qgetenv("VESK_TEST_PART");
    if (value.isEmpty())
        return true;
    const QList<QByteArray> fields = value.split('/');
    bool okPart = false, okParts = false;
    const int part = fields.size() == 2 ? fields[0].toInt(&okPart) : 0;
    const int parts = fields.size() == 2 ? fields[1].toInt(&okParts) : 0;
    if (!okPart || !okParts || parts < 1 || part < 1 || part > parts)
        qFatal("VESK_TEST_PART must be k/n with 1 <= k <= n, not \"%s\"", value.constData());
    // With "2/3", rows 1, 4 and 7 are kept.
    return row % parts == part - 1;
}

} // namespace vesk::test
