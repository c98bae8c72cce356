// libFuzzer target for a timelapse session's "session.json" and "edits.json": any bytes give a
// session and edits or the defaults, never a crash. The first byte picks the file.
#include "timelapse/timelapse_edits.h"
#include "timelapse/timelapse_session.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const bool edits = data[0] & 1;
    const QString path = vesk::fuzz::writeInput(edits ? QStringLiteral("edits.json") : QStringLiteral("session.json"),
                                                data + 1, size - 1);
    if (path.isEmpty())
        return 0;
    const QString folder = vesk::fuzz::scratchFolder();
    if (edits) {
        vesk::TimelapseEdits e;
        vesk::TimelapseEdits::read(folder, e);
        (void)vesk::TimelapseEdits::includedFrames(e, 50, {}, 0);
    } else {
        vesk::TimelapseSession session;
        if (vesk::TimelapseSession::readManifest(folder, session)) {
            (void)session.availableFrames();
            (void)session.keptFrameCount();
        }
    }
    return 0;
}
