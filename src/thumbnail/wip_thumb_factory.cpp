#include "wip_thumb_factory.h"

#include "thumb_module.h"
#include "wip_thumb_provider.h"

#include <new>

namespace vesk::thumb {

WipThumbFactory::WipThumbFactory() {
    moduleAddRef();
}

WipThumbFactory::~WipThumbFactory() {
    moduleRelease();
}

STDMETHODIMP WipThumbFactory::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IClassFactory))) {
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) WipThumbFactory::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_refs));
}

STDMETHODIMP_(ULONG) WipThumbFactory::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
    }
    return static_cast<ULONG>(refs);
}

STDMETHODIMP WipThumbFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* provider = new (std::nothrow) WipThumbProvider();
    if (provider == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = provider->QueryInterface(iid, out);
    provider->Release();
    return hr;
}

STDMETHODIMP WipThumbFactory::LockServer(BOOL lock) {
    if (lock) {
        moduleAddRef();
    } else {
        moduleRelease();
    }
    return S_OK;
}

} // namespace vesk::thumb
