// The package container's records read from their bytes: a manifest and a
// header of every size around the record's, with names that end inside or
// run past their fields. Each record lies in a block of exactly its size,
// so a read past it is seen by the sanitizers on the host.
#include "QovoStubPackages.h"

#include <pryx/err.h>

#include <gtest/gtest.h>

#include <memory>
#include <string.h>
#include <vector>

namespace {

std::unique_ptr<uint8_t[]> Block(const std::vector<uint8_t> &bytes)
{
    std::unique_ptr<uint8_t[]> p(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty())
        memcpy(p.get(), bytes.data(), bytes.size());
    return p;
}

TEST(PackageRecords, Manifest)
{
    struct
    {
        size_t cb;
        int rc;
        unsigned cPackages;
    } const aCases[] = {
        {0, ERR_INVALID_PARAMETER, 0},
        {1, ERR_INVALID_PARAMETER, 0},
        {15, ERR_INVALID_PARAMETER, 0},
        {16, SUCCESS, 3},
        {17, SUCCESS, 3},
        {64, SUCCESS, 3},
    };
    for (const auto &Case : aCases)
    {
        std::vector<uint8_t> bytes(Case.cb, 0xAA);
        if (Case.cb >= 16)
            bytes[15] = 3;
        std::unique_ptr<uint8_t[]> p = Block(bytes);
        unsigned cPackages = 99;
        EXPECT_EQ(ParsePackageManifest(p.get(), Case.cb, &cPackages), Case.rc) << Case.cb;
        EXPECT_EQ(cPackages, Case.cPackages) << Case.cb;
    }
}

TEST(PackageRecords, Header)
{
    // cb: size of the record; cchResource/cchFile: bytes of each name
    // before its terminator, -1 for a field without one.
    struct
    {
        size_t cb;
        int cchResource;
        int cchFile;
        bool fAccepted;
    } const aCases[] = {
        {256, 6, 11, true},
        {256, 27, 223, true},
        {300, 0, 0, true},
        {255, 6, 11, false},
        {32, 6, -1, false},
        {0, -1, -1, false},
        {256, -1, 11, false},
        {256, 6, -1, false},
    };
    for (const auto &Case : aCases)
    {
        std::vector<uint8_t> bytes(Case.cb, 'x');
        if (Case.cb >= 4)
            memset(bytes.data(), 0, 4);
        if (Case.cchResource >= 0 && Case.cb > 4 + (size_t)Case.cchResource)
            bytes[4 + Case.cchResource] = '\0';
        if (Case.cchFile >= 0 && Case.cb > 32 + (size_t)Case.cchFile)
            bytes[32 + Case.cchFile] = '\0';
        std::unique_ptr<uint8_t[]> p = Block(bytes);
        const PackageHeader *pHdr = CheckPackageHeader(p.get(), Case.cb);
        EXPECT_EQ(pHdr != nullptr, Case.fAccepted) << Case.cb << " " << Case.cchResource << " " << Case.cchFile;
        if (pHdr)
        {
            EXPECT_EQ((const void *)pHdr, (const void *)p.get());
            EXPECT_EQ(strlen(pHdr->resourceName), (size_t)Case.cchResource);
            EXPECT_EQ(strlen(pHdr->fileName), (size_t)Case.cchFile);
        }
    }
}

} // namespace
