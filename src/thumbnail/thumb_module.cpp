#include "thumb_module.h"

#include "wip_thumb_factory.h"

#include <new>

namespace vesk::thumb {

namespace {

HMODULE g_module = nullptr;
LONG volatile g_moduleCount = 0;

} // namespace

HMODULE moduleHandle() {
    return g_module;
}

void moduleAddRef() {
    InterlockedIncrement(&g_moduleCount);
}

void moduleRelease() {
    InterlockedDecrement(&g_moduleCount);
}

LONG moduleCount() {
    return InterlockedCompareExchange(&g_moduleCount, 0, 0);
}

} // namespace vesk::thumb

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        vesk::thumb::g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (!IsEqualCLSID(clsid, vesk::thumb::kHandlerClsid)) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    auto* factory = new (std::nothrow) vesk::thumb::WipThumbFactory();
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The creation reference is dropped after the query, so a failed query frees the factory again.
    const HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
}

STDAPI DllCanUnloadNow() {
    return vesk::thumb::moduleCount() == 0 ? S_OK : S_FALSE;
}
