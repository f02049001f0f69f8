// Entry points of vtvw.dll: process attach and detach and the four exports.
#include "vtvw_int.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void *reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        VTVW_AttachProcess(module);
        // DisableThreadLibraryCalls stops the thread attach and detach calls, which this entry
        // point would ignore anyway; it runs after the process state is set up.
        DisableThreadLibraryCalls(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        VTVW_DetachProcess();
    }
    return TRUE;
}

// Each export only forwards to its VTVW_ routine and returns that result unchanged.
extern "C" HRESULT WINAPI DllCanUnloadNow()
{
    return VTVW_CanUnloadNow();
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void **ppv)
{
    return VTVW_GetClassObject(clsid, riid, ppv);
}

extern "C" HRESULT WINAPI DllRegisterServer()
{
    return VTVW_RegisterServer();
}

extern "C" HRESULT WINAPI DllUnregisterServer()
{
    return VTVW_UnregisterServer();
}
