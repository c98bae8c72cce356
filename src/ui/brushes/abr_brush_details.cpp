// The ".abr" inspector's detail column: the tip, the stroke preview painted by the real engine
// on a throw-away document, the property rows and the import summary of one brush.
#include "brush/brush_engine.h"
#include "brush/brush_preset.h"
#include "brush/tablet_input.h"
#include "document/document.h"
#include "document/layers/layer_stack.h"
#include "document/tiles/tile.h"
#include "document/tiles/tiled_canvas.h"
#include "library/abr_import.h"
#include "ui/brushes/abr_inspector_dialog.h"

#include <QApplication>
#include <QCursor>
#include <QGroupBox>
#include <QImage>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

namespace {

// Turns the brush at one index of set_ into everything the detail column shows. showBrushDetails
// drives it: it sets the tip picture, asks renderPreview for the stroke, then rebuilds the
// property rows, the summary and the raw descriptor text. The free functions only turn an AbrBrush
// into text or settings and never touch the dialog. renderPreview converts the brush to a preset,
// paints into a Document of its own and flattens the result to a pixmap, which previewCache_ keeps
// by brush index.
constexpr int kPreviewWidth = 620;
constexpr int kPreviewHeight = 140;
constexpr int kPreviewTileSize = 256;
constexpr float kPreviewMaxSize = 63.0f;
constexpr float kPreviewMinSize = 2.0f;
constexpr int kPreviewSamples = 90;

const QString kPreviewStyle = QStringLiteral("background-color: #1a1a1a; border: 1px solid #333;");

QString utf8(const std::string& s) {
    return QString::fromStdString(s);
}

QString yesDash(bool on) {
    return on ? QStringLiteral("Yes") : QStringLiteral("-");
}

// The value is already a percentage, not a fraction: 12.6 gives "13%". Callers holding a fraction
// multiply by 100 first.
QString percentOr(float value, bool present) {
    return abrValueOrDash(abrPercentText(value), present);
}

QString wholeOr(float value, bool present) {
    return abrValueOrDash(QString::number(qRound(value)), present);
}

// Adding a half before the cut rounds to the nearest byte: 0.5 becomes 128. Nothing is clamped, so
// the input has to lie in 0..1 for the result to be a byte.
int colourByte(float v) {
    return int(v * 255.0f + 0.5f);
}

// The wait cursor for as long as a preview renders, whatever way the render ends.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each push here needs exactly one pop in the
    // destructor.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would pop the cursor stack a second time for a single push.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

TabletInput previewSample(float x, float y, float pressure) {
    TabletInput input;
    input.x = x;
    input.y = y;
    input.pressure = pressure;
    return input;
}

} // namespace

// Any class other than the two named here, an empty one included, ends as unsupported.
QString abrTipClassName(const std::string& tipClass) {
    if (tipClass == "dBrush")
        return QStringLiteral("Bristle tip (simulated)");
    if (tipClass == "dTips")
        return QStringLiteral("Erodible tip (simulated)");
    return QStringLiteral("Unsupported tip");
}

QString abrPercentText(float value) {
    return QStringLiteral("%1%").arg(qRound(value));
}

// The caller has formatted the value before present is looked at, so the text must be buildable
// even for a setting the brush lacks; it is then dropped for a dash.
QString abrValueOrDash(const QString& value, bool present) {
    return present ? value : QStringLiteral("-");
}

// Joins the targets in a fixed order, so a brush with size and flow pressure reads "size, flow".
QString abrPressureTargets(const AbrBrush& b) {
    QStringList targets;
    if (b.sizePressure)
        targets << QStringLiteral("size");
    if (b.opacityPressure)
        targets << QStringLiteral("opacity");
    if (b.flowPressure)
        targets << QStringLiteral("flow");
    return targets.isEmpty() ? QStringLiteral("-") : targets.join(QStringLiteral(", "));
}

