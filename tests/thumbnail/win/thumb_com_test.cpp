// Drives VeskPaintThumb.dll the way the shell does, under wine: the class object, the provider, the
// thumbnails of crafted .wip files, the unload count and the per-user registration.
//
//   thumb_com_test                       every check below, on the library beside this program
//   thumb_com_test --expect-registered   only that the registry holds the handler (after regsvr32)
//   thumb_com_test --expect-unregistered only that it is gone again (after regsvr32 /u)
//
// Wine 8 ignores classes registered under HKCU when activating COM objects, so the class object is
// taken from DllGetClassObject directly; its scaler picks the nearest pixel whatever mode is asked
// for, so pixels are compared only in flat areas.

#include "check.h"
#include "crafted_files.h"

#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <shlwapi.h>
#include <thumbcache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace thumbtest;

namespace {

// {7FE51BBA-876D-4D93-8DCA-A9CB42821494}, written out here apart from the library's own copy.
const CLSID kHandlerClsid = {0x7fe51bba, 0x876d, 0x4d93, {0x8d, 0xca, 0xa9, 0xcb, 0x42, 0x82, 0x14, 0x94}};
// Differs from kHandlerClsid only in the last byte, 0x95 instead of 0x94, so a comparison of just
// part of the identifier would be caught.
const CLSID kOtherClsid = {0x7fe51bba, 0x876d, 0x4d93, {0x8d, 0xca, 0xa9, 0xcb, 0x42, 0x82, 0x14, 0x95}};

// These paths are relative to HKEY_CURRENT_USER, the root that readValue, keyExists and keyCounts
// open.
const wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{7FE51BBA-876D-4D93-8DCA-A9CB42821494}";
const wchar_t kServerKey[] =
    L"Software\\Classes\\CLSID\\{7FE51BBA-876D-4D93-8DCA-A9CB42821494}\\InprocServer32";
const wchar_t kShellExParent[] = L"Software\\Classes\\.wip\\ShellEx";
const wchar_t kShellExKey[] = L"Software\\Classes\\.wip\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}";

using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using PlainFn = HRESULT(STDAPICALLTYPE*)();

// The module and its entry points. path comes from the loaded module itself and is what the
// registry must later name as the server. The module is not freed here, so the pointers stay
// usable until the process ends.
struct Library {
    HMODULE module = nullptr;
    std::wstring path;
    GetClassObjectFn getClassObject = nullptr;
    PlainFn canUnloadNow = nullptr;
    PlainFn registerServer = nullptr;
    PlainFn unregisterServer = nullptr;
};

// GetProcAddress's generic function type goes through void (*)() to the export's real one.
template <typename Fn> Fn exported(HMODULE module, const char* name) {
    // A missing export stays null through both casts; loadLibrary then checks the four together.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// For messages only: characters from 128 up become '?', so different paths can look alike.
// Comparisons use the wide strings.
std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) {
        s.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return s;
}

// The + 1 keeps the separator. If there were none, npos + 1 would wrap to 0 and leave the bare
// file name.
std::wstring libraryPathBesideMe() {
    wchar_t exe[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring dir(exe, n);
    return dir.substr(0, dir.find_last_of(L"\\/") + 1) + L"VeskPaintThumb.dll";
}

// On false, main skips all tests, since each of them calls through these pointers without checking
// them.
bool loadLibrary(Library& lib) {
    lib.module = LoadLibraryW(libraryPathBesideMe().c_str());
    if (!CHECK(lib.module != nullptr, narrow(libraryPathBesideMe()))) {
        return false;
    }
    wchar_t path[MAX_PATH];
    // The call fills the buffer while the arguments are evaluated, before assign reads from it.
    lib.path.assign(path, GetModuleFileNameW(lib.module, path, MAX_PATH));
    lib.getClassObject = exported<GetClassObjectFn>(lib.module, "DllGetClassObject");
    lib.canUnloadNow = exported<PlainFn>(lib.module, "DllCanUnloadNow");
    lib.registerServer = exported<PlainFn>(lib.module, "DllRegisterServer");
    lib.unregisterServer = exported<PlainFn>(lib.module, "DllUnregisterServer");
    return CHECK(lib.getClassObject && lib.canUnloadNow && lib.registerServer && lib.unregisterServer,
                 "the four exports");
}

// The caller owns the returned reference. Null means that the failure has already been recorded,
// so callers just return.
IClassFactory* factoryOf(const Library& lib) {
    IClassFactory* factory = nullptr;
    CHECK_HR(lib.getClassObject(kHandlerClsid, __uuidof(IClassFactory), reinterpret_cast<void**>(&factory)),
             S_OK, "class object");
    return factory;
}

// The stream keeps its own copy of the bytes, so a temporary may be passed. An empty vector goes
// in as null with size 0.
IStream* streamOver(const Bytes& bytes) {
    return SHCreateMemStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
}

// Release returns the count after the pair, which leaves the object as it was. Callers compare two
// readings rather than rely on an absolute number.
ULONG refCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The defaults describe a request that never reached GetThumbnail. On success the bitmap belongs
// to the caller, who must delete it.
struct Thumb {
    HRESULT hr = E_FAIL;
    HBITMAP bitmap = nullptr;
    WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
};

// A fresh provider over a memory stream of the bytes, asked once for a thumbnail of cx.
Thumb thumbnailOf(const Library& lib, const Bytes& bytes, UINT cx, const std::string& ctx) {
    Thumb t;
    IClassFactory* factory = factoryOf(lib);
    if (factory == nullptr) {
        return t;
    }
    IInitializeWithStream* init = nullptr;
    CHECK_HR(
        factory->CreateInstance(nullptr, __uuidof(IInitializeWithStream), reinterpret_cast<void**>(&init)),
        S_OK, ctx);
    // The provider has to live on without the factory that made it.
    factory->Release();
    if (init == nullptr) {
        return t;
    }
    IStream* stream = streamOver(bytes);
    CHECK(stream != nullptr, ctx + ": memory stream");
    if (stream != nullptr) {
        CHECK_HR(init->Initialize(stream, STGM_READ), S_OK, ctx);
        // Dropped before GetThumbnail, so a thumbnail can only be made if the provider took its
        // own reference in Initialize.
        stream->Release();
        IThumbnailProvider* provider = nullptr;
        CHECK_HR(init->QueryInterface(__uuidof(IThumbnailProvider), reinterpret_cast<void**>(&provider)),
                 S_OK, ctx);
        if (provider != nullptr) {
            t.bitmap = reinterpret_cast<HBITMAP>(1); // must be cleared on failure
            // Set to something other than WTSAT_UNKNOWN, so that finding WTSAT_UNKNOWN after a
            // failure shows the provider wrote it.
            t.alpha = WTSAT_RGB;
            t.hr = provider->GetThumbnail(cx, &t.bitmap, &t.alpha);
            provider->Release();
        }
    }
    init->Release();
    return t;
}

// at() does no range check: x and y must lie inside width and height, and readBitmap must have
// filled the buffer.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra; // top-down rows
    const unsigned char* at(int x, int y) const { return &bgra[(std::size_t(y) * width + x) * 4]; }
};

// Copies the pixels out and leaves the bitmap to the caller. A depth other than 32 bits is
// recorded as a failure but does not stop the read, as GetDIBits converts to the requested format.
bool readBitmap(HBITMAP bitmap, Pixels& out, const std::string& ctx) {
    BITMAP info{};
    if (!CHECK(GetObjectW(bitmap, sizeof info, &info) == sizeof info, ctx)) {
        return false;
    }
    CHECK(info.bmBitsPixel == 32, ctx + ": 32 bits a pixel");
    out.width = info.bmWidth;
    out.height = info.bmHeight;
    out.bgra.assign(std::size_t(out.width) * out.height * 4, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = out.width;
    // A negative height asks for the top row first. With a positive one the rows would arrive
    // bottom-up and the red and green regions would change places.
    bi.bmiHeader.biHeight = -out.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    // Rows of 32-bit pixels need no padding, so width x height x 4 bytes hold the whole image.
    const int lines = GetDIBits(dc, bitmap, 0, out.height, out.bgra.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    return CHECK(lines == out.height, ctx + ": GetDIBits");
}

// The test image: three columns, the first split into two rows. Opaque red over opaque green, then
// half-transparent blue, then fully transparent white.
int regionOf(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    // Integer division places the column edges: with w = 256, x = 85 gives 255 / 256 = 0 and x =
    // 86 gives 258 / 256 = 1. Regions 0 and 1 are the halves of the first column, 2 and 3 the
    // other columns; the numbers index kRegionColour.
    const std::uint32_t column = x * 3 / w;
    if (column == 0) {
        return y * 2 / h == 0 ? 0 : 1;
    }
    return int(column) + 1;
}

const Rgba kRegionColour[4] = {
    {200, 40, 10, 255}, {30, 200, 60, 255}, {20, 100, 240, 128}, {255, 255, 255, 0}};

Bytes testPng(std::uint32_t w, std::uint32_t h) {
    std::vector<Rgba> pixels(std::size_t(w) * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            pixels[std::size_t(y) * w + x] = kRegionColour[regionOf(x, y, w, h)];
        }
    }
    return encodeRgbaPng(w, h, pixels);
}

// The trailer agrees with the image, so a refusal of such a file can only come from its dimensions
// or from the requested size.
Bytes testWip(std::uint32_t w, std::uint32_t h) {
    const Bytes png = testPng(w, h);
    return makeWip(png, trailerFor(png, w, h));
}

// Compares the thumbnail with the source image where the source around the sampled point is all one
// region: any scaler gives that region's colour there, premultiplied. Returns the points compared.
int compareFlatAreas(const Pixels& got, std::uint32_t w, std::uint32_t h, const std::string& ctx) {
    int compared = 0;
    // Source pixels per thumbnail pixel, taken from the size actually produced: 512 x 256 shown as
    // 256 x 128 gives 2 on both axes.
    const double fx = double(w) / got.width;
    const double fy = double(h) / got.height;
    auto sourceRegion = [&](double sx, double sy) {
        // Points two thumbnail pixels away can fall outside a small image, so they are clamped to
        // its edge before the lookup.
        const auto px = std::uint32_t(std::clamp(std::floor(sx), 0.0, double(w - 1)));
        const auto py = std::uint32_t(std::clamp(std::floor(sy), 0.0, double(h - 1)));
        return regionOf(px, py, w, h);
    };
    // The middle of each column and of each half: at width 256 the columns are sampled at 42, 128
    // and 213.
    const int xs[] = {got.width / 6, got.width / 2, got.width * 5 / 6};
    const int ys[] = {got.height / 4, got.height * 3 / 4};
    for (int oy : ys) {
        for (int ox : xs) {
            // The half pixel maps centre to centre: ox = 42 at a factor of 2 reads the source at
            // 85, not 84.
            const double sx = (ox + 0.5) * fx;
            const double sy = (oy + 0.5) * fy;
            const int region = sourceRegion(sx, sy);
            bool flat = true;
            // The four corners lie two thumbnail pixels out, scaled to the source, which leaves
            // room for a scaler that blends neighbours. For 4096 x 16 shown as 256 x 1 the corners
            // in the first column reach both red and green, so its two samples are skipped and
            // four of the six remain.
            for (double dy : {-2.0, 2.0}) {
                for (double dx : {-2.0, 2.0}) {
                    flat = flat && sourceRegion(sx + dx * fx, sy + dy * fy) == region;
                }
            }
            if (!flat) {
                continue;
            }
            const Rgba& c = kRegionColour[region];
            // Rounded premultiplication: blue 240 at alpha 128 gives (30720 + 127) / 255 = 120.
            // Fully transparent white becomes 0 in all channels.
            auto premul = [&c](unsigned char v) { return int((v * c.a + 127) / 255); };
            const int want[4] = {premul(c.b), premul(c.g), premul(c.r), c.a};
            const unsigned char* p = got.at(ox, oy);
            bool same = true;
            for (int k = 0; k < 4; ++k) {
                // One step of difference is allowed, because a decoder or scaler may round the
                // product another way.
                same = same && std::abs(int(p[k]) - want[k]) <= 1;
            }
            char detail[160];
            std::snprintf(detail, sizeof detail, "%s: pixel (%d,%d) BGRA %d,%d,%d,%d, expected %d,%d,%d,%d",
                          ctx.c_str(), ox, oy, p[0], p[1], p[2], p[3], want[0], want[1], want[2], want[3]);
            CHECK(same, detail);
            ++compared;
        }
    }
    return compared;
}

// Goes from refused requests to live objects to the server lock, with DllCanUnloadNow read in
// between to show which of them still count. Output pointers start as 1, so a null afterwards
// proves that the call cleared them.
void testClassObject(const Library& lib) {
    CHECK_HR(lib.getClassObject(kHandlerClsid, __uuidof(IClassFactory), nullptr), E_POINTER, "null out");

    void* out = reinterpret_cast<void*>(1);
    CHECK_HR(lib.getClassObject(kOtherClsid, __uuidof(IClassFactory), &out), CLASS_E_CLASSNOTAVAILABLE,
             "other class");
    CHECK(out == nullptr, "out cleared for another class");

    out = reinterpret_cast<void*>(1);
    CHECK_HR(lib.getClassObject(kHandlerClsid, __uuidof(IStream), &out), E_NOINTERFACE,
             "class object as IStream");
    CHECK(out == nullptr, "out cleared for a refused interface");
    CHECK_HR(lib.canUnloadNow(), S_OK, "a refused query frees the factory");

    IUnknown* unknown = nullptr;
    CHECK_HR(lib.getClassObject(kHandlerClsid, __uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK,
             "class object as IUnknown");
    if (unknown == nullptr) {
        return;
    }
    CHECK_HR(lib.canUnloadNow(), S_FALSE, "a live factory keeps the library");
    // This relies on unknown holding the only reference, so AddRef must return exactly 2.
    CHECK(unknown->AddRef() == 2, "AddRef gives the new count");
    CHECK(unknown->Release() == 1, "Release gives the new count");

    IClassFactory* factory = nullptr;
    CHECK_HR(unknown->QueryInterface(__uuidof(IClassFactory), reinterpret_cast<void**>(&factory)), S_OK,
             "factory QueryInterface");
    // Leaves factory with the sole reference, on which the later check that Release returns 0
    // depends.
    unknown->Release();
    if (factory == nullptr) {
        return;
    }
    out = reinterpret_cast<void*>(1);
    CHECK_HR(factory->QueryInterface(__uuidof(IThumbnailProvider), &out), E_NOINTERFACE,
             "factory is no provider");
    CHECK(out == nullptr, "factory clears out");
    // A null output pointer must be reported even for an interface that the factory does support.
    CHECK_HR(factory->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER, "factory QueryInterface null");

    // Any non-null outer object asks for aggregation, which the factory does not offer.
    out = reinterpret_cast<void*>(1);
    CHECK_HR(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), __uuidof(IUnknown), &out),
             CLASS_E_NOAGGREGATION, "aggregation");
    CHECK(out == nullptr, "out cleared on aggregation");
    out = reinterpret_cast<void*>(1);
    CHECK_HR(factory->CreateInstance(nullptr, __uuidof(IStream), &out), E_NOINTERFACE, "provider as IStream");
    CHECK(out == nullptr, "out cleared for a provider refusal");

    // The lock must belong to the library and not to this factory: the factory is destroyed while
    // locked, DllCanUnloadNow must still refuse, and a second factory undoes the lock.
    CHECK_HR(factory->LockServer(TRUE), S_OK, "lock");
    CHECK(factory->Release() == 0, "factory destroyed at 0");
    CHECK_HR(lib.canUnloadNow(), S_FALSE, "a server lock keeps the library");
    // Overwrites the pointer released just above. The null check that follows relies on a failed
    // call clearing it.
    CHECK_HR(lib.getClassObject(kHandlerClsid, __uuidof(IClassFactory), reinterpret_cast<void**>(&factory)),
             S_OK, "second factory");
    if (factory != nullptr) {
        CHECK_HR(factory->LockServer(FALSE), S_OK, "unlock");
        // The lock is gone, so only the live factory can account for S_FALSE; after its Release
        // the answer must turn to S_OK.
        CHECK_HR(lib.canUnloadNow(), S_FALSE, "the factory itself still counts");
        factory->Release();
    }
    CHECK_HR(lib.canUnloadNow(), S_OK, "nothing left alive");
}

// Follows one provider through its life: identity, calls before Initialize, holding the stream,
// repeated rendering, destruction. The references must stay balanced throughout, because the end
// expects a count of exactly 0.
void testProviderObject(const Library& lib) {
    IClassFactory* factory = factoryOf(lib);
    if (factory == nullptr) {
        return;
    }
    IUnknown* unknown = nullptr;
    CHECK_HR(factory->CreateInstance(nullptr, __uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK,
             "provider as IUnknown");
    // Released before the next unload check, so that the provider alone must keep the library
    // loaded.
    factory->Release();
    if (unknown == nullptr) {
        return;
    }
    CHECK_HR(lib.canUnloadNow(), S_FALSE, "a live provider keeps the library");

    IInitializeWithStream* init = nullptr;
    IThumbnailProvider* provider = nullptr;
    CHECK_HR(unknown->QueryInterface(__uuidof(IInitializeWithStream), reinterpret_cast<void**>(&init)), S_OK,
             "IInitializeWithStream");
    CHECK_HR(unknown->QueryInterface(__uuidof(IThumbnailProvider), reinterpret_cast<void**>(&provider)), S_OK,
             "IThumbnailProvider");
    if (init == nullptr || provider == nullptr) {
        return;
    }
    IUnknown* again = nullptr;
    CHECK_HR(provider->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&again)), S_OK,
             "IUnknown from the second interface");
    // COM requires a query for IUnknown to give the same pointer from every interface of an
    // object; clients compare these pointers to tell objects apart.
    CHECK(again == unknown, "one identity");
    // The interface types are unrelated, so their raw addresses are compared.
    CHECK(static_cast<void*>(provider) != static_cast<void*>(init), "two interfaces");
    if (again != nullptr) {
        again->Release();
    }
    void* out = reinterpret_cast<void*>(1);
    CHECK_HR(provider->QueryInterface(__uuidof(IClassFactory), &out), E_NOINTERFACE,
             "provider is no factory");
    CHECK(out == nullptr, "provider clears out");
    CHECK_HR(init->QueryInterface(__uuidof(IUnknown), nullptr), E_POINTER, "provider QueryInterface null");
    // init and provider still hold one reference each, and those two are dropped at the end.
    unknown->Release();

