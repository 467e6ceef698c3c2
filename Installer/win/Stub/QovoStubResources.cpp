// The executable's RT_RCDATA resources, where the packages live.
#include "QovoStubResources.h"
#include "QovoStub.h"

#include <pryx/err.h>
#include <pryx/string.h>

#include <pryx/win.h>

int FindResourceData(const char *pszName, const void **ppvData, size_t *pcbData)
{
    *ppvData = nullptr;
    if (!pszName)
        return ERR_INVALID_PARAMETER;
    PRTUTF16 pwszName = nullptr;
    int rc = RTStrToUtf16(pszName, &pwszName, QOVO_TAG);
    if (RT_FAILURE(rc))
        return rc;
    HRSRC hRsrc = FindResourceExW(nullptr, RT_RCDATA, rtWinW(pwszName), 0);
    RTStrRelease(pwszName);
    if (!hRsrc)
        return ERR_GENERAL_FAILURE;
    DWORD const cb = SizeofResource(nullptr, hRsrc);
    if (!cb)
        return ERR_NO_DATA;
    if (pcbData)
        *pcbData = cb;
    HGLOBAL hGlobal = LoadResource(nullptr, hRsrc);
    void *pv = hGlobal ? LockResource(hGlobal) : nullptr;
    if (!pv)
        return ERR_GENERAL_FAILURE;
    *ppvData = pv;
    return SUCCESS;
}
