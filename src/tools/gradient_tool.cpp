/*
 * Turns a drag or a finished path into gradient pixels on the document's current edit target,
 * which may be a layer or a mask. The drag handlers keep the line in drag_, and both ways of
 * drawing end in the same commit, which differs only in how it finds a pixel's position along the
 * ramp. Commit checks that painting is allowed, bakes the ramp, saves the tiles' old content,
 * blends on worker threads, and then records history, heat map and statistics on the calling
 * thread. A refused commit returns before it changes a pixel or adds a history step.
 */
#include "tools/gradient_tool.h"

#include "core/parallel_for.h"
#include "document/document.h"
#include "document/document_stats.h"
#include "document/history/history_entry.h"
#include "document/layers/layer.h"
#include "document/layers/layer_stack.h"
#include "document/selection/selection.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "tools/tool_host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace vesk {

namespace {

// These must agree with the ids from Document::editTargetId(). The first is compared as a whole
// value, the second tested as a bit, so 0x8003 counts as a mask target.
constexpr int32_t kQuickMaskTarget = 0x4000;
constexpr int32_t kMaskTargetBit = 0x8000;

} // namespace

// With the constraint on, the angle snaps to the nearest multiple of 45 degrees while the length
// stays as dragged. A drag of (10, 3) has length 10.44 and an angle of about 17 degrees, so it
// ends at (10.44, 0) from the start. A zero-length drag has no direction and is returned
// unchanged.
QPointF GradientDragState::constrainedEnd() const {
    const double dx = double(endX) - startX, dy = double(endY) - startY;
    const double length = std::hypot(dx, dy);
    if (!constrain || length <= 0.0)
        return QPointF(endX, endY);
    constexpr double step = std::numbers::pi / 4.0;
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    return QPointF(startX + length * std::cos(angle), startY + length * std::sin(angle));
}

GradientGeometry GradientDragState::geometry() const {
    const QPointF end = constrainedEnd();
    return GradientGeometry::between(startX, startY, float(end.x()), float(end.y()));
}

// Start and end begin at the same point, so a press without movement leaves a zero-length line.
// The timer started here later supplies the elapsed time for the colour statistics.
void GradientTool::dragBegin(QPointF p, Qt::KeyboardModifiers modifiers) {
    drag_.dragging = true;
    drag_.startX = drag_.endX = float(p.x());
    drag_.startY = drag_.endY = float(p.y());
    drag_.constrain = modifiers.testFlag(Qt::ShiftModifier);
    drag_.pressTimer.start();
    host_.requestRepaint();
}

void GradientTool::dragMove(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!drag_.dragging)
        return;
    drag_.endX = float(p.x());
    drag_.endY = float(p.y());
    drag_.constrain = modifiers.testFlag(Qt::ShiftModifier);
    host_.requestRepaint();
}

void GradientTool::dragEnd(QPointF p, Qt::KeyboardModifiers modifiers) {
    if (!drag_.dragging)
        return;
    drag_.endX = float(p.x());
    drag_.endY = float(p.y());
    drag_.constrain = modifiers.testFlag(Qt::ShiftModifier);
    // Must run before the flags below are cleared, because the geometry it commits still depends
    // on constrain. The result is ignored: the drag ends even when the commit is refused.
    commitDrag();
    drag_.dragging = false;
    drag_.constrain = false;
    host_.requestRepaint();
}

QString GradientTool::hudLabel() const {
    const QPointF end = drag_.constrainedEnd();
    const double dx = end.x() - drag_.startX, dy = end.y() - drag_.startY;
    const double length = std::hypot(dx, dy);
    if (length < 1.5)
        return QString();
    // Canvas y grows downwards, so the sign is flipped to make upward drags positive: (0, -10)
    // reads as 90 degrees.
    double degrees = -std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (degrees == 0.0)
        degrees = 0.0; // no "-0.0" for a drag straight to the right
    return QStringLiteral("%1\u00b0  %2 px").arg(degrees, 0, 'f', 1).arg(qRound64(length));
}

