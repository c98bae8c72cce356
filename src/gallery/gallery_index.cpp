#include "gallery/gallery_index.h"

#include "settings/app_settings.h"
#include "core/path_key.h"

#include <QDir>
#include <QMetaObject>

#include <algorithm>
#include <numeric>

namespace vesk {

namespace {

const QString kIgnoredKey = QStringLiteral("gallery/ignoredFiles");
const QString kObscuredKey = QStringLiteral("gallery/obscuredFiles");

QString suffixOf(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}

QSet<QString> keysOf(const QStringList& paths) {
    QSet<QString> keys;
    keys.reserve(paths.size());
    for (const QString& p : paths)
        keys.insert(pathKey(p));
    return keys;
}

} // namespace

GalleryIndex::GalleryIndex(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(4);
}

GalleryIndex::~GalleryIndex() {
    ++generation_;
    pool_.waitForDone();
    // Every job has taken its entry by now; the lock orders the queue's last use on the pool
    // threads before it is destroyed here (Qt's wait inside the pool is not one the thread
    // sanitizer can see).
    std::lock_guard<std::mutex> lock(jobsMutex_);
    jobs_.clear();
}

void GalleryIndex::setSources(const QStringList& recentFiles, const QStringList& watchedFolders,
                              const QStringList& extraFiles) {
    recentFiles_ = recentFiles;
    watchedFolders_ = watchedFolders;
    extraFiles_ = extraFiles;
    rescan();
}

void GalleryIndex::setFilters(bool showDocuments, bool showImages) {
    if (showDocuments == showDocuments_ && showImages == showImages_)
        return;
    showDocuments_ = showDocuments;
    showImages_ = showImages;
    rescan();
}

bool GalleryIndex::isAcceptedFile(const QString& path) {
    static const QSet<QString> accepted = {
        QStringLiteral("wip"),  QStringLiteral("psd"),  QStringLiteral("psb"), QStringLiteral("png"),
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("bmp"), QStringLiteral("tif"),
        QStringLiteral("tiff"), QStringLiteral("webp"), QStringLiteral("gif")};
    return accepted.contains(suffixOf(path));
}

GalleryFileKind GalleryIndex::fileKind(const QString& path) {
    const QString suffix = suffixOf(path);
    if (suffix == QLatin1String("wip"))
        return GalleryFileKind::Wip;
    if (suffix == QLatin1String("psd") || suffix == QLatin1String("psb"))
        return GalleryFileKind::Psd;
    return GalleryFileKind::Image;
}

void GalleryIndex::reloadLists() {
    const AppSettings& settings = AppSettings::instance();
    ignoredKeys_ = keysOf(settings.galleryIgnoredFiles());
    obscuredKeys_ = keysOf(settings.galleryObscuredFiles());
}

void GalleryIndex::addFile(const QFileInfo& info, const QString& fastCanonical, std::vector<GalleryItem>& out,
                           QSet<QString>& taken) const {
    const QString name = info.fileName();
    if (!isAcceptedFile(name))
        return;
    const GalleryFileKind kind = fileKind(name);
    if (kind == GalleryFileKind::Image ? !showImages_ : !showDocuments_)
        return;
    if (!info.isFile())
        return;
    const QString canonical = fastCanonical.isEmpty() ? info.canonicalFilePath() : fastCanonical;
    if (canonical.isEmpty())
        return;
    const QString key = pathKey(canonical);
    if (taken.contains(key) || ignoredKeys_.contains(key))
        return;
    taken.insert(key);
    GalleryItem item;
    item.path = canonical;
    item.name = name;
    item.kind = kind;
    item.modified = info.lastModified();
    item.size = info.size();
    item.obscured = obscuredKeys_.contains(key);
    out.push_back(std::move(item));
}

void GalleryIndex::rescan() {
    ++generation_;
    reloadLists();

    std::vector<GalleryItem> next;
    QSet<QString> taken;
    for (const QStringList* list : {&recentFiles_, &extraFiles_})
        for (const QString& path : *list)
            if (!path.isEmpty())
                addFile(QFileInfo(path), QString(), next, taken);
    for (const QString& folder : watchedFolders_) {
        const QDir dir(folder);
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (folder.isEmpty() || canonicalFolder.isEmpty() || !dir.exists())
            continue;
        // Hidden files are left out by not asking for them; the listing is newest first.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
        next.reserve(next.size() + size_t(entries.size()));
        for (const QFileInfo& entry : entries) {
            // A plain file's canonical path is its canonical folder and its name; resolving it
            // again would cost a walk of the path per file.
            const QString fast =
                entry.isSymLink() ? QString() : canonicalFolder + QLatin1Char('/') + entry.fileName();
            addFile(entry, fast, next, taken);
        }
    }

    // Newest first; equal times keep the order of the sources. The times are compared as
    // numbers: a local-time comparison converts both sides every time.
    std::vector<qint64> times(next.size());
    for (size_t i = 0; i < next.size(); ++i)
        times[i] = next[i].modified.toMSecsSinceEpoch();
    std::vector<size_t> order(next.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return times[a] > times[b]; });
    std::vector<GalleryItem> sorted;
    sorted.reserve(next.size());
    for (size_t i : order)
        sorted.push_back(std::move(next[i]));

