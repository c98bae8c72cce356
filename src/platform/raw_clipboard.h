#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk::platform {

// The clipboard below Qt's image and MIME data, as the clipboard image reader walks it when
// neither decodes: opened for one reading, its formats listed, and the blocks of the few
// formats it knows. On this system there is no lock and no owner, "PNG" is the MIME type
// "image/png" and a device-independent bitmap is an "image/bmp" file without its 14-byte
// file header; there is no metafile. Tests script their own. Main thread only.
class RawClipboard {
public:
    enum class Block { Png, DibV5, Dib, EnhancedMetafile };

    virtual ~RawClipboard() = default;

    // One try at opening; false while another program holds the clipboard.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Every format present, each as it is shown in a log line (a registered format as
    // "name(number)", a standard one as its number).
    virtual QStringList formats() = 0;
    // The clipboard owner's executable file name in lower case, or empty.
    virtual QString ownerProcessName() = 0;
    // The bytes of one known block; none when the format is absent or cannot be read.
    virtual std::optional<QByteArray> block(Block which) = 0;
};

// The system's clipboard through the application's QClipboard; needs a QGuiApplication.
class SystemRawClipboard final : public RawClipboard {
public:
    bool open() override;
    void close() override {}
    QStringList formats() override;
    QString ownerProcessName() override { return {}; }
    std::optional<QByteArray> block(Block which) override;

    // A BMP file's bytes as a clipboard DIB block: the 14-byte file header, which must start
    // with "BM", checked and stripped. None for anything shorter or otherwise.
    static std::optional<QByteArray> dibFromBmpFile(const QByteArray& file);
};

} // namespace vesk::platform