// Adds the same 50 rows for every brush, with a dash where a setting is absent. The count and
// order stay fixed, so at a given column count a property keeps its place in the grid from one
// brush to the next. A row added here should be matched in the reserve below.
std::vector<std::pair<QString, QString>> abrPropertyRows(const AbrBrush& b) {
    const bool sampled = b.sampled != 0;
    std::vector<std::pair<QString, QString>> rows;
    rows.reserve(50);
    const auto add = [&rows](const char* label, const QString& value) {
        rows.emplace_back(QString::fromLatin1(label), value);
    };

    // The order of the tests decides the text: a brush without a bitmap is round whatever its
    // other flags say, and a simulated tip is named by its class even when tipUsable is set.
    QString type;
    if (!sampled)
        type = QStringLiteral("Round (parametric)");
    else if (b.simulatedTip != 0)
        type = abrTipClassName(b.tipClass);
    else if (b.tipUsable)
        type = b.mixer ? QStringLiteral("Sampled bitmap (mixer brush)") : QStringLiteral("Sampled bitmap");
    else
        type = abrTipClassName(b.tipClass);
    add("Type", type);
    add("Tip class", abrValueOrDash(utf8(b.tipClass), !b.tipClass.empty()));
    add("Dimensions", abrValueOrDash(QStringLiteral("%1 x %2 px").arg(b.width).arg(b.height),
                                     b.width >= 1 && b.height >= 1));
    // Bitmap tips take the diameter from the descriptor, where zero or less means none was given;
    // round tips have their own field and show it as it is.
    add("Diameter",
        sampled ? abrValueOrDash(QStringLiteral("%1 px").arg(b.descriptorDiameter), b.descriptorDiameter > 0)
                : QStringLiteral("%1 px").arg(b.diameter));
    add("Spacing", QStringLiteral("%1%").arg(b.spacing));
    add("Roundness", QStringLiteral("%1%").arg(b.roundness));
    add("Angle", sampled
                     ? abrValueOrDash(QStringLiteral("%1 deg").arg(qRound(b.angleDegrees)), b.hasAngleDegrees)
                     : QStringLiteral("%1 deg").arg(b.angle));
    add("Hardness", sampled ? QStringLiteral("- (bitmap)") : QStringLiteral("%1%").arg(b.hardness));
    const QString flip =
        QString(b.flipX ? QStringLiteral("X") : QString()) + (b.flipY ? QStringLiteral("Y") : QString());
    add("Flip", flip.isEmpty() ? QStringLiteral("-") : flip);
    add("Min size", percentOr(b.minimumDiameter, b.hasMinimumDiameter));
    QString rotation = QStringLiteral("-");
    if (b.angleControl == 1)
        rotation = QStringLiteral("Pen tilt");
    else if (b.angleControl == 2)
        rotation = QStringLiteral("Stroke direction");
    else if (b.angleControl == 3)
        rotation = QStringLiteral("Initial direction");
    add("Rotation", rotation);
    add("Pen pressure", abrPressureTargets(b));
    add("Build up", yesDash(b.buildUp));
    add("Wet edges", yesDash(b.wetEdges));
    add("Noise", yesDash(b.noise));
    add("Size jitter", percentOr(b.sizeJitter, b.hasSizeJitter));
    add("Angle jitter", percentOr(b.angleJitter, b.hasAngleJitter));
    add("Roundness jitter", percentOr(b.roundnessJitter, b.hasRoundnessJitter));
    add("Roundness min", percentOr(b.minimumRoundness, b.hasMinimumRoundness));
    add("Opacity min", percentOr(b.opacityMinimum, b.hasOpacityMinimum));
    add("Opacity jitter", percentOr(b.opacityJitter, b.hasOpacityJitter));
    add("Flow min", percentOr(b.flowMinimum, b.hasFlowMinimum));
    add("Flow jitter", percentOr(b.flowJitter, b.hasFlowJitter));
    add("Hue jitter", percentOr(b.hueJitter, b.hasHueJitter));
    add("Saturation jitter", percentOr(b.saturationJitter, b.hasSaturationJitter));
    add("Brightness jitter", percentOr(b.brightnessJitter, b.hasBrightnessJitter));
    add("FG/BG jitter", percentOr(b.fgBgJitter, b.hasFgBgJitter));
    add("Saturation", percentOr(b.purity, b.hasPurity));
    add("Colour per tip", yesDash(b.colourPerTip));
    add("Palette", b.hasColours ? QStringLiteral("fg %1,%2,%3")
                                      .arg(colourByte(b.foreground[0]))
                                      .arg(colourByte(b.foreground[1]))
                                      .arg(colourByte(b.foreground[2]))
                                : QStringLiteral("-"));
    // Unlike the jitters, scatter is held as a fraction: 0.75 with a count of 2 reads "75%, count
    // 2".
    add("Scatter", b.scatterOn ? QStringLiteral("%1%2, count %3")
                                     .arg(QString::number(qRound(b.scatter * 100.0f)), QStringLiteral("%"),
                                          QString::number(b.count))
                               : QStringLiteral("-"));
    add("Both axes", yesDash(b.scatterOn && b.scatterBothAxes));
    add("Count jitter", percentOr(b.countJitter, b.hasCountJitter));
    add("Texture", b.textured
                       ? (b.patternName.empty() ? QStringLiteral("(unnamed pattern)") : utf8(b.patternName))
                       : QStringLiteral("-"));
    // The texture values have no presence flags of their own, so textured stands for all of them;
    // the dual rows further down use dualOn the same way.
    add("Texture scale", percentOr(b.textureScale, b.textured));
    add("Texture depth", percentOr(b.textureDepth, b.textured));
    add("Texture bright", wholeOr(b.textureBrightness, b.textured));
    add("Texture contrast", wholeOr(b.textureContrast, b.textured));
    add("Texture invert", yesDash(b.textured && b.textureInvert));
    add("Texture each tip", yesDash(b.textured && b.textureEachTip));
    add("Texture mode", abrValueOrDash(utf8(b.textureBlendKey), b.textured && !b.textureBlendKey.empty()));
    QString dual = QStringLiteral("-");
    if (b.dualOn)
        dual = b.dualSampled ? QStringLiteral("sampled %1 x %2").arg(b.dualWidth).arg(b.dualHeight)
                             : QStringLiteral("round");
    add("Dual brush", dual);
    add("Dual size",
        abrValueOrDash(QStringLiteral("%1 px").arg(b.dualDiameter), b.dualOn && b.dualDiameter > 0));
    add("Dual spacing", percentOr(b.dualSpacing, b.dualOn));
    // Another fraction, scaled here because percentOr expects a percentage.
    add("Dual scatter", percentOr(b.dualScatter * 100.0f, b.dualOn));
    add("Dual count", abrValueOrDash(QString::number(b.dualCount), b.dualOn));
    add("Dual mode", abrValueOrDash(utf8(b.dualBlendKey), b.dualOn && !b.dualBlendKey.empty()));
    // "No" is a real answer for a bitmap tip, while the dash says the setting does not apply to a
    // round one.
    add("Anti-alias",
        sampled ? (b.antiAlias ? QStringLiteral("Yes") : QStringLiteral("No")) : QStringLiteral("-"));
    add("Bit depth", sampled ? QStringLiteral("%1-bit").arg(b.depth) : QStringLiteral("-"));
    add("Mixer brush", yesDash(b.mixer));
    return rows;
}

