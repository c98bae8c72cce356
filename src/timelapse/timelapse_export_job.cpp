/*
 * Turns the kept frames of a session into one MP4 per planned stream by running ffmpeg as a child
 * process, one run at a time. start checks the preconditions and plans the streams;
 * exportNextStream then sets up the next one and goes through runPrepareStage when its frame sizes
 * differ, or straight to runEncodeStage. From there process signals drive the job:
 * onFfmpegFinished moves from preparing to encoding, then to the next stream. The handlers share
 * members such as preparing_, outputPath_ and tempPath_, so the order of setting and clearing them
 * matters. Success, failure and cancel all report through emitFinished.
 */
#include "timelapse/timelapse_export_job.h"

#include "settings/app_settings.h"
#include "document/private_temp_folder.h"
#include "timelapse/ffmpeg_location.h"
#include "timelapse/h264_encoder_choice.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

namespace vesk {

namespace {

constexpr int kDefaultWatchdogMs = 15000;
// Characters of ffmpeg's error output quoted in a failure message, counted from its end.
constexpr int kStdErrShown = 1200;

// QString::number ignores the user's locale, so ffmpeg gets "1.500" with a point even where a
// comma is the decimal sign.
QString threeDecimals(double value) {
    return QString::number(value, 'f', 3);
}

} // namespace

// Built from the planned streams, so the list is empty until start has filled them. The names must
// be formed the same way as outputPath_ in exportNextStream.
QStringList TimelapseExportJob::plannedOutputs() const {
    QStringList paths;
    for (int s : streams_)
        paths << outputBase_ + QStringLiteral("_") + streamNames(s) + QStringLiteral(".mp4");
    return paths;
}

TimelapseExportJob::TimelapseExportJob(const TimelapseSession& session, const QString& outputPath, int fps,
                                       const QString& configuredFfmpeg, QObject* parent)
    : QObject(parent), session_(session), fps_(fps), configuredFfmpeg_(configuredFfmpeg) {
    // The stream name goes between base and extension, so a chosen "clip.MP4" becomes "clip" here
    // and "clip_canvas.mp4" later.
    outputBase_ = outputPath;
    if (outputBase_.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        outputBase_.chop(4);
    // Settings and edits are taken once, at construction; changing them afterwards does not alter
    // this job.
    AppSettings& settings = AppSettings::instance();
    aspectMode_ = settings.timelapseAspectMode();
    matteColour_ = settings.timelapseMatteColour();
    introPreview_ = settings.timelapseIntroPreview();
    // The result can be ignored: when there is no usable edits file the record holds its defaults,
    // which keep the whole session.
    TimelapseEdits::read(session_.folder, edits_);
    watchdog_ = new QTimer(this);
    watchdog_->setInterval(kDefaultWatchdogMs);
    connect(watchdog_, &QTimer::timeout, this, &TimelapseExportJob::checkStall);
}

TimelapseExportJob::~TimelapseExportJob() {
    // The child process object goes with the job and kills a running ffmpeg; the partial
    // video is left to whoever destroyed a running job.
    removeTempFile();
}

// A stall is declared after this many checks in a row without a new frame number, so the time
// allowed is roughly interval times ticks. Both are raised to at least 1.
void TimelapseExportJob::setStallWatchdog(int intervalMs, int ticks) {
    watchdog_->setInterval(std::max(1, intervalMs));
    stallLimit_ = std::max(1, ticks);
}

QString TimelapseExportJob::streamNames(int stream) {
    return timelapseStreamName(stream);
}

void TimelapseExportJob::start() {
    usableFrames_ = session_.availableFrames();
    if (usableFrames_ <= 0) {
        failLater(QStringLiteral("That session has no frames in it."));
        return;
    }
    ffmpegPath_ = resolveFfmpegPath(configuredFfmpeg_);
    if (ffmpegPath_.isEmpty()) {
        failLater(QStringLiteral(
            "ffmpeg was not found. Try downloading it in Prefs, download it manually from Google and set its "
            "location in Timelapse > Timelapse Preferences (or for technical users, put it on your PATH!)."));
        return;
    }
    QString reason;
    if (!probeFfmpeg(ffmpegPath_, &reason)) {
        failLater(
            QStringLiteral(
                "The ffmpeg here cannot run:\n%1\n\n%2\n\nthis is likely a build that needs libraries this "
                "system does not have - on its own it can do nothing. Install ffmpeg from your system's "
                "packages, or get a self-contained (static) build and set its location in Timelapse > "
                "Timelapse Preferences, or press \"Download FFmpeg\" there and let Vesk Paint fetch one "
                "for you.  Or get in touch through the Vesk Paint website")
                .arg(ffmpegPath_, reason));
        return;
    }

    // The intro adds one second, which is as many frames as the frame rate.
    const int introFrames = introPreview_ ? fpsUsed() : 0;
    bool sawFrames = false;
    for (int s = 0; s < kTimelapseStreamCount; ++s) {
        const QString name = streamNames(s);
        if (!session_.streamEnabled(s) || countContiguousFrames(session_.folder, name) <= 0)
            continue;
        // Set before the edits are applied, so that the error at the end can tell "everything is
        // trimmed or hidden" from "no stream had frames".
        sawFrames = true;
        const QList<int> kept =
            TimelapseEdits::includedFrames(edits_, usableFrames_, session_.mirroredFrames, s);
        if (kept.isEmpty())
            continue;
        const StreamFrameSizes sizes = surveyFrameSizes(session_, name, kept);
        streams_.append(s);
        keptByStream_.insert(s, kept);
        sizesByStream_.insert(s, sizes);
        // Progress counts frames handled in both stages. At 30 fps with an intro and 100 kept
        // frames, the encode is 130 units; if sizes differ and the kept frames run from 10 to 129,
        // the prepare stage adds 120, since it also goes through the dropped frames between them.
        // The total must match what onFfmpegFinished adds to unitsDone_, or the percentage drifts.
        totalUnits_ += introFrames + int(kept.size());
        if (sizes.sizesDiffer)
            totalUnits_ += kept.last() - kept.first() + 1;
    }
    if (!streams_.isEmpty()) {
        // exportNextStream advances the position before using it, so -1 makes it begin with stream
        // 0.
        streamPos_ = -1;
        exportNextStream();
        return;
    }
    if (sawFrames)
        failLater(
            QStringLiteral("Every frame in this recording is trimmed/hidden, so the video can't be made!\n\n"
                           "Use \"Reset\" in the recordings browser to bring them all back."));
    else
        failLater(QStringLiteral("No streams were enabled to export!"));
}

StreamFrameSizes TimelapseExportJob::surveyFrameSizes(const TimelapseSession& session, const QString& stream,
                                                      const QList<int>& kept) {
    StreamFrameSizes sizes;
    bool any = false;
    for (int n : kept) {
        // QImageReader::size asks for the dimensions without decoding the picture, which matters
        // over a long recording. An unreadable file gives a negative size and is passed over.
        const QSize size = QImageReader(TimelapseSession::framePath(session.folder, n, stream)).size();
        if (size.width() < 0 || size.height() < 0)
            continue;
        if (!any) {
            sizes.first = size;
            sizes.largest = size;
            any = true;
        } else if (size != sizes.first) {
            sizes.sizesDiffer = true;
        }
        sizes.last = size;
        // Width and height grow separately, so the result can be a size no single frame has:
        // 800x600 and 600x900 give 800x900.
        sizes.largest = QSize(std::max(sizes.largest.width(), size.width()),
                              std::max(sizes.largest.height(), size.height()));
    }
    return sizes;
}

// Aspect mode 1 takes the size of the last frame, 2 that of the first, and any other value the
// largest extent. A result of -1 by -1 means no usable size, and exportNextStream then builds no
// scale filter.
QSize TimelapseExportJob::targetVideoSize(const StreamFrameSizes& sizes, int aspectMode) {
    if (sizes.largest.width() < 1 || sizes.largest.height() < 0)
        return {-1, -1};
    QSize size = aspectMode == 1 ? sizes.last : aspectMode == 2 ? sizes.first : sizes.largest;
    if (size.width() <= 0 || size.height() <= 0)
        size = sizes.first;
    if (size.width() < 0 || size.height() < 0)
        return {-1, -1};
    // yuv420p stores colour at half resolution, so both sides must be even. Clearing the lowest
    // bit turns 1081 into 1080; a side of 1 would become 0, so the smallest result is held at 2.
    auto even = [](int side) {
        side &= ~1;
        return side < 4 ? 2 : side;
    };
    return {even(size.width()), even(size.height())};
}

QString TimelapseExportJob::frameSelectExpression(int first, int last, const QList<int>& keep) {
    if (last < first)
        return QString();
    QList<int> dropped;
    auto it = keep.cbegin();
    for (int i = first; i <= last; ++i) {
        // The search resumes from the previous position, so keep must be in ascending order, as
        // includedFrames returns it.
        it = std::lower_bound(it, keep.cend(), i);
        if (it == keep.cend() || *it != i)
            dropped.append(i - first);
    }
    if (dropped.isEmpty())
        return QString();
    QStringList terms;
    for (qsizetype a = 0; a < dropped.size();) {
        qsizetype b = a;
        // Neighbouring numbers are joined into one term, so a long hidden stretch costs a single
        // between instead of one eq per frame.
        while (b + 1 < dropped.size() && dropped[b + 1] == dropped[b] + 1)
            ++b;
        if (b > a)
            terms.append(QStringLiteral("between(n,%1,%2)").arg(dropped[a]).arg(dropped[b]));
        else
            terms.append(QStringLiteral("eq(n,%1)").arg(dropped[a]));
        a = b + 1;
    }
    return QStringLiteral("not(") + terms.join(QLatin1Char('+')) + QStringLiteral(")");
}

void TimelapseExportJob::exportNextStream() {
    if (cancelled_)
        return;
    ++streamPos_;
    if (streamPos_ >= streams_.size()) {
        emit progress(100, QStringLiteral("Done"));
        emitFinished(true, QString());
        return;
    }
    const int s = streams_.at(streamPos_);
    streamName_ = streamNames(s);
    // Set before any process runs, because the failure, stall and cancel paths delete whatever
    // this names.
    outputPath_ = outputBase_ + QStringLiteral("_") + streamName_ + QStringLiteral(".mp4");
    currentFrame_ = 0;
    keptFrames_ = keptByStream_.value(s);
    const StreamFrameSizes sizes = sizesByStream_.value(s);
    // Planned streams always keep at least one frame.
    firstKept_ = keptFrames_.first();
    lastKept_ = keptFrames_.last();

    targetSize_ = targetVideoSize(sizes, aspectMode_);
    scaleFilter_.clear();
    if (targetSize_.width() > 0) {
        // The mask removes the alpha byte and the padding keeps leading zeros, so red 0, green 16,
        // blue 255 is written as 0x0010ff.
        const QString matte =
            QStringLiteral("0x%1").arg(matteColour_.rgb() & 0xffffff, 6, 16, QLatin1Char('0'));
        // The frame is fitted inside the target with its proportions kept, then centred on the
        // matte colour: 800x600 in a 1920x1080 target becomes 1440x1080 with a 240-pixel bar on
        // either side.
        scaleFilter_ = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,"
                                      "pad=%1:%2:(ow-iw)/2:(oh-ih)/2:color=%3")
                           .arg(targetSize_.width())
                           .arg(targetSize_.height())
                           .arg(matte);
    }
    selectFilters_.clear();
    const QString expression = frameSelectExpression(firstKept_, lastKept_, keptFrames_);
    // The quotes keep the commas inside the expression from being read as separators between
    // filters. select leaves the surviving frames at their old times, so settb and setpts renumber
    // them one frame apart; otherwise the gaps would be filled with repeated frames.
    if (!expression.isEmpty())
        selectFilters_ = {QStringLiteral("select='") + expression + QStringLiteral("'"),
                          QStringLiteral("settb=expr=1/%1").arg(fpsUsed()), QStringLiteral("setpts=N")};
    // The intro still is the last kept frame, so a trimmed or hidden ending does not show up in
    // the preview.
    introImage_ = TimelapseSession::framePath(session_.folder, lastKept_, streamName_);
    needsPrepare_ = sizes.sizesDiffer;
    if (needsPrepare_)
        runPrepareStage();
    else
        runEncodeStage();
}

int TimelapseExportJob::prepareFrameCount() const {
    return lastKept_ - firstKept_ + 1;
}

QString TimelapseExportJob::sequencePattern() const {
    // The image2 reader takes "%" as the start of a number field, so one in the folder is doubled.
    QString folder = session_.folder;
    // This has to happen before framePattern adds its own part, whose number field must keep its
    // single percent sign.
    folder.replace(QLatin1Char('%'), QLatin1String("%%"));
    return TimelapseSession::framePattern(folder, streamName_);
}

QString TimelapseExportJob::stageWord() const {
    return preparing_ ? QStringLiteral("preparing") : QStringLiteral("encoding");
}

// Stage 1 scales every frame of the kept range and nothing else. ffmpeg rebuilds its filters
// at each change of frame size, which would restart a select's frame count and a setpts's
// numbering, so the frames are picked only in stage 2, from a stream of one size.
void TimelapseExportJob::runPrepareStage() {
    // Clears any file left from an earlier stage, so a non-empty tempPath_ below proves that a new
    // one was created.
    removeTempFile();
    const QString folder = privateTempFolder();
    if (!folder.isEmpty()) {
        // All three values go into one arg call, which replaces the markers together; a "%2"
        // inside the folder name is therefore not taken for a marker.
        QTemporaryFile file(
            QStringLiteral("%1/vesk_tl_%2_%3_XXXXXX.mkv")
                .arg(folder, QString::number(QCoreApplication::applicationPid()), streamName_));
        // The object ends with this block but the file must outlive it, since ffmpeg writes it now
        // and reads it back in the encode stage. removeTempFile deletes it later. The -y below
        // lets ffmpeg overwrite the empty file.
        file.setAutoRemove(false);
        if (file.open())
            tempPath_ = file.fileName();
    }
    if (tempPath_.isEmpty()) {
        emitFinished(false,
                     QStringLiteral("There was no private temporary folder to prepare the %1 stream in, "
                                    "so the video could not be made.")
                         .arg(streamName_));
        return;
    }
    // The progress lines go to standard output, where onProgressOutput reads them. Frame rate and
    // start number are input options and have to stand before the -i they apply to.
    QStringList args = {QStringLiteral("-y"),
                        QStringLiteral("-progress"),
                        QStringLiteral("pipe:1"),
                        QStringLiteral("-nostats"),
                        QStringLiteral("-framerate"),
                        QString::number(fpsUsed()),
                        QStringLiteral("-start_number"),
                        QString::number(firstKept_),
                        QStringLiteral("-i"),
                        sequencePattern()};
    if (!scaleFilter_.isEmpty())
        args += {QStringLiteral("-vf"), scaleFilter_};
    // The frame limit stops the reader at the last kept frame; without it the image sequence would
    // be read on past the end trim.
    args += {QStringLiteral("-r"),
             QString::number(fpsUsed()),
             QStringLiteral("-c:v"),
             QStringLiteral("mjpeg"),
             QStringLiteral("-q:v"),
             QStringLiteral("2"),
             QStringLiteral("-pix_fmt"),
             QStringLiteral("yuvj420p"),
             QStringLiteral("-frames:v"),
             QString::number(prepareFrameCount()),
             tempPath_};
    // Must be set before reportProgress, which picks its frame count and wording by it.
    preparing_ = true;
    currentFrame_ = 0;
    reportProgress();
    runFfmpeg(args);
}

// How long the intro still is read. The cut takes exactly one second of it. The fade needs it
// until 1.5 s, but ffmpeg's xfade (seen with 5.1) repeats a frame of the timelapse and drops
// its last one when the still ends within about two frames of the fade's end, so the still
// runs on a while; the frame count still ends the video, so no frame of it shows past the fade.
double TimelapseExportJob::introSeconds(bool xfade) const {
    // At 30 fps the fade reads 1.5 + 1.0 = 2.5 seconds; at 2 fps three frames last longer than a
    // second, so it reads 1.5 + 1.5 = 3 seconds.
    return xfade ? 1.5 + std::max(1.0, 3.0 / fpsUsed()) : 1.0;
}

void TimelapseExportJob::runEncodeStage() {
    if (cancelled_)
        return;
    // Picking comes before scaling, so dropped frames are not scaled for nothing. After a prepare
    // stage the frames already have the target size and need only the picking.
    QStringList chain = selectFilters_;
    if (!needsPrepare_ && !scaleFilter_.isEmpty())
        chain.append(scaleFilter_);
    const int introFrames = introPreview_ ? fpsUsed() : 0;
    // Holds for both ways of joining the intro: the fade starts the main video at 1.0 s and concat
    // puts it after a one-second still, so the length is one second plus the kept frames.
    streamUnits_ = introFrames + int(keptFrames_.size());

    QStringList args = {QStringLiteral("-y"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                        QStringLiteral("-nostats")};
    // Both inputs begin at the first kept frame, so the numbers in the select expression mean the
    // same frames whichever one is read.
    if (needsPrepare_)
        args += {QStringLiteral("-i"), tempPath_};
    else
        args += {QStringLiteral("-framerate"), QString::number(fpsUsed()), QStringLiteral("-start_number"),
                 QString::number(firstKept_),  QStringLiteral("-i"),       sequencePattern()};

    if (introFrames > 0) {
        const bool xfade = ffmpegHasXfade(ffmpegPath_);
        // xfade also wants both inputs on one time base, so the intro gets the whole timing chain.
        const QString timing = QStringLiteral("format=yuv420p,fps=%1,settb=AVTB").arg(fpsUsed());
        QStringList mainChain = chain;
        mainChain.append(timing);
        QStringList introChain;
        // The still is read from the original picture file even after a prepare stage, so it
        // always needs its own scaling; both joining filters require inputs of equal size.
        if (!scaleFilter_.isEmpty())
            introChain.append(scaleFilter_);
        introChain.append(timing);
        const QString join =
            xfade ? QStringLiteral("[intro][main]xfade=transition=fade:duration=%1:offset=%2[v]")
                        .arg(threeDecimals(0.5), threeDecimals(1.0))
                  : QStringLiteral("[intro][main]concat=n=2:v=1:a=0[v]");
        // The still's path is a file name, not a pattern, even with a "%" in it. The option
        // belongs to the image2 reader, which ffmpeg would not pick by itself for a plain ".jpg".
        args += {QStringLiteral("-loop"),
                 QStringLiteral("1"),
                 QStringLiteral("-framerate"),
                 QString::number(fpsUsed()),
                 QStringLiteral("-t"),
                 threeDecimals(introSeconds(xfade)),
                 QStringLiteral("-f"),
                 QStringLiteral("image2"),
                 QStringLiteral("-pattern_type"),
                 QStringLiteral("none"),
                 QStringLiteral("-i"),
                 introImage_,
                 QStringLiteral("-filter_complex"),
                 QStringLiteral("[0:v]%1[main];[1:v]%2[intro];%3")
                     .arg(mainChain.join(QLatin1Char(',')), introChain.join(QLatin1Char(',')), join),
                 QStringLiteral("-map"),
                 QStringLiteral("[v]")};
    } else if (!chain.isEmpty()) {
        args += {QStringLiteral("-vf"), chain.join(QLatin1Char(','))};
    }

    QStringList tried;
    // The target size is part of the choice, as an encoder may work for small videos and refuse
    // large ones.
    const EncoderChoice choice =
        chooseH264Encoder(ffmpegPath_, targetSize_.width(), targetSize_.height(), &tried);
    if (choice.encoder.isEmpty()) {
        releaseProcess();
        QString text = QStringLiteral("None of the H.264 encoders in your copy of ffmpeg could make a %1x%2 "
                                      "video.\n\n")
                           .arg(targetSize_.width())
                           .arg(targetSize_.height());
        if (targetSize_.width() > 4096 || targetSize_.height() > 4096)
            text += QStringLiteral(
                "This video is bigger than most encoders will accept (about 4096 pixels a side is the usual "
                "ceiling). Lowering \"Maximum edge\" in Timelapse Preferences will bring it under - though "
                "that "
                "only affects new recordings, not this one, until i add video resizing.\n\n");
        text += QStringLiteral("A different ffmpeg might be a good solution, sorry for the hassle. A GPL "
                               "build carries libx264, a "
                               "software encoder that needs no graphics card and no driver, so it works "
                               "anywhere just a lil slower - "
                               "grab it online and point at it in Timelapse Preferences.\n\nTried: ");
        QStringList names;
        // Keeps the text before the first colon, so an entry such as "libx264: some reason" is
        // listed as "libx264".
        for (const QString& entry : tried)
            names.append(entry.section(QLatin1Char(':'), 0, 0));
        text += names.join(QStringLiteral(", "));
        text +=
            QStringLiteral("\n\nExactly why each one refused is in the log - \"Open log folder\" on the "
                           "Diagnostics page - send that to us by email (found on the Vesk Paint website).");
        emitFinished(false, text);
        return;
    }
    args += {QStringLiteral("-r"), QString::number(fpsUsed()), QStringLiteral("-c:v"),
             choice.encoder,       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    args += choice.args;
    // This limit ends the video at the planned length, however long the looped still is read.
    args += {QStringLiteral("-frames:v"), QString::number(streamUnits_), outputPath_};
    preparing_ = false;
    currentFrame_ = 0;
    reportProgress();
    runFfmpeg(args);
}

void TimelapseExportJob::runFfmpeg(const QStringList& arguments) {
    process_ = new QProcess(this);
    // Connected before the start, because a failure to launch may be signalled from within start
    // itself.
    connect(process_, &QProcess::readyReadStandardOutput, this, &TimelapseExportJob::onProgressOutput);
    connect(process_, &QProcess::finished, this, &TimelapseExportJob::onFfmpegFinished);
    connect(process_, &QProcess::errorOccurred, this, &TimelapseExportJob::onFfmpegError);
    // No frame number equals -1, so the first check of a run counts as movement and only sets the
    // starting point.
    lastSeenFrame_ = -1;
    stallTicks_ = 0;
    watchdog_->start();
    process_->start(ffmpegPath_, arguments, QIODevice::ReadWrite);
}

void TimelapseExportJob::onProgressOutput() {
    if (!process_)
        return;
    stdoutBuffer_ += QString::fromLatin1(process_->readAllStandardOutput());
    qsizetype newline;
    // Output arrives in arbitrary pieces, so only whole lines are taken and the rest waits in the
    // buffer: "fra" followed by "me=12" and a newline is read as frame 12.
    while ((newline = stdoutBuffer_.indexOf(QLatin1Char('\n'))) >= 0) {
        // Trimming also removes the carriage return that ends lines on Windows.
        const QString line = stdoutBuffer_.left(newline).trimmed();
        stdoutBuffer_.remove(0, newline + 1);
        if (!line.startsWith(QLatin1String("frame=")))
            continue;
        bool ok = false;
        const int frame = line.mid(6).trimmed().toInt(&ok);
        if (ok) {
            currentFrame_ = frame;
            reportProgress();
        }
    }
}

void TimelapseExportJob::reportProgress() {
    const int d = std::max(1, preparing_ ? prepareFrameCount() : streamUnits_);
    // ffmpeg's count is capped at the stage's own length, so a stage cannot run into the share of
    // the next.
    const int shown = std::min(currentFrame_, d);
    // With 250 units in total, 120 done in the prepare stage and the encode at frame 55, this
    // gives 175 * 100 / 250 = 70 percent.
    const int percent = std::clamp((unitsDone_ + shown) * 100 / std::max(1, totalUnits_), 0, 100);
    QString detail;
    if (streamPos_ >= 0 && streamPos_ < streams_.size())
        detail = QStringLiteral("%1 stream (%2 of %3)%4 - frame %5 of %6")
                     .arg(streamName_)
                     .arg(streamPos_ + 1)
                     .arg(std::max<qsizetype>(1, streams_.size()))
                     .arg(preparing_ ? QStringLiteral(" - preparing") : QString())
                     .arg(shown)
                     .arg(d);
    emit progress(percent, detail);
}

void TimelapseExportJob::onFfmpegFinished(int exitCode, QProcess::ExitStatus exitStatus) {
    if (cancelled_ || reported_)
        return;
    watchdog_->stop();
    const bool failed = exitStatus == QProcess::CrashExit || exitCode != 0;
    QString details;
    // The error text is read before releaseProcess drops the process object. The end is kept, as
    // ffmpeg usually names the fatal error last.
    if (failed && process_) {
        details = QString::fromLocal8Bit(process_->readAllStandardError());
        if (details.size() > kStdErrShown)
            details = details.right(kStdErrShown);
        if (details.isEmpty())
            details = QStringLiteral("ffmpeg exited with an error.");
    }
    // Taken before anything can move on to another stage, so the message names the one that
    // failed.
    const QString stage = stageWord();
    const QString stream = streamName_.isEmpty() ? QStringLiteral("video") : streamName_;
    releaseProcess();
    if (failed) {
        QFile::remove(outputPath_);
        removeTempFile();
        emitFinished(false,
                     QStringLiteral("ffmpeg failed while %1 the %2 stream:\n%3").arg(stage, stream, details));
        return;
    }
    // The temporary file stays in place here, because it is the input of the encode stage started
    // next.
    if (preparing_) {
        unitsDone_ += prepareFrameCount();
        runEncodeStage();
        return;
    }
    written_.append(outputPath_);
    // A finished video must no longer be named here: cancel deletes the file in outputPath_, and a
    // listener may call it during the progress signal that follows the last stream.
    outputPath_.clear();
    unitsDone_ += streamUnits_;
    removeTempFile();
    exportNextStream();
}

// A process that cannot be started emits no finished signal, so that case ends here.
// releaseProcess disconnects the process, which keeps a later finished signal from being handled
// as well.
void TimelapseExportJob::onFfmpegError(QProcess::ProcessError) {
    if (cancelled_ || reported_)
        return;
    const QString text = process_ ? process_->errorString() : QStringLiteral("unknown error");
    releaseProcess();
    emitFinished(false, QStringLiteral("could not run ffmpeg (") + text + QStringLiteral(")"));
}

void TimelapseExportJob::checkStall() {
    if (cancelled_ || !process_)
        return;
    // Any change in the frame number resets the count, so a slow encode is left alone as long as
    // it still advances between checks.
    if (currentFrame_ != lastSeenFrame_) {
        lastSeenFrame_ = currentFrame_;
        stallTicks_ = 0;
        return;
    }
    if (++stallTicks_ < stallLimit_)
        return;
    watchdog_->stop();
    // With a 15000 ms interval and a limit of 8 checks this is 120000 / 60000 = 2; part minutes
    // are cut off. The wider type keeps the product from overflowing.
    const int minutes = int(qint64(watchdog_->interval()) * stallLimit_ / 60000);
    releaseProcess();
    // Deleted only after the process has been ended, since Windows does not remove a file that
    // another program holds open.
    QFile::remove(outputPath_);
    removeTempFile();
    emitFinished(
        false,
        QStringLiteral("ffmpeg stopped responding while %1 the %2 stream - it sat on frame %3 for %4 mins "
                       "without writing anything, so i've force-stopped it.\n\nPlease send the log "
                       "(\"Open log folder\" on the Diagnostics page) to me by email (see the website "
                       "for the address), so I can fix it!")
            .arg(stageWord(), streamName_)
            .arg(currentFrame_)
            .arg(minutes));
}

void TimelapseExportJob::cancel() {
    if (cancelled_)
        return;
    // Set first, so that the handlers that test it return early if they are called from here on.
    cancelled_ = true;
    watchdog_->stop();
    if (process_) {
        // Disconnecting before the kill keeps the process's end from being reported as an ffmpeg
        // failure. The wait gives it up to three seconds to let go of the file deleted below.
        process_->disconnect(this);
        process_->kill();
        process_->waitForFinished(3000);
        process_->deleteLater();
        process_ = nullptr;
    }
    if (!outputPath_.isEmpty())
        QFile::remove(outputPath_);
    removeTempFile();
    // An empty message with a false result marks a cancel; the failure paths pass a text.
    emitFinished(false, QString());
}

void TimelapseExportJob::releaseProcess() {
    if (process_) {
        process_->disconnect(this);
        // Ended here rather than by the object's deletion, which would wait on it unbounded.
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(3000);
        }
        // Deletion is put off to the event loop, because this is reached from slots of the
        // process's own signals and deleting the sender there would crash.
        process_->deleteLater();
        process_ = nullptr;
    }
    // Half a line left from this run would otherwise be joined to the first output of the next.
    stdoutBuffer_.clear();
}

void TimelapseExportJob::removeTempFile() {
    if (!tempPath_.isEmpty()) {
        QFile::remove(tempPath_);
        tempPath_.clear();
    }
}

void TimelapseExportJob::failLater(const QString& message) {
    // Reporting from the event loop lets start return first, so a caller that connects to finished
    // just afterwards still hears of the failure. Passing this as context drops the call if the
    // job is destroyed before then.
    QTimer::singleShot(0, this, [this, message] { emitFinished(false, message); });
}

// A queued start failure and a cancel before it arrives would otherwise both report.
void TimelapseExportJob::emitFinished(bool ok, const QString& error) {
    if (reported_)
        return;
    // Set before the signal, so a listener that calls cancel from its slot does not cause a second
    // report.
    reported_ = true;
    // The list goes out on failure too, and names the streams completed before it.
    emit finished(ok, written_, error);
}

} // namespace vesk
