#include "QovoStub.h"
#include "QovoStubEnvironment.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"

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

const PackageHeader *FindPackageHeader(RunEnvironment const *pEnv, unsigned iPackage)
{
    char szName[32];
    // Two digits are a minimum: package 3 gives "HDR_03", package 12 "HDR_12".
    RTStrPrintfTrunc(szName, sizeof(szName), "HDR_%02d", iPackage);
    const void *pv = nullptr;
    size_t cb = 0;
    int rc = pEnv->pfnFindResource(szName, &pv, &cb);
    if (RT_FAILURE(rc))
    {
        ShowError("Internal error: Could not find package header #%u: %Rrc", iPackage, rc);
        return nullptr;
    }
    const PackageHeader *pHdr = CheckPackageHeader(pv, cb);
    if (!pHdr)
    {
        ShowError("Internal error: Package header #%u is malformed", iPackage);
        return nullptr;
    }
    return pHdr;
}

bool PackageFitsHost(RunEnvironment const *pEnv, PackageHeader const *pHdr)
{
    // The match is exact, so an x86 package does not fit an AMD64 host.
    return pHdr->architecture == QOVO_ARCH_ANY || pHdr->architecture == pEnv->pfnHostArchitecture();
}

int ReadPackageSet(RunEnvironment const *pEnv, PackageSet *pSet)
{
    switch (pSet->enmState)
    {
        case PackageSet::Unread: break;
        case PackageSet::Read: return SUCCESS;
        case PackageSet::BadHeader: return ERR_INVALID_PARAMETER;
        default: return pSet->rcManifest;
    }
    const void *pvManifest = nullptr;
    size_t cbManifest = 0;
    int rc = pEnv->pfnFindResource("MANIFEST", &pvManifest, &cbManifest);
    if (RT_FAILURE(rc))
    {
        pSet->enmState = PackageSet::NoManifest;
        return pSet->rcManifest = rc;
    }
    rc = ParsePackageManifest(pvManifest, cbManifest, &pSet->cPackages);
    if (RT_FAILURE(rc))
    {
        pSet->enmState = PackageSet::BadManifest;
        return pSet->rcManifest = rc;
    }
    for (unsigned i = 0; i < pSet->cPackages; i++)
    {
        PackageRecord *pPkg = &pSet->aPackages[i];
        pPkg->pHdr = FindPackageHeader(pEnv, i);
        if (!pPkg->pHdr)
        {
            pSet->enmState = PackageSet::BadHeader;
            return ERR_INVALID_PARAMETER;
        }
        pPkg->enmKind = PackageKindOf(pPkg->pHdr->fileName);
        pPkg->pFile = nullptr;
    }
    pSet->enmState = PackageSet::Read;
    return SUCCESS;
}