    // Before Initialize: bad arguments first, then the missing stream.
    HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
    WTS_ALPHATYPE alpha = WTSAT_RGB;
    CHECK_HR(provider->GetThumbnail(64, nullptr, &alpha), E_POINTER, "null bitmap");
    CHECK_HR(provider->GetThumbnail(64, &bitmap, nullptr), E_POINTER, "null alpha type");
    CHECK_HR(provider->GetThumbnail(64, &bitmap, &alpha), E_UNEXPECTED, "no stream yet");
    CHECK(bitmap == nullptr && alpha == WTSAT_UNKNOWN, "outputs cleared");
    // A refused null stream must not count as the one initialization, since the next Initialize is
    // expected to succeed.
    CHECK_HR(init->Initialize(nullptr, STGM_READ), E_INVALIDARG, "null stream");

    // The sizes differ, so the thumbnail's dimensions show which stream the provider used.
    IStream* first = streamOver(testWip(40, 20));
    IStream* second = streamOver(testWip(10, 10));
    const ULONG firstRefs = refCount(first);
    CHECK_HR(init->Initialize(first, STGM_READ), S_OK, "first stream");
    // Exactly one more: a missing reference would leave the provider with a dangling stream, and
    // an extra one would show up in the count after its destruction.
    CHECK(refCount(first) == firstRefs + 1, "the provider holds the stream");
    // Only the first Initialize may take effect. The refused call must leave the first stream in
    // place, which the 40 x 20 result below confirms.
    CHECK_HR(init->Initialize(second, STGM_READ), HRESULT_FROM_WIN32(ERROR_ALREADY_INITIALIZED),
             "second stream");
    CHECK_HR(provider->GetThumbnail(0, &bitmap, &alpha), E_INVALIDARG, "cx 0");