GradientSettings GradientTool::settings() const {
    return GradientSettings::fromToolOptions(host_.gradientToolOptions());
}

bool GradientTool::commitDrag() {
    return commit(nullptr, drag_.geometry(), drag_.pressTimer.isValid() ? drag_.pressTimer.elapsed() : 0);
}

bool GradientTool::commitPath(const GradientPathField& field, int64_t elapsedMs) {
    return commit(&field, GradientGeometry{}, elapsedMs);
}

// Finds the ramp position and the opacity factor for one point near the path. A positive band
// needs the distance to the path, so it takes a direct sample and ignores the blur grid. Without a
// band, the grid is used when blur is on and it is valid, otherwise a direct sample. Wrapping
// comes last, on whichever position was found.
GradientPathPosition GradientTool::pathPositionAt(const GradientPathField& field, float x, float y) {
    GradientPathPosition out;
    const float band = field.band;
    float t;
    if (band > 0.0f) {
        const GradientPathField::Sample s = field.sample(x, y);
        t = s.t;
        // Full strength holds for the inner 70 percent of the band, then falls linearly to zero at
        // its edge. With a band of 10, a distance of 7 gives 1, 8.5 gives 0.5 and 10 gives 0.
        const float inner = 0.7f * band;
        out.fade = s.distance <= inner  ? 1.0f
                   : s.distance >= band ? 0.0f
                                        : 1.0f - (s.distance - inner) / (0.3f * band);
    } else if (field.blur && field.grid.valid()) {
        t = field.grid.sampleAt(x, y);
    } else {
        t = field.sample(x, y).t;
    }
    out.t = wrapGradientPosition(t, field.wrap);
    return out;
}

