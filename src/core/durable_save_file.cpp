/*
 * Saves bytes through a temporary file that replaces the target only at commit. Calls go open,
 * then writes and seeks, then commit; ok_ carries a failure forward, so the later steps refuse to
 * run. saveFileDurably runs the whole sequence for one buffer.
 */
#include "core/durable_save_file.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vesk {

DurableSaveFile::DurableSaveFile(const QString& path) : file_(path) {
    // Never fall back to writing the target in place.
    file_.setDirectWriteFallback(false);
}

DurableSaveFile::~DurableSaveFile() {
    if (file_.isOpen())
        file_.cancelWriting();
}

bool DurableSaveFile::open() {
    ok_ = file_.open(QIODevice::WriteOnly);
    if (!ok_)
        error_ = file_.errorString();
    return ok_;
}

bool DurableSaveFile::write(const void* data, size_t length) {
    if (!ok_)
        return false;
    const char* p = static_cast<const char*>(data);
    // The device may take fewer bytes than offered, so the loop advances by what it took. Zero
    // counts as failure, or the loop could spin forever.
    while (length > 0) {
        const qint64 n = file_.write(p, qint64(length));
        if (n <= 0) {
            ok_ = false;
            error_ = file_.errorString();
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool DurableSaveFile::commit() {
    if (!ok_ || !file_.isOpen()) {
        if (file_.isOpen())
            file_.cancelWriting();
        return false;
    }
    // flush hands Qt's buffered bytes to the system first; fsync covers only what the descriptor
    // has received.
    if (!file_.flush() || ::fsync(file_.handle()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        file_.cancelWriting();
        file_.commit(); // removes the temporary
        return false;
    }
    if (!file_.commit()) {
        error_ = file_.errorString();
        return false;
    }
    if (!syncFolder(QFileInfo(file_.fileName()).absolutePath())) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool DurableSaveFile::seek(qint64 position) {
    if (!ok_)
        return false;
    if (!file_.seek(position)) {
        ok_ = false;
        error_ = file_.errorString();
    }
    return ok_;
}

void DurableSaveFile::startWriteback() {
#ifdef __linux__
    // Offset 0 with length 0 means the whole file. The result is ignored because commit still
    // syncs everything.
    if (ok_ && file_.isOpen() && file_.flush())
        ::sync_file_range(file_.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool saveFileDurably(const QString& path, const void* data, size_t size, QString* error) {
    DurableSaveFile file(path);
    // The chain stops at the first failure, leaving the destructor to drop the temporary.
    const bool ok = file.open() && file.write(data, size) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool syncFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    // A read-only descriptor is enough for fsync; O_DIRECTORY makes a path that is not a folder
    // fail.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace vesk