    // Each call rereads the stream, wherever its position was left.
    for (int call = 0; call < 2; ++call) {
        const std::string ctx = "call " + std::to_string(call + 1);
        LARGE_INTEGER zero{};
        first->Seek(zero, STREAM_SEEK_SET, nullptr);
        // 256 is larger than either side of the 40 x 20 image, so it must come back unscaled.
        CHECK_HR(provider->GetThumbnail(256, &bitmap, &alpha), S_OK, ctx);
        Pixels got;
        if (bitmap != nullptr && readBitmap(bitmap, got, ctx)) {
            CHECK(got.width == 40 && got.height == 20, ctx + ": the first stream's image");
            DeleteObject(bitmap);
        }
    }
    init->Release();
    // The last reference. The provider must let go of its stream while being destroyed, so the
    // stream's count has to be back at its first reading straight afterwards.
    CHECK(provider->Release() == 0, "provider destroyed at 0");
    CHECK(refCount(first) == firstRefs, "the provider released its stream");
    first->Release();
    second->Release();
    CHECK_HR(lib.canUnloadNow(), S_OK, "nothing left alive");
}

// Checks the size for various shapes and, where the thumbnail is wide enough, the colours.
void testThumbnailSizes(const Library& lib) {
    struct Row {
        std::uint32_t w, h, cx, wantW, wantH;
    };
    // The longer side is brought down to cx and the other follows by the same factor, rounded: 64
    // x 200 at 32 has the factor 0.16, so 64 becomes 10.24 and then 10.
    const Row rows[] = {
        {256, 128, 256, 256, 128},  // fits exactly: unscaled
        {512, 256, 256, 256, 128},  // halved
        {300, 1, 256, 256, 1},      // 1 x 0.853 + 0.5 truncates to 1
        {256, 256, 1024, 256, 256}, // never enlarged
        {64, 200, 32, 10, 32},      // portrait, aspect kept
        {3, 3, 1, 1, 1},
        {4096, 16, 256, 256, 1}, // the largest side accepted
    };
    for (const Row& r : rows) {
        char name[64];
        std::snprintf(name, sizeof name, "%ux%u at %u", r.w, r.h, r.cx);
        const Thumb t = thumbnailOf(lib, testWip(r.w, r.h), r.cx, name);
        // Without S_OK there is no bitmap to measure or delete.
        if (!CHECK_HR(t.hr, S_OK, name)) {
            continue;
        }
        CHECK(t.alpha == WTSAT_ARGB, name);
        Pixels got;
        if (readBitmap(t.bitmap, got, name)) {
            char size[128];
            std::snprintf(size, sizeof size, "%s: got %dx%d, expected %ux%u", name, got.width, got.height,
                          r.wantW, r.wantH);
            // Narrow thumbnails are checked for size only. At width 10 the first sample is x = 1,
            // and its margin reaches 3.5, past the column edge at 3.33, so it would not be flat.
            // Asking for at least three points keeps the colour check from passing with nothing
            // compared.
            if (CHECK(got.width == int(r.wantW) && got.height == int(r.wantH), size) && got.width >= 12) {
                CHECK(compareFlatAreas(got, r.w, r.h, name) >= 3,
                      std::string(name) + ": flat areas compared");
            }
        }
        DeleteObject(t.bitmap);
    }

    // The image may fill the whole file but for the trailer.
    const Bytes png = testPng(30, 30);
    // With no document bytes the image starts at offset 0, and its byte count is the largest that
    // can fit: the file size minus 20.
    const Thumb whole = thumbnailOf(lib, makeWip(png, trailerFor(png, 30, 30), 0), 256, "no document bytes");
    CHECK_HR(whole.hr, S_OK, "byte count of the file minus 20");
    if (whole.bitmap != nullptr) {
        DeleteObject(whole.bitmap);
    }
    CHECK_HR(lib.canUnloadNow(), S_OK, "nothing left alive");
}