// The first matching case wins: an unusable tip returns at once with its reason, then come
// simulated tips, brushes with a descriptor, plain bitmaps and plain round tips. Notes are
// appended to each case but the first. The result is markup, so the label showing it must be in
// rich text mode.
QString abrImportSummary(const AbrBrush& b) {
    // Notes carry names and reasons taken from the file; they enter the rich text escaped.
    if (!b.tipUsable)
        return QStringLiteral("<span style='color:#d66'>Cannot import: ") + utf8(b.note).toHtmlEscaped() +
               QStringLiteral("</span>");
    const bool sampled = b.sampled != 0;
    QString text;
    if (b.simulatedTip != 0) {
        text = QStringLiteral(
            "<span style='color:#d6b34a'>Imported with its settings, but this tip is simulated: "
            "the brush won't be usable yet.</span>");
    } else if (b.fromDescriptor) {
        // The list grows by what the brush really carries: a round tip with rotation and scatter
        // ends in "angle, rotation, scatter".
        QString list = sampled ? QStringLiteral("tip shape, name, spacing, size, angle")
                               : QStringLiteral("round tip, name, spacing, size, hardness, angle");
        if (b.angleControl > 0)
            list += QStringLiteral(", rotation");
        if (b.scatterOn)
            list += QStringLiteral(", scatter");
        // A texture whose pattern is missing is left out of the list of imported things.
        if (b.textured && !b.patternMissing)
            list += QStringLiteral(", texture");
        if (b.mixer)
            list += QStringLiteral(", mixer blending");
        if (b.opacityPressure || b.flowPressure)
            list += QStringLiteral(", pen pressure");
        // Any one of the four flags is enough, and the word is added once.
        if (b.hasOpacityMinimum || b.hasOpacityJitter || b.hasFlowMinimum || b.hasFlowJitter)
            list += QStringLiteral(", transfer");
        if (b.hasSizeJitter || b.hasAngleJitter)
            list += QStringLiteral(", shape jitter");
        text = QStringLiteral("<span style='color:#6cc06c'>Imported: ") + list + QStringLiteral(".</span>");
    } else if (sampled) {
        text = QStringLiteral("<span style='color:#6cc06c'>Imported: brush tip shape + spacing.</span>");
    } else {
        text = QStringLiteral(
            "<span style='color:#6cc06c'>Imported as a round tip: size, hardness, spacing.</span>");
    }
    if (!b.notes.empty()) {
        text += b.simulatedTip != 0 ? QStringLiteral("<br><span style='color:#d6b34a'>Notes:")
                                    : QStringLiteral("<br><span style='color:#d6b34a'>Not an exact match:");
        for (const std::string& note : b.notes)
            text += QStringLiteral("<br>&nbsp;&nbsp;- ") + utf8(note).toHtmlEscaped();
        text += QStringLiteral("</span>");
    }
    return text;
}

