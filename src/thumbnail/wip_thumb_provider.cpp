#include "wip_thumb_provider.h"

#include "thumb_module.h"
#include "wip_trailer.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <new>

namespace vesk::thumb {

namespace {

template <typename T> void releaseAndClear(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

HRESULT seekTo(IStream* stream, std::uint64_t offset) {
    LARGE_INTEGER pos;
    pos.QuadPart = static_cast<LONGLONG>(offset);
    return stream->Seek(pos, STREAM_SEEK_SET, nullptr);
}

// Reads exactly count bytes; a stream that stops delivering before that is a damaged file.
HRESULT readFully(IStream* stream, unsigned char* buffer, ULONG count) {
    ULONG done = 0;
    while (done < count) {
        ULONG got = 0;
        const HRESULT hr = stream->Read(buffer + done, count - done, &got);
        if (FAILED(hr)) {
            return hr;
        }
        if (got == 0) {
            return E_FAIL;
        }
        done += got;
    }
    return S_OK;
}

} // namespace

WipThumbProvider::WipThumbProvider() {
    moduleAddRef();
}

WipThumbProvider::~WipThumbProvider() {
    releaseAndClear(m_stream);
    moduleRelease();
}

STDMETHODIMP WipThumbProvider::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IInitializeWithStream))) {
        *out = static_cast<IInitializeWithStream*>(this);
    } else if (IsEqualIID(iid, __uuidof(IThumbnailProvider))) {
        *out = static_cast<IThumbnailProvider*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) WipThumbProvider::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) WipThumbProvider::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

STDMETHODIMP WipThumbProvider::Initialize(IStream* stream, DWORD) {
    if (m_stream != nullptr) {
        return HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED);
    }
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    return stream->QueryInterface(__uuidof(IStream), reinterpret_cast<void**>(&m_stream));
}

HRESULT WipThumbProvider::decodeEmbeddedImage(IWICImagingFactory* factory, IWICBitmapSource** image) {
    *image = nullptr;

    STATSTG stat{};
    HRESULT hr = m_stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr)) {
        return hr;
    }
    const std::uint64_t size = stat.cbSize.QuadPart;
    if (size < kTrailerSize) {
        return E_FAIL;
    }

    unsigned char trailerBytes[kTrailerSize];
    hr = seekTo(m_stream, size - kTrailerSize);
    if (FAILED(hr)) {
        return hr;
    }
    hr = readFully(m_stream, trailerBytes, kTrailerSize);
    if (FAILED(hr)) {
        return hr;
    }
    const auto trailer = parseTrailer(trailerBytes, sizeof trailerBytes, size);
    if (!trailer) {
        return E_FAIL;
    }

    auto* bytes = new (std::nothrow) unsigned char[trailer->byteCount];
    if (bytes == nullptr) {
        return E_OUTOFMEMORY;
    }
    hr = seekTo(m_stream, imageOffset(*trailer, size));
    if (SUCCEEDED(hr)) {
        hr = readFully(m_stream, bytes, trailer->byteCount);
    }
    IStream* memory = nullptr;
    if (SUCCEEDED(hr)) {
        // The memory stream keeps its own copy of the bytes.
        memory = SHCreateMemStream(bytes, trailer->byteCount);
        if (memory == nullptr) {
            hr = E_OUTOFMEMORY;
        }
    }
    delete[] bytes;
    if (FAILED(hr)) {
        return hr;
    }

    IWICBitmapDecoder* decoder = nullptr;
    hr = factory->CreateDecoderFromStream(memory, nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
    memory->Release();
    if (FAILED(hr)) {
        return hr;
    }
    IWICBitmapFrameDecode* frame = nullptr;
    hr = decoder->GetFrame(0, &frame);
    decoder->Release();
    if (FAILED(hr)) {
        return hr;
    }

    // The header alone tells the size; a small PNG may declare a vast image, and nothing of it is
    // decoded unless it is the size the trailer promised, which is at most kMaxSide each way.
    UINT width = 0;
    UINT height = 0;
    hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr) && !decodedSizeAcceptable(*trailer, width, height)) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        frame->Release();
        return hr;
    }

    IWICFormatConverter* converter = nullptr;
    hr = factory->CreateFormatConverter(&converter);
    if (SUCCEEDED(hr)) {
        hr = converter->Initialize(frame, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                   0.0, WICBitmapPaletteTypeCustom);
    }
    frame->Release();
    if (FAILED(hr)) {
        releaseAndClear(converter);
        return hr;
    }
    *image = converter;
    return S_OK;
}

STDMETHODIMP WipThumbProvider::GetThumbnail(UINT cx, HBITMAP* bitmap, WTS_ALPHATYPE* alphaType) {
    if (bitmap == nullptr || alphaType == nullptr) {
        return E_POINTER;
    }
    *bitmap = nullptr;
    *alphaType = WTSAT_UNKNOWN;
    if (m_stream == nullptr) {
        return E_UNEXPECTED;
    }
    if (cx == 0) {
        return E_INVALIDARG;
    }

    IWICImagingFactory* factory = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IWICImagingFactory), reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        return hr;
    }

    IWICBitmapSource* image = nullptr;
    hr = decodeEmbeddedImage(factory, &image);
    if (FAILED(hr)) {
        factory->Release();
        return hr;
    }

    UINT width = 0;
    UINT height = 0;
    hr = image->GetSize(&width, &height);
    if (SUCCEEDED(hr) && (width == 0 || height == 0)) {
        hr = E_FAIL;
    }
    if (FAILED(hr)) {
        image->Release();
        factory->Release();
        return hr;
    }

    const ThumbSize fit = fitWithin(width, height, cx);
    if (fit.width != width || fit.height != height) {
        IWICBitmapScaler* scaler = nullptr;
        HRESULT scaled = factory->CreateBitmapScaler(&scaler);
        if (SUCCEEDED(scaled)) {
            scaled = scaler->Initialize(image, fit.width, fit.height, WICBitmapInterpolationModeFant);
        }
        if (SUCCEEDED(scaled)) {
            image->Release();
            image = scaler;
            width = fit.width;
            height = fit.height;
        } else {
            // An unscaled thumbnail is still better than none; the shell scales it itself.
            releaseAndClear(scaler);
        }
    }

    // Sides are at most kMaxSide here, but the byte count is worked out in 64 bits all the same.
    const auto byteCount = bitmapByteCount(width, height);
    if (!byteCount) {
        image->Release();
        factory->Release();
        return E_OUTOFMEMORY;
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (dib == nullptr || pixels == nullptr) {
        if (dib != nullptr) {
            DeleteObject(dib);
        }
        image->Release();
        factory->Release();
        return E_OUTOFMEMORY;
    }

    hr = image->CopyPixels(nullptr, width * 4u, *byteCount, static_cast<BYTE*>(pixels));
    image->Release();
    factory->Release();
    if (FAILED(hr)) {
        DeleteObject(dib);
        return hr;
    }
    *bitmap = dib;
    *alphaType = WTSAT_ARGB;
    return S_OK;
}

} // namespace vesk::thumb