// Each row must fail with both outputs cleared, and the last check shows that no failure path left
// an object alive.
void testBadFiles(const Library& lib) {
    const Bytes png = testPng(32, 32);
    const TrailerFields good = trailerFor(png, 32, 32);
    const Bytes goodWip = makeWip(png, good);
    // Copies the good trailer and changes it, while the image stays the same, so the altered field
    // is the only thing wrong with the file.
    auto with = [&](auto change) {
        TrailerFields t = good;
        change(t);
        return makeWip(png, t);
    };

    // As long as the real PNG, so the trailer's byte count still holds and only the content is
    // bad. The first byte is 0, which cannot start a PNG signature.
    Bytes noise(png.size());
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<unsigned char>((i * 7919u) >> 3);
    }
    // The 40 bytes are the 12-byte IEND chunk, the 4-byte CRC of IDAT and the last 24 bytes of its
    // data.
    const Bytes cut(png.begin(), png.end() - 40); // IDAT cut short, no IEND
    // 8200 rows of 1026 zero bytes pack into long matches, so the file is tiny beside the size it
    // declares.
    const Bytes huge = encodeBlackPng(8200, 8200);
    const Bytes wide = encodeBlackPng(5000, 10);
    Bytes extra = goodWip;
    // A valid trailer that is not at the very end of the file must not be accepted.
    extra.insert(extra.end(), {0, 0, 0, 0});

    struct Row {
        const char* name;
        Bytes bytes;
        bool anyFailure; // the decoder's own error rather than E_FAIL
    };
    // Several rows sit just past a limit. 19 bytes is one short of a trailer, and 64 + png.size()
    // + 1 is one more than the bytes in front of it. The 8388609 row also gets that many document
    // bytes, so the count would fit the file and only the 8 MiB limit can refuse it. The 8200 x
    // 8200 and 5000 x 10 images carry small trailer sizes, so the trailer's own dimensions give no
    // reason to refuse them.
    const Row rows[] = {
        {"empty file", {}, false},
        {"19 bytes", Bytes(goodWip.end() - 19, goodWip.end()), false},
        {"no marker", with([](TrailerFields& t) { t.magic = "ZIZEDOZB"; }), false},
        {"width 0", with([](TrailerFields& t) { t.width = 0; }), false},
        {"height 0", with([](TrailerFields& t) { t.height = 0; }), false},
        {"width 4097", with([](TrailerFields& t) { t.width = 4097; }), false},
        {"height 4097", with([](TrailerFields& t) { t.height = 4097; }), false},
        {"byte count 0", with([](TrailerFields& t) { t.byteCount = 0; }), false},
        {"byte count over 8 MiB", makeWip(png, {32, 32, 8388609, "ZIZEDOZA"}, 8388609), false},
        {"byte count over the file",
         with([&](TrailerFields& t) { t.byteCount = std::uint32_t(64 + png.size() + 1); }), false},
        {"byte count 0xFFFFFFFF", with([](TrailerFields& t) { t.byteCount = 0xFFFFFFFFu; }), false},
        {"extra bytes after the trailer", extra, false},
        {"truncated", Bytes(goodWip.begin(), goodWip.end() - 3), false},
        {"image smaller than the trailer says", with([](TrailerFields& t) { t.width = 64; }), false},
        {"image larger than the trailer says", with([](TrailerFields& t) { t.height = 31; }), false},
        {"image declares 8200 x 8200", makeWip(huge, trailerFor(huge, 64, 64)), false},
        {"image declares 5000 x 10", makeWip(wide, trailerFor(wide, 10, 10)), false},
        {"corrupt PNG", makeWip(noise, good), true},
        {"PNG cut short", makeWip(cut, trailerFor(cut, 32, 32)), true},
    };
    for (const Row& r : rows) {
        const Thumb t = thumbnailOf(lib, r.bytes, 256, r.name);
        // Where the decoder itself fails, its error code is its own affair, so any failure will
        // do; the other rows must give E_FAIL exactly.
        if (r.anyFailure) {
            CHECK(FAILED(t.hr), std::string(r.name) + ": gave " + hex(t.hr));
        } else {
            CHECK_HR(t.hr, E_FAIL, r.name);
        }
        CHECK(t.bitmap == nullptr && t.alpha == WTSAT_UNKNOWN, std::string(r.name) + ": no bitmap");
        // Only a successful call hands over a real handle. After a failure the field could still
        // hold the placeholder 1 from thumbnailOf.
        if (SUCCEEDED(t.hr) && t.bitmap != nullptr) {
            DeleteObject(t.bitmap);
        }
    }
    CHECK_HR(lib.canUnloadNow(), S_OK, "nothing left alive");
}