// Shrinks a large brush to fit the strip while keeping its look: the lengths and the texture scale
// all take the same factor. A size of 252 gives k = 0.25, so the size becomes 63 and a minimum
// size of 40 becomes 10. Scaling size alone would change the proportions between tip, texture and
// dual tip.
BrushSettings abrPreviewSettings(const BrushPreset& preset) {
    BrushSettings s = BrushSettings::fromPreset(preset);
    if (s.size > kPreviewMaxSize) {
        const float k = kPreviewMaxSize / s.size;
        s.size *= k;
        s.minSizePx *= k;
        s.texture.scale *= k;
        s.dual.size *= k;
    }
    // Tiny brushes are raised to 2 so that the stroke leaves something to see; the other lengths
    // are not scaled up with it.
    s.size = std::max(s.size, kPreviewMinSize);
    return s;
}

// The index counts in set_.brushes and comes from the list item's user data. One out of range
// leaves the column as it was.
void AbrInspectorDialog::showBrushDetails(int32_t index) {
    if (index < 0 || size_t(index) >= set_.brushes.size())
        return;
    const AbrBrush& brush = set_.brushes[size_t(index)];

    // 1. The tip, large.
    tipImageLabel_->setPixmap(brush.sampled ? abrSampledTipPixmap(brush, 200)
                                            : abrRoundTipPixmap(brush, 200));

    // 2. The stroke it paints.
    QPixmap stroke;
    {
        // The inner block ends the wait cursor as soon as the render returns, before the labels
        // are updated.
        const WaitCursor wait;
        stroke = renderPreview(index);
    }
    if (stroke.isNull()) {
        // A null pixmap is renderPreview's sign that there is no stroke to show. A QLabel holds
        // either a picture or a text, so the old picture gives way to the sentence below.
        previewLabel_->setPixmap(QPixmap());
        previewLabel_->setText(
            brush.simulatedTip != 0
                ? QStringLiteral("This tip is simulated - it imports, but it can't be used..yet!")
                : QStringLiteral("No stroke preview for this brush."));
        // A style sheet is replaced as a whole, so the tile style has to be repeated in front of
        // the text style. Joining them works because kPreviewStyle ends in a semicolon.
        previewLabel_->setStyleSheet(kPreviewStyle + QStringLiteral("color: #888; font-size: 11px;"));
    } else {
        previewLabel_->setText(QString());
        previewLabel_->setPixmap(stroke);
        // Puts the plain tile style back after a brush that showed a sentence.
        previewLabel_->setStyleSheet(kPreviewStyle);
    }

    // 3. and 4. Its properties.
    properties_.clear();
    // The old labels must go before layoutProperties runs: it fills the grid from the first cell
    // again and would lay new labels over the old ones.
    clearPropertiesGrid();
    for (const auto& [label, value] : abrPropertyRows(brush))
        addProperty(label, value);
    layoutProperties();

    // 5. What the import keeps.
    summaryLabel_->setText(abrImportSummary(brush));

    // 6. The raw descriptor, for telling why a brush came out as it did.
    if (!brush.debugText.empty()) {
        debugLabel_->setText(QStringLiteral("debug - raw dynamics descriptors:\n") + utf8(brush.debugText));
        debugBox_->show();
    } else {
        debugLabel_->clear();
        debugBox_->hide();
    }
}

