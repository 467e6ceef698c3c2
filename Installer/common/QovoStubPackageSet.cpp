// The package set: the manifest and every header read once through the
// run's environment, each package's kind decided once.
#include "QovoStubEnvironment.h"
#include "QovoStubMessages.h"
#include "QovoStubPackages.h"

#include <pryx/err.h>
#include <pryx/string.h>

const PackageHeader *FindPackageHeader(RunEnvironment const *pEnv, unsigned iPackage)
{
    char szName[32];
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