// One registry value as stored. bytes is the raw size, including a terminating zero if one was
// written; the other fields mean something only when found is true.
struct Value {
    bool found = false;
    DWORD type = 0;
    DWORD bytes = 0;
    std::wstring text;
};

// A null name reads the key's default value. A missing key and a missing value both come back as
// not found.
Value readValue(const wchar_t* subKey, const wchar_t* name) {
    Value v;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return v;
    }
    wchar_t buffer[1024] = {};
    // Registry strings need not be stored with a terminator. The buffer starts zeroed and its last
    // character is withheld from the query, so text always ends; data over 2046 bytes fails the
    // query and counts as not found.
    DWORD bytes = sizeof buffer - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(buffer), &bytes) ==
        ERROR_SUCCESS) {
        v.found = true;
        v.bytes = bytes;
        v.text = buffer;
    }
    RegCloseKey(key);
    return v;
}

// A key that cannot be opened for any reason counts as missing, not only one that does not exist.
bool keyExists(const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

// Subkeys and values of a key, so that nothing beyond the table is written.
std::pair<DWORD, DWORD> keyCounts(const wchar_t* subKey) {
    HKEY key = nullptr;
    DWORD subKeys = 0;
    DWORD values = 0;
    // A missing key leaves both counts at 0 and so looks like an empty one. Where that matters,
    // the caller checks keyExists as well.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr);
        RegCloseKey(key);
    }
    return {subKeys, values};
}