// Shared end of drags and paths: a non-null field selects the path and geometry is then ignored.
// Returns true once the gradient has been applied. Some refusals show a status message, while a
// missing document, an expired time limit or an empty area return false silently.
bool GradientTool::commit(const GradientPathField* field, const GradientGeometry& geometry,
                          int64_t elapsedMs) {
    Document* doc = host_.document();
    if (!doc || !doc->layers)
        return false;
    TiledCanvas* target = doc->editTargetCanvas();
    if (!target) {
        host_.statusMessage(
            QStringLiteral("This layer has no pixels to fill. Pick a normal layer, or its mask."));
        return false;
    }
    const bool quickMask = doc->quickMaskActive;
    // The quick mask is not part of the active layer, so that layer's lock does not block painting
    // on it.
    if (!quickMask) {
        const LayerPtr layer = doc->layers->activeLayer();
        if (!layer || layer->locked) {
            host_.statusMessage(QStringLiteral("Layer is locked."));
            return false;
        }
    }
    if (doc->limits.limitTime && doc->limits.timerStartMs != 0 && doc->limits.secondsLeft() < 1)
        return false; // the challenge display says the time is up
    if (field) {
        if (field->segments.empty()) {
            host_.statusMessage(QStringLiteral("The path needs at least two nodes."));
            return false;
        }
    } else if (geometry.degenerate()) {
        host_.statusMessage(QStringLiteral("Drag further to draw a gradient."));
        return false;
    }

    const int32_t targetId = doc->editTargetId();
    const bool mask = targetId == kQuickMaskTarget || (targetId & kMaskTargetBit) != 0;
    const bool alphaLocked = doc->activeLayerAlphaLocked();

    const GradientSettings s = settings();
    GradientRamp ramp = s.resolveRamp(host_.foregroundColour(), host_.backgroundColour());
    if (mask) {
        // Masks take grey, so each stop is reduced to its luminance before baking; pure red
        // becomes 0.2126. Stop alpha is untouched and still controls coverage.
        for (GradientStop& stop : ramp.stops) {
            const float grey = 0.2126f * stop.colour.r + 0.7152f * stop.colour.g + 0.0722f * stop.colour.b;
            stop.colour.r = stop.colour.g = stop.colour.b = grey;
        }
    }
    const BakedRamp baked = ramp.bake();
    const GradientStyle style = ramp.style;

    // The area: the selection's bounds (its non-zero bytes) met with the canvas, or the canvas.
    const int32_t cw = std::min(target->width(), doc->width());
    const int32_t ch = std::min(target->height(), doc->height());
    Rect area{0, 0, cw, ch};
    const Selection* selection = doc->hasSelection() ? doc->selection.get() : nullptr;
    const uint8_t* selectionBytes = nullptr;
    int32_t selectionWidth = 0, selectionHeight = 0;
    if (selection) {
        const Rect b = selection->bounds();
        const int32_t x0 = std::max(b.x, 0), y0 = std::max(b.y, 0);
        const int32_t x1 = std::min(b.right(), cw), y1 = std::min(b.bottom(), ch);
        // A selection lying wholly off the canvas would give negative sizes; clamping them to zero
        // lets the empty check below catch it.
        area = Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
        selectionBytes = selection->mask().data();
        selectionWidth = selection->width();
        selectionHeight = selection->height();
    }
    if (area.isEmpty())
        return false;
    // A pixel outside the selection's own grid counts as unselected.
    const auto selected = [&](int32_t x, int32_t y) -> float {
        if (!selectionBytes)
            return 1.0f;
        if (x >= selectionWidth || y >= selectionHeight)
            return 0.0f;
        return float(selectionBytes[size_t(y) * size_t(selectionWidth) + size_t(x)]) / 255.0f;
    };
    const auto positionAt = [&](float x, float y, float& fade) {
        if (field) {
            const GradientPathPosition p = pathPositionAt(*field, x, y);
            fade = p.fade;
            return p.t;
        }
        fade = 1.0f;
        return gradientpath::distanceAt(geometry, style, x, y);
    };

    // Before-images first, then every tile through the write gate on this thread, so the
    // workers below only store bytes into tiles nobody else touches.
    std::vector<TileRecord> records = target->snapshotRect(area);
    // The shared pointer keeps the tile alive while a worker writes through the raw byte pointer.
    struct Job {
        std::shared_ptr<Tile> tile;
        uint8_t* bytes = nullptr;
    };
    std::vector<Job> jobs;
    jobs.reserve(records.size());
    for (const TileRecord& record : records) {
        std::shared_ptr<Tile> tile = target->tileAt(record.key.tx, record.key.ty);
        // The workers address four bytes per pixel, so tiles in another format are left alone.
        if (!tile->isRgba8())
            continue;
        // Writing a pixel back to itself changes no colour but passes the write gate. The byte
        // pointer is fetched only afterwards, so it refers to the storage the gate leaves in
        // place.
        tile->setPixel(0, 0, tile->pixel(0, 0));
        uint8_t* bytes = tile->residentPixels();
        jobs.push_back(Job{std::move(tile), bytes});
    }

    const float opacity = std::clamp(s.opacity, 0.0f, 1.0f);
    const int32_t size = target->tileSize();
    parallel::forEachIndex(int64_t(jobs.size()), maxThreads, 1, [&](int64_t index) {
        const Job& job = jobs[size_t(index)];
        const int32_t ox = job.tile->tx() * size, oy = job.tile->ty() * size;
        // Crops the tile to the area and canvas. With 256-pixel tiles, an area spanning x 300 to
        // 400 gives tile 1 the range 300 to 400, written at tile columns 44 to 143.
        const int32_t x0 = std::max(area.x, ox), x1 = std::min({area.right(), ox + size, cw});
        const int32_t y0 = std::max(area.y, oy), y1 = std::min({area.bottom(), oy + size, ch});
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* row = job.bytes + size_t(y - oy) * size_t(size) * 4;
            for (int32_t x = x0; x < x1; ++x) {
                const float h = opacity * selected(x, y);
                if (!(h > 0.0f))
                    continue;
                float fade = 1.0f;
                // The half-pixel offset samples the gradient at the pixel's centre.
                const float t = positionAt(float(x) + 0.5f, float(y) + 0.5f, fade);
                Colour c = baked.at(t);
                if (baked.dither)
                    c.addDitherNoise(uint32_t(x), uint32_t(y));
                c.a *= fade;
                const float cover = c.a * h;
                uint8_t* p = row + size_t(x - ox) * 4;
                uint32_t packed;
                std::memcpy(&packed, p, 4);
                const Colour old = Colour::fromRgba8(packed);
                Colour out = old;
                // Locked alpha mixes colour only: the pixel keeps its own alpha, and fully
                // transparent pixels are skipped.
                if (alphaLocked) {
                    if (!(old.a > 0.0f))
                        continue;
                    const float k = std::clamp(cover, 0.0f, 1.0f);
                    out.r = old.r + (c.r - old.r) * k;
                    out.g = old.g + (c.g - old.g) * k;
                    out.b = old.b + (c.b - old.b) * k;
                } else {
                    // Source-over blending on colours that are not premultiplied, hence the
                    // division by the resulting alpha. With old alpha 0.5 and cover 0.5, keep is
                    // 0.25 and k is 0.75, so the new colour gets two thirds of the weight.
                    // Skipping k at zero avoids dividing by it.
                    const float k = old.a * (1.0f - cover) + cover;
                    if (!(k > 0.0f))
                        continue;
                    const float keep = old.a * (1.0f - cover);
                    out.r = (keep * old.r + c.r * cover) / k;
                    out.g = (keep * old.g + c.g * cover) / k;
                    out.b = (keep * old.b + c.b * cover) / k;
                    out.a = std::min(k, 1.0f);
                }
                packed = out.toRgba8();
                std::memcpy(p, &packed, 4);
            }
        }
    });

    // The records were captured before any pixel changed, so they hold what undo has to restore.
    // They are moved away here, after the jobs have been built from them.
    if (!records.empty()) {
        auto entry = std::make_unique<HistoryEntry>();
        entry->kind = HistoryEntryKind::TileStep;
        entry->label =
            field ? (mask ? "Gradient+ (Mask)" : "Gradient+") : (mask ? "Gradient (Mask)" : "Gradient");
        entry->target = targetId;
        entry->tiles = std::move(records);
        doc->history->push(std::move(entry));
    }
    host_.invalidateCanvas(target);

    // The heat map reads the ramp without its dither noise, at one pixel per cell.
    doc->heatMap.addCoverage(area.x, area.y, area.width, area.height, opacity, false,
                             [&](int32_t x, int32_t y) {
                                 // Opacity is passed to addCoverage separately, so the value
                                 // returned here leaves it out.
                                 const float sel = selected(x, y);
                                 if (!(sel > 0.0f))
                                     return 0.0f;
                                 float fade = 1.0f;
                                 const float t = positionAt(float(x) + 0.5f, float(y) + 0.5f, fade);
                                 return sel * baked.at(t).a * fade;
                             });

    addStat(&doc->stats, &PaintStats::gradients);
    // Splits the gesture's time evenly among the stops that are not fully transparent: 900 ms over
    // three stops credits 300 ms each, to both the document and the lifetime totals. Mask work is
    // left out. Integer division can give a share of zero, and then neither weight nor use is
    // counted.
    if (!mask && !quickMask && elapsedMs > 0) {
        std::vector<const GradientStop*> coloured;
        for (const GradientStop& stop : ramp.stops) {
            if (stop.colour.a > 0.0f)
                coloured.push_back(&stop);
        }
        const uint64_t share = coloured.empty() ? 0 : uint64_t(elapsedMs) / uint64_t(coloured.size());
        if (share > 0) {
            PaintStats& lifetime = StatsStore::instance().aggregate;
            for (const GradientStop* stop : coloured) {
                const uint32_t key = uint32_t(colourUsageKey(stop->colour.r, stop->colour.g, stop->colour.b));
                for (PaintStats* record : {&doc->stats, &lifetime}) {
                    record->colourWeight[key] += share;
                    record->colourUses[key] += 1;
                }
            }
        }
    }

    doc->modified = true;
    if (mask)
        host_.maskChanged();
    host_.strokeCompleted();
    return true;
}

} // namespace vesk
