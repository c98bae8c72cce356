/*
 * Answers clipboard questions through QClipboard, fetching the MIME data anew in each call, so
 * nothing is kept between open and close. A bitmap block is cut from the image/bmp bytes, a PNG is
 * passed on as it is, and the other two block kinds give none.
 */
#include "platform/raw_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vesk::platform {

namespace {

// The cast fails when there is no application object or it has no GUI, so the clipboard is not
// asked for then and callers get null.
const QMimeData* clipboardData() {
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    return clipboard ? clipboard->mimeData() : nullptr;
}

} // namespace

bool SystemRawClipboard::open() { return clipboardData() != nullptr; }

QStringList SystemRawClipboard::formats() {
    const QMimeData* data = clipboardData();
    return data ? data->formats() : QStringList{};
}

std::optional<QByteArray> SystemRawClipboard::dibFromBmpFile(const QByteArray& file) {
    constexpr qsizetype kFileHeader = 14;
    // The size test comes first so that both bytes exist when they are read. A file of exactly 14
    // bytes is refused, as nothing would follow its header; 15 bytes give a block of one.
    if (file.size() <= kFileHeader || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    return file.mid(kFileHeader);
}

std::optional<QByteArray> SystemRawClipboard::block(Block which) {
    const QMimeData* data = clipboardData();
    if (!data)
        return std::nullopt;
    switch (which) {
    case Block::Png:
        if (data->hasFormat(QStringLiteral("image/png")))
            return data->data(QStringLiteral("image/png"));
        return std::nullopt;
    case Block::Dib:
        if (data->hasFormat(QStringLiteral("image/bmp")))
            return dibFromBmpFile(data->data(QStringLiteral("image/bmp")));
        return std::nullopt;
    case Block::DibV5:
    case Block::EnhancedMetafile:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vesk::platform