void checkString(const wchar_t* key, const wchar_t* name, const std::wstring& want, const std::string& ctx) {
    const Value v = readValue(key, name);
    const std::string what = ctx + ": " + narrow(key) + " " + (name ? narrow(name) : "(default)");
    if (!CHECK(v.found, what)) {
        return;
    }
    CHECK(v.type == REG_SZ, what + ": REG_SZ");
    CHECK(v.text == want, what + ": \"" + narrow(v.text) + "\", expected \"" + narrow(want) + "\"");
    // text stops at the first zero, so it cannot show how the string was stored. The size can:
    // "Both" must take (4 + 1) x 2 = 10 bytes.
    CHECK(v.bytes == (want.size() + 1) * sizeof(wchar_t), what + ": stored with its terminating zero");
}

// libraryPath must match the stored server path character for character, including case.
void expectRegistered(const std::wstring& libraryPath, const std::string& ctx) {
    checkString(kClassKey, nullptr, L"Vesk Paint Thumbnail Handler", ctx);
    checkString(kServerKey, nullptr, libraryPath, ctx);
    checkString(kServerKey, L"ThreadingModel", L"Both", ctx);
    checkString(kShellExKey, nullptr, L"{7FE51BBA-876D-4D93-8DCA-A9CB42821494}", ctx);
    // One subkey, InprocServer32, and one value, the default. The server key has no subkeys and
    // two values, the default and ThreadingModel.
    CHECK(keyCounts(kClassKey) == std::make_pair(DWORD(1), DWORD(1)),
          ctx + ": class key holds only its entries");
    CHECK(keyCounts(kServerKey) == std::make_pair(DWORD(0), DWORD(2)),
          ctx + ": server key holds only its entries");
    CHECK(keyCounts(kShellExKey) == std::make_pair(DWORD(0), DWORD(1)),
          ctx + ": handler key holds only its entry");
}

