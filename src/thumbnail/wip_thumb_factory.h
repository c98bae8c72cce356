#pragma once

// The class factory of the thumbnail handler. Windows only.

#include <windows.h>

#include <unknwn.h>

namespace vesk::thumb {

class WipThumbFactory final : public IClassFactory {
public:
    // Starts with one reference and counts itself in the module count until destroyed.
    WipThumbFactory();
    WipThumbFactory(const WipThumbFactory&) = delete;
    WipThumbFactory& operator=(const WipThumbFactory&) = delete;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
    STDMETHODIMP LockServer(BOOL lock) override;

private:
    ~WipThumbFactory();

    LONG volatile m_refs = 1;
};

} // namespace vesk::thumb
