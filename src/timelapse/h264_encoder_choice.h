#pragma once

#include "timelapse/ffmpeg_location.h"

#include <QString>
#include <QStringList>

namespace vesk {

// The H.264 encoder a video is made with, and why the ones before it were passed over.
struct EncoderChoice {
    QString encoder;   // empty when none works
    QStringList args;  // its own quality arguments, given after "-pix_fmt" "yuv420p"
    QStringList tried; // "name: reason" per refused encoder, in order of preference
};

// The waits of one encoder test: it encodes a real (tiny) video, so it may take longer than a
// version probe.
inline FfmpegWaits encoderTestWaits() {
    return FfmpegWaits{5000, 30000, 2000};
}

// The first encoder, in a fixed order of preference, that writes a video of that size with the
// ffmpeg at path. A side below 2 (an undetermined size) is taken as 1280 x 720. Every answer,
// a failure too, is kept per path and size until the process ends; tried receives the refusals
// also on a cached answer. Main thread only; blocks while the tests run.
EncoderChoice chooseH264Encoder(const QString& ffmpegPath, int width, int height,
                                QStringList* tried = nullptr, const FfmpegWaits& waits = encoderTestWaits());

// Encodes two frames of a test pattern with one encoder into a file of the program's private
// temporary folder, which is removed again in every case. True when a non-empty file came out.
bool probeH264Encoder(const QString& ffmpegPath, const QString& encoder, const QStringList& encoderArgs,
                      int width, int height, QString* reason = nullptr,
                      const FfmpegWaits& waits = encoderTestWaits());

} // namespace vesk
