// Per-user registration of the thumbnail handler: the class under HKCU\Software\Classes\CLSID and the
// .wip ShellEx entry that names it as the thumbnail handler. Nothing is written outside HKCU.

#include "thumb_module.h"

#include <shlobj.h>

#include <cwchar>

namespace {

using vesk::thumb::kHandlerClsidText;

constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{7FE51BBA-876D-4D93-8DCA-A9CB42821494}";
constexpr wchar_t kServerKey[] =
    L"Software\\Classes\\CLSID\\{7FE51BBA-876D-4D93-8DCA-A9CB42821494}\\InprocServer32";
// The shell looks thumbnail handlers up under the interface id of IThumbnailProvider.
constexpr wchar_t kShellExKey[] = L"Software\\Classes\\.wip\\ShellEx\\{E357FCCD-A995-4576-B01F-234630154E96}";
constexpr wchar_t kDisplayName[] = L"Vesk Paint Thumbnail Handler";

// Creates or opens the key under HKCU and sets one REG_SZ value, stored with its terminating zero.
bool setStringValue(const wchar_t* subKey, const wchar_t* name, const wchar_t* data) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD bytes = static_cast<DWORD>((std::wcslen(data) + 1) * sizeof(wchar_t));
    const LSTATUS status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(vesk::thumb::moduleHandle(), path, MAX_PATH);
    if (length == 0) {
        return HRESULT_FROM_WIN32(GetLastError());
    }
    // A path cut at the buffer's end would register a library that does not exist.
    if (length >= MAX_PATH) {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }

    // In table order; what was written before a failure stays, as unregistration removes it whole.
    if (!setStringValue(kClassKey, nullptr, kDisplayName) || !setStringValue(kServerKey, nullptr, path) ||
        !setStringValue(kServerKey, L"ThreadingModel", L"Both") ||
        !setStringValue(kShellExKey, nullptr, kHandlerClsidText)) {
        return E_FAIL;
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}

STDAPI DllUnregisterServer() {
    // Failures are ignored: a key that is already gone is what unregistering wants. The .wip and
    // ShellEx keys stay, since other handlers may live there.
    RegDeleteTreeW(HKEY_CURRENT_USER, kClassKey);
    RegDeleteTreeW(HKEY_CURRENT_USER, kShellExKey);
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    return S_OK;
}
