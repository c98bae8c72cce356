/*
 * Works out how many canvases can be resampled at once from memory and thread count, and scales
 * their images on one thread each. The caller hands images to start and must call wait before
 * reading them. Failures inside the threads are kept under a lock until wait rethrows the first.
 */
#include "document/image_resize.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace vesk::imageresize {

int64_t budgetMiB(int64_t ramMB) {
    if (ramMB <= 0)
        return 1024;
    // 16384 MB or less gives the floor of 1024, 32768 gives 2048, and 65536 or more gives the
    // ceiling of 4096.
    return std::clamp<int64_t>(ramMB / 16, 1024, 4096);
}

int batchSize(int64_t bytesPerCanvas, int64_t ramMB, int hardwareThreads) {
    const int64_t threads = std::max(1, hardwareThreads);
    if (bytesPerCanvas <= 0)
        return int(threads);
    // A canvas larger than the whole budget divides to 0 and is raised to 1, so a batch always
    // makes progress. At 2,000,000,000 bytes per canvas, a 1024 MiB budget gives 1 and a 4096 MiB
    // budget gives 2.
    const int64_t fits = std::max<int64_t>(1, budgetMiB(ramMB) * 1048576 / bytesPerCanvas);
    return int(std::min(threads, fits));
}

int64_t resampleBytesPerCanvas(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight) {
    return (int64_t(newWidth) * int64_t(newHeight) + int64_t(oldWidth) * int64_t(oldHeight)) * 4;
}

QImage scaledImage(const QImage& image, int32_t newWidth, int32_t newHeight, int mode) {
    const Qt::TransformationMode transform = mode == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, transform);
}

ImageScalers::ImageScalers(int32_t newWidth, int32_t newHeight, int mode)
    : width_(newWidth), height_(newHeight), mode_(mode) {}

ImageScalers::~ImageScalers() {
    join();
}

void ImageScalers::start(QImage& image) {
    if (image.isNull())
        return;
    QImage* target = &image;
    const auto scale = [target, w = width_, h = height_, mode = mode_] {
        *target = scaledImage(*target, w, h, mode);
    };
    // What a thread throws waits for wait(), as a parallel loop's body's does: out of a
    // thread it would end the program.
    const auto guarded = [this, scale] {
        try {
            scale();
        } catch (...) {
            const std::lock_guard lock(failureLock_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    };
    try {
        threads_.emplace_back(guarded);
    } catch (const std::system_error&) {
        scale(); // no thread to be had: on this one
    }
}

void ImageScalers::join() {
    for (std::thread& thread : threads_)
        thread.join();
    // Joining a thread twice throws, so the list is emptied; the destructor's join after wait then
    // finds nothing to do.
    threads_.clear();
}

void ImageScalers::wait() {
    join();
    // Read without the lock because join has ended every writer. The exchange clears the failure,
    // so a later wait does not throw it again.
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
}

} // namespace vesk::imageresize
