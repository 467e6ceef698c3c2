// The package container's records read from their bytes: portable, so that
// the host's tests and fuzzers check the same code the executable runs.
#include "QovoStubPackages.h"

#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>

namespace {

bool IsTerminatedWithin(const char *pch, size_t cb)
{
    return __builtin_memchr(pch, '\0', cb) != nullptr;
}

} // namespace

int ParsePackageManifest(const void *pvData, size_t cbData, unsigned *pcPackages)
{
    *pcPackages = 0;
    if (cbData < sizeof(PackageManifest))
        return ERR_INVALID_PARAMETER;
    *pcPackages = static_cast<const PackageManifest *>(pvData)->cPackages;
    return SUCCESS;
}

const PackageHeader *CheckPackageHeader(const void *pvData, size_t cbData)
{
    // The names are read within their fields only: a header that is short or
    // whose names run past their fields would make the reads leave the record.
    auto const *pHdr = static_cast<const PackageHeader *>(pvData);
    if (   cbData < sizeof(PackageHeader)
        || !IsTerminatedWithin(pHdr->resourceName, sizeof(pHdr->resourceName))
        || !IsTerminatedWithin(pHdr->fileName, sizeof(pHdr->fileName)))
        return nullptr;
    return pHdr;
}

PackageKind PackageKindOf(const char *pszFileName)
{
    const char *pszSuffix = RTPathSuffix(pszFileName);
    if (pszSuffix && RTStrCaseCompareAscii(pszSuffix, ".msi") == 0)
        return QOVO_PACKAGE_MSI;
    if (pszSuffix && RTStrCaseCompareAscii(pszSuffix, ".cab") == 0)
        return QOVO_PACKAGE_CAB;
    return QOVO_PACKAGE_OTHER;
}
