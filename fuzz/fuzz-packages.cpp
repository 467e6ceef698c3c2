// The package container's records as the installer reads them from its
// resources: a manifest and a package header of any size and content, each
// in a block of exactly that size. Properties: the count comes from a
// manifest of at least 16 bytes only; a header is accepted only when it is
// whole and both names end within their fields, and then every read of it
// stays inside the block; the header resource name formats into its
// 32-byte buffer for the indexes a manifest gives.
#include "QovoStubPackages.h"

#include <pryx/err.h>
#include <pryx/strformat.h>

#include "fuzz-common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pb, size_t cb)
{
    FuzzedDataProvider In(pb, cb);
    std::vector<uint8_t> manifest = In.ConsumeBytes<uint8_t>(In.ConsumeIntegralInRange<size_t>(0, 24));
    std::vector<uint8_t> header = In.ConsumeRemainingBytes<uint8_t>();

    std::unique_ptr<char[]> pManifest = FuzzExactCopy(manifest.data(), manifest.size());
    unsigned cPackages = 12345;
    int const rc = ParsePackageManifest(pManifest.get(), manifest.size(), &cPackages);
    if (manifest.size() < sizeof(PackageManifest))
        FUZZ_CHECK(rc == ERR_INVALID_PARAMETER && cPackages == 0);
    else
    {
        FUZZ_CHECK(rc == SUCCESS && cPackages == manifest[15]);
        // The header names of the first and the last package the manifest
        // counts fit (the longest is the last one's).
        for (unsigned i : {0u, cPackages ? cPackages - 1 : 0u})
        {
            char szName[32];
            size_t const cch = RTStrPrintfTrunc(szName, sizeof(szName), "HDR_%02d", i);
            FUZZ_CHECK(cch < sizeof(szName) && strlen(szName) == cch && cch >= 6);
        }
    }

    std::unique_ptr<char[]> pHeader = FuzzExactCopy(header.data(), header.size());
    const PackageHeader *pHdr = CheckPackageHeader(pHeader.get(), header.size());
    bool const fWhole = header.size() >= sizeof(PackageHeader);
    bool const fNamesEnd = fWhole && memchr(header.data() + 4, 0, 28) && memchr(header.data() + 32, 0, 224);
    FUZZ_CHECK((pHdr != nullptr) == fNamesEnd);
    if (pHdr)
    {
        FUZZ_CHECK((const void *)pHdr == pHeader.get());
        FUZZ_CHECK(strlen(pHdr->resourceName) < sizeof(pHdr->resourceName));
        FUZZ_CHECK(strlen(pHdr->fileName) < sizeof(pHdr->fileName));
        FUZZ_CHECK(memcmp(&pHdr->architecture, header.data(), 4) == 0);
    }
    return 0;
}