void expectUnregistered(const std::string& ctx) {
    CHECK(!keyExists(kClassKey), ctx + ": class key removed");
    CHECK(!keyExists(kShellExKey), ctx + ": handler key removed");
    // The parent key can be shared with other shell extensions for .wip, so unregistering must
    // leave it. The count of 0 after it holds only where no other handler is registered.
    CHECK(keyExists(kShellExParent), ctx + ": .wip\\ShellEx stays");
    CHECK(keyCounts(kShellExParent).first == 0, ctx + ": .wip\\ShellEx has no handler left");
}

// Writes to the current user's real registry and needs a profile where the handler is not
// registered yet. Registering and unregistering are each done twice, since a repeat must succeed
// and leave the same state.
void testRegistration(const Library& lib) {
    CHECK(!keyExists(kClassKey), "fresh prefix: nothing registered");
    CHECK_HR(lib.registerServer(), S_OK, "register");
    expectRegistered(lib.path, "registered");
    CHECK_HR(lib.registerServer(), S_OK, "register twice");
    expectRegistered(lib.path, "registered twice");
    CHECK_HR(lib.unregisterServer(), S_OK, "unregister");
    expectUnregistered("unregistered");
    CHECK_HR(lib.unregisterServer(), S_OK, "unregister twice");
    expectUnregistered("unregistered twice");
}

// Prints the totals and gives the exit code: 0 when no check failed, otherwise 1 however many did.
int finish(const char* what) {
    std::printf("%s: %d passed, %d failed\n", what, tally().passed, tally().failed);
    return tally().failed == 0 ? 0 : 1;
}

} // namespace

// The two --expect modes only read the registry: they return before COM is started or the library
// loaded, so they can judge what another process left there. Any other argument runs the full set
// of checks.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--expect-registered") {
        expectRegistered(libraryPathBesideMe(), "after regsvr32");
        return finish("registered");
    }
    if (mode == "--expect-unregistered") {
        expectUnregistered("after regsvr32 /u");
        return finish("unregistered");
    }

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("CoInitializeEx failed\n");
        return 1;
    }
    Library lib;
    if (loadLibrary(lib)) {
        // Later checks expect S_OK once their own objects are gone, which means something only if
        // the count starts at zero.
        CHECK_HR(lib.canUnloadNow(), S_OK, "nothing alive at load");
        testClassObject(lib);
        testProviderObject(lib);
        testThumbnailSizes(lib);
        testBadFiles(lib);
        // Last, as the only test here that changes anything outside the process.
        testRegistration(lib);
    }
    CoUninitialize();
    return finish("thumbnail");
}
