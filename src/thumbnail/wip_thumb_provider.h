#pragma once

// The shell thumbnail handler for .wip files: given the file's stream, it reads the thumbnail trailer,
// decodes the embedded image through the Windows Imaging Component and returns it as a 32-bit
// premultiplied BGRA bitmap no larger than the size asked for. Windows only.
//
// Threads: the shell hands one provider one stream and does not share it between threads, so a
// provider takes no locks; only its reference count is interlocked.

#include <windows.h>

#include <propsys.h>
#include <thumbcache.h>

struct IWICBitmapSource;
struct IWICImagingFactory;

namespace vesk::thumb {

class WipThumbProvider final : public IInitializeWithStream, public IThumbnailProvider {
public:
    // Starts with one reference and no stream, and counts itself in the module count until destroyed.
    WipThumbProvider();
    WipThumbProvider(const WipThumbProvider&) = delete;
    WipThumbProvider& operator=(const WipThumbProvider&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Keeps the stream for the provider's life; a second call fails and keeps the first stream.
    STDMETHODIMP Initialize(IStream* stream, DWORD mode) override;

    // Rereads the trailer and the image on every call. Fails with E_FAIL for a missing or invalid
    // trailer, and passes on the errors of the stream, the imaging component and GDI.
    STDMETHODIMP GetThumbnail(UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alphaType) override;

private:
    ~WipThumbProvider();

    // The embedded image as premultiplied BGRA, checked against the trailer's size before any pixel
    // is decoded.
    HRESULT decodeEmbeddedImage(IWICImagingFactory* factory, IWICBitmapSource** image);

    LONG volatile m_refs = 1;
    IStream* m_stream = nullptr;
};

} // namespace vesk::thumb
