// libFuzzer target for the clipboard's raw stage: any bitmap, PNG or metafile block must give
// an image or a note, never a crash or an allocation larger than the block allows.
#include "io/clipboard_image.h"
#include "platform/raw_clipboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The first byte picks the block the rest of the input stands for.
class FuzzClipboard : public vesk::platform::RawClipboard {
public:
    Block kind = Block::Dib;
    QByteArray bytes;
    bool open() override { return true; }
    void close() override {}
    QStringList formats() override { return {QStringLiteral("8")}; }
    QString ownerProcessName() override { return {}; }
    std::optional<QByteArray> block(Block which) override {
        if (which != kind)
            return std::nullopt;
        return bytes;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    FuzzClipboard clip;
    clip.kind = vesk::platform::RawClipboard::Block(data[0] % 4);
    clip.bytes = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const vesk::ClipboardImage got = vesk::readWin32ClipboardImage(clip, [](int) {});
    if (got.image.isNull() == got.note.isEmpty())
        std::abort();
    // A bitmap never makes more pixels than its bytes can hold (24 bits each at the least).
    if (!got.image.isNull() && clip.kind != vesk::platform::RawClipboard::Block::Png &&
        int64_t(got.image.width()) * got.image.height() * 3 > int64_t(size))
        std::abort();
    return 0;
}
