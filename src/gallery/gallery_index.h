#pragma once

#include "gallery/gallery_item.h"
#include "io/wip_thumbnail.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vesk {

// The file list behind the gallery: the recent files, the sketchbook pages and remembered extra
// files, and the files directly inside the watched folders, without duplicates or ignored
// files, newest first, with small thumbnails loaded on a pool of at most four threads.
//
// Everything but the static loaders runs on the main thread. A thumbnail job reads only what
// it captured and hands its result back by a queued call; stale results are recognised by the
// generation (raised by every rescan) and the row's stamp (raised when a row is reset), not by
// locks. Files are keyed by pathKey of their canonical path, so two spellings of one file are
// one row and two files that differ only in letter case stay two where the file system
// tells them apart.
class GalleryIndex : public QObject {
    Q_OBJECT

public:
    static constexpr int kThumbnailSide = 256;
    static constexpr int kObscuredCells = 8;
    // The longest embedded JPEG a PSD thumbnail may have, as for .wip trailers.
    static constexpr int64_t kMaxEmbeddedThumbnailBytes = DocumentIO::kMaxThumbnailPng;

    explicit GalleryIndex(QObject* parent = nullptr);
    // Waits for every queued and running thumbnail job (no time limit).
    ~GalleryIndex() override;

    // Stores the sources and rescans.
    void setSources(const QStringList& recentFiles, const QStringList& watchedFolders,
                    const QStringList& extraFiles);
    // Rescans only when either value changes.
    void setFilters(bool showDocuments, bool showImages);
    bool showDocuments() const { return showDocuments_; }
    bool showImages() const { return showImages_; }
    void rescan();

    const std::vector<GalleryItem>& items() const { return items_; }
    int count() const { return int(items_.size()); }
    // The first row whose path matches (the argument is not normalised); -1 when none.
    int indexOf(const QString& path) const;
    bool isObscured(int row) const;
    // Starts one job unless the row is out of range, has its thumbnail or has a job pending.
    void requestThumbnail(int row);
    // Puts the file on "gallery/ignoredFiles" and rescans.
    void setIgnored(const QString& path);
    // Puts the row's file on, or takes it off, "gallery/obscuredFiles" and reloads its thumbnail.
    void setObscured(int row, bool obscured);

    int64_t generation() const { return generation_; }
    // Jobs started over the index's life.
    int64_t thumbnailJobsStarted() const { return jobsStarted_; }
    // Tests only: runs on the pool thread at the start of every job, before anything is read.
    // Set it before the jobs it should see are requested.
    void setJobGateForTests(std::function<void(const QString& path)> gate) { jobGate_ = std::move(gate); }
    // Blocks until every started job has finished (its result may still be queued).
    void waitForJobs() { pool_.waitForDone(); }

    // Safe on any thread; they touch no shared state.
    static bool isAcceptedFile(const QString& path);
    static GalleryFileKind fileKind(const QString& path);
    // By kind; the full size is reported through the out parameters (0 when unknown).
    static QImage loadThumbnail(const QString& path, GalleryFileKind kind, int* outWidth, int* outHeight);
    // The trailer's PNG, decoded only when its own header declares the trailer's size. The
    // full size is never known here: both outputs are 0.
    static QImage loadWipThumbnail(const QString& path, int* outWidth, int* outHeight);
    // The embedded JPEG thumbnail; the full size comes from the header even when there is none.
    static QImage loadPsdThumbnail(const QString& path, int* outWidth, int* outHeight);
    // Blocks of flat colour: the longer side shows `cells` blocks.
    static QImage mosaic(const QImage& image, int cells);

signals:
    void itemsChanged();
    void thumbReady(int row);

private:
    struct ThumbResult {
        int row = 0;
        int64_t generation = 0;
        uint64_t stamp = 0;
        QImage image;
        int fullWidth = 0;
        int fullHeight = 0;
    };

    void reloadLists();
    // fastCanonical, when not empty, is the file's canonical path already known to the caller.
    void addFile(const QFileInfo& info, const QString& fastCanonical, std::vector<GalleryItem>& out,
                 QSet<QString>& taken) const;
    void keepThumbnails(std::vector<GalleryItem>& next) const;
    void applyThumbnail(const ThumbResult& result);
    // A requested thumbnail, waiting for a pool thread.
    struct ThumbJob {
        QString path;
        GalleryFileKind kind = GalleryFileKind::Wip;
        bool obscured = false;
        int row = 0;
        int64_t generation = 0;
        uint64_t stamp = 0;
        std::function<void(const QString&)> gate;
    };
    // On a pool thread: takes the oldest waiting job and loads its thumbnail.
    void runThumbnailJob();

    std::vector<GalleryItem> items_;
    QStringList recentFiles_;
    QStringList extraFiles_;
    QStringList watchedFolders_;
    QSet<QString> ignoredKeys_;
    QSet<QString> obscuredKeys_;
    bool showDocuments_ = true;
    bool showImages_ = false;
    int64_t generation_ = 0;
    std::vector<bool> pendingThumbs_;
    std::vector<uint64_t> itemStamps_;
    int64_t jobsStarted_ = 0;
    std::function<void(const QString&)> jobGate_;
    // The jobs pass to the pool threads through this queue rather than inside the pool's task,
    // so the hand-off is ordered by a lock the thread sanitizer sees (Qt's pool queue is not
    // instrumented). Each pool task takes one job.
    std::mutex jobsMutex_;
    std::deque<ThumbJob> jobs_;
    // Last: destroyed (and drained) before the lists the jobs were started from.
    QThreadPool pool_;
};

} // namespace vesk
