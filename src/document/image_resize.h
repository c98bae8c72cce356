#pragma once

#include "document/tiles/tiled_canvas.h"

#include <QImage>

#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The batched image pass of an image resample: canvases go through images in batches
// whose images fit a sixteenth of physical memory, and the images of one batch are scaled
// on parallel threads, each as soon as it is made. Building the images and loading the
// results stay on the main thread (the tile pager's rule); the threads touch only the images.
namespace vesk::imageresize {

// The memory one batch's images may take: physical memory / 16 in MiB, clamped to 1024 to
// 4096 MiB, or 1024 MiB when the memory is not known (ramMB not positive).
int64_t budgetMiB(int64_t ramMB);
// Canvases per batch: min(max(1, threads), max(1, budget / bytesPerCanvas)), or the thread
// count for a bytesPerCanvas of 0. Figures in 64 bits: one 20000 x 20000 canvas alone is
// more than 32 bits of bytes.
int batchSize(int64_t bytesPerCanvas, int64_t ramMB, int hardwareThreads);
// Source plus result image of one canvas scaled from old to new size, 4 bytes a pixel.
int64_t resampleBytesPerCanvas(int32_t oldWidth, int32_t oldHeight, int32_t newWidth, int32_t newHeight);

// One image scaled to newWidth x newHeight (aspect ratio ignored; mode 0 nearest neighbour,
// else smooth).
QImage scaledImage(const QImage& image, int32_t newWidth, int32_t newHeight, int mode);

// Scales images in place, each on a thread of its own from the moment it is handed over, so
// the caller makes the next image while the ones before are scaled (making an image is
// copying memory, scaling one is arithmetic: the two run side by side). An image stays where
// it is, untouched by the caller, until wait() returns, which rethrows the first exception a
// scaling threw; the destructor waits too, and drops it.
class ImageScalers {
public:
    ImageScalers(int32_t newWidth, int32_t newHeight, int mode);
    ~ImageScalers();
    ImageScalers(const ImageScalers&) = delete;
    ImageScalers& operator=(const ImageScalers&) = delete;

    void start(QImage& image);
    void wait();

private:
    void join();

    int32_t width_;
    int32_t height_;
    int mode_;
    std::vector<std::thread> threads_;
    std::mutex failureLock_;
    std::exception_ptr failure_;
};

// A canvas as it was before a resample touched it: the same tile objects and its size.
struct CanvasRollback {
    TiledCanvas* canvas = nullptr;
    TiledCanvas::TileMap tiles;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace vesk::imageresize
