#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <cstddef>

namespace vesk {

// Writes a file so that a failed or interrupted save never harms the file it replaces: the
// bytes go to a temporary file in the same folder, which is flushed and fsync'ed (checked:
// QSaveFile itself ignores sync errors) before it is renamed over the target, and the folder
// is fsync'ed after the rename so the new name is on disk too. Destroying the writer without
// a successful commit removes the temporary. One thread at a time.
class DurableSaveFile {
public:
    explicit DurableSaveFile(const QString& path);
    ~DurableSaveFile();

    bool open();
    // False once any write failed; later writes do nothing.
    bool write(const void* data, size_t length);
    // Sync, rename, sync the folder. False when any step failed; the target is then either the
    // previous file byte for byte or (only when the folder sync fails after the rename) the
    // new, complete file.
    bool commit();
    // Moves the write position, to fill in bytes reserved earlier; false when it cannot.
    bool seek(qint64 position);
    // Asks the system to start putting the bytes written so far on disk, without waiting, so
    // that the sync of a large file at commit has less left to do.
    void startWriteback();
    QString errorString() const { return error_; }

private:
    QSaveFile file_;
    bool ok_ = true;
    QString error_;
};

// Writes the whole of bytes to path through a DurableSaveFile. On failure the previous file is
// untouched and error (when given) says why.
bool saveFileDurably(const QString& path, const void* data, size_t size, QString* error = nullptr);
inline bool saveFileDurably(const QString& path, const QByteArray& bytes, QString* error = nullptr) {
    return saveFileDurably(path, bytes.constData(), size_t(bytes.size()), error);
}

// fsync of a folder, so that a rename inside it survives a power cut. False on failure.
bool syncFolder(const QString& folder);

} // namespace vesk