// Returns the stroke picture, or a null pixmap when there is none. Failures are cached too, so a
// brush that can't be converted or leaves no paint is not tried again at every selection; only an
// index out of range is answered without a cache entry.
QPixmap AbrInspectorDialog::renderPreview(int32_t index) {
    if (const auto it = previewCache_.find(index); it != previewCache_.end())
        return it->second;
    if (index < 0 || size_t(index) >= set_.brushes.size())
        return QPixmap();

    QPixmap result;
    BrushPreset preset;
    // When the conversion fails, result stays null and goes into the cache that way.
    if (abrBrushToPreset(set_.brushes[size_t(index)], &set_, preset)) {
        Document doc(kPreviewWidth, kPreviewHeight, kPreviewTileSize, 0, CanvasShape::Rectangle);
        doc.layers->setTilePaging(false);

        BrushEngine engine;
        engine.cpuOnly = true;
        engine.setRasterThreads(1); // a small preview: the threads would cost more than they save
        engine.settings = abrPreviewSettings(preset);
        // Without saved colours the stroke is white, which stands out on the dark strip.
        const Colour paint = preset.saveColours ? preset.foreground : Colour{1.0f, 1.0f, 1.0f, 1.0f};
        engine.colour = paint;
        engine.foregroundColour = paint;

        // A thin start, full pressure through the middle third and a thin end, along one
        // sine wave across the strip.
        doc.beginStroke(engine, previewSample(24.0f, 70.0f, 0.05f));
        for (int i = 1; i <= kPreviewSamples; ++i) {
            // The last sample, i = 90, gives t = 1, the far end of the strip.
            const double t = double(i) / kPreviewSamples;
            // The factor 1.15 lifts the sine above 1 so that the clamp makes a plateau, from about
            // t = 0.34 to 0.66. The lower bound keeps the last sample, where the sine is zero, at
            // a pressure of 0.03.
            const float pressure = float(std::clamp(std::sin(t * std::numbers::pi) * 1.15, 0.03, 1.0));
            // Runs from 24 to 596, which leaves a margin of 24 at both ends of the 620 wide strip.
            const float x = float(t * 572.0 + 24.0);
            // The wave swings 18.2 about the middle of the strip, from 51.8 to 88.2, so there is
            // equal room for the tip above and below.
            const float y = float(std::sin(t * 6.0) * 18.2 + 70.0);
            doc.continueStroke(engine, previewSample(x, y, pressure), 1.0f);
        }
        // Has to come before the read-back, which takes its pixels from the canvas tiles.
        doc.commitStrokeBuffer();

        QImage image(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
        image.fill(QColor(QStringLiteral("#1a1a1a")));
        // Stays false when no pixel gets visible paint; the caller then shows a sentence instead
        // of an empty strip.
        bool drawn = false;
        if (TiledCanvas* canvas = doc.editTargetCanvas()) {
            const int tile = canvas->tileSize();
            // The smaller of strip and canvas bounds the loops, so neither the image line nor the
            // tile lookup is read past its end.
            const int w = std::min(kPreviewWidth, int(canvas->width()));
            const int h = std::min(kPreviewHeight, int(canvas->height()));
            // The fill colour #1a1a1a as a fraction, 26 / 255. The two must change together, or
            // soft edges would be blended towards another grey than the one around them.
            constexpr float kBackdrop = 0.10196079f;
            for (int y = 0; y < h; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < w; ++x) {
                    // Splits the pixel into tile and offset: with tiles of 256, x = 300 is offset
                    // 44 in tile 1. A tile that doesn't exist holds no paint, so the fill shows
                    // through.
                    const std::shared_ptr<Tile> t = canvas->findTile(x / tile, y / tile);
                    if (!t)
                        continue;
                    const Colour c = t->colourAt(x % tile, y % tile);
                    const float a = std::clamp(c.a, 0.0f, 1.0f);
                    // Paint this thin would round back to the backdrop: even white at 0.002 adds
                    // less than half a level to 26. Skipping it also keeps it from counting as
                    // drawn.
                    if (a <= 0.002f)
                        continue;
                    // Blends the paint over the backdrop, with the colour not yet multiplied by
                    // its alpha: white at 0.4 gives 102 + 15.6, rounded to 118.
                    const auto channel = [a](float v) {
                        return int(std::lround(a * std::clamp(v, 0.0f, 1.0f) * 255.0f +
                                               (1.0f - a) * kBackdrop * 255.0f));
                    };
                    line[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
                    drawn = true;
                }
            }
        }
        // The strip is thrown away, so the stroke is taken back rather than ended: ending it
        // would count a stroke nobody painted in the painter's lifetime statistics.
        doc.cancelStroke(engine);
        if (drawn)
            result = QPixmap::fromImage(image);
    }
    previewCache_[index] = result;
    return result;
}

} // namespace vesk