    keepThumbnails(sorted);
    items_ = std::move(sorted);
    pendingThumbs_.assign(items_.size(), false);
    itemStamps_.assign(items_.size(), 0);
    emit itemsChanged();
}

void GalleryIndex::keepThumbnails(std::vector<GalleryItem>& next) const {
    QHash<QString, const GalleryItem*> old;
    for (const GalleryItem& item : items_)
        if (item.hasThumbnail)
            old.insert(pathKey(item.path), &item);
    if (old.isEmpty())
        return;
    for (GalleryItem& item : next) {
        const auto it = old.constFind(pathKey(item.path));
        if (it == old.constEnd())
            continue;
        const GalleryItem& was = **it;
        if (was.obscured != item.obscured || was.modified != item.modified || was.size != item.size)
            continue;
        item.thumbnail = was.thumbnail;
        item.fullWidth = was.fullWidth;
        item.fullHeight = was.fullHeight;
        item.hasThumbnail = true;
    }
}

int GalleryIndex::indexOf(const QString& path) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (samePath(items_[i].path, path))
            return int(i);
    return -1;
}

bool GalleryIndex::isObscured(int row) const {
    return row >= 0 && row < count() && items_[size_t(row)].obscured;
}

void GalleryIndex::requestThumbnail(int row) {
    if (row < 0 || row >= count() || items_[size_t(row)].hasThumbnail || pendingThumbs_[size_t(row)])
        return;
    pendingThumbs_[size_t(row)] = true;
    ++jobsStarted_;
    const GalleryItem& item = items_[size_t(row)];
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        jobs_.push_back(ThumbJob{item.path, item.kind, item.obscured, row, generation_,
                                 itemStamps_[size_t(row)], jobGate_});
    }
    pool_.start([this] { runThumbnailJob(); });
}

void GalleryIndex::runThumbnailJob() {
    ThumbJob job;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        if (jobs_.empty())
            return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    if (job.gate)
        job.gate(job.path);
    ThumbResult result;
    result.row = job.row;
    result.generation = job.generation;
    result.stamp = job.stamp;
    result.image = loadThumbnail(job.path, job.kind, &result.fullWidth, &result.fullHeight);
    if (job.obscured && !result.image.isNull())
        result.image = mosaic(result.image, kObscuredCells);
    // Dropped with the index when it is gone by the time the call would run.
    QMetaObject::invokeMethod(
        this, [this, result] { applyThumbnail(result); }, Qt::QueuedConnection);
}

void GalleryIndex::applyThumbnail(const ThumbResult& result) {
    if (result.generation != generation_ || result.row < 0 || result.row >= count() ||
        itemStamps_[size_t(result.row)] != result.stamp)
        return;
    GalleryItem& item = items_[size_t(result.row)];
    item.thumbnail = result.image;
    item.hasThumbnail = true;
    if (result.fullWidth > 0 && result.fullHeight > 0) {
        item.fullWidth = result.fullWidth;
        item.fullHeight = result.fullHeight;
    }
    pendingThumbs_[size_t(result.row)] = false;
    emit thumbReady(result.row);
}

void GalleryIndex::setIgnored(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString stored = canonical.isEmpty() ? path : canonical;
    AppSettings& settings = AppSettings::instance();
    QStringList list = settings.galleryIgnoredFiles();
    if (std::none_of(list.begin(), list.end(), [&](const QString& p) { return samePath(p, stored); })) {
        list.append(stored);
        // Straight into the store: the gallery's own change wants no settings signal.
        settings.settings.setValue(kIgnoredKey, list);
    }
    rescan();
}

void GalleryIndex::setObscured(int row, bool obscured) {
    if (row < 0 || row >= count())
        return;
    GalleryItem& item = items_[size_t(row)];
    AppSettings& settings = AppSettings::instance();
    QStringList list = settings.galleryObscuredFiles();
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const QString& p) { return samePath(p, item.path); }),
        list.end());
    if (obscured)
        list.append(item.path);
    settings.settings.setValue(kObscuredKey, list);
    reloadLists();

    item.obscured = obscured;
    item.thumbnail = QImage();
    item.hasThumbnail = false;
    ++itemStamps_[size_t(row)]; // a job still running for the row is dropped when it reports
    pendingThumbs_[size_t(row)] = false;
    requestThumbnail(row);
    emit thumbReady(row);
}

} // namespace vesk
