// The publisher certificate step seen from outside: what ends up in the
// local machine's TrustedPublisher store, and what a failure does to a run.
#include "e2e-util.h"

#include <wincrypt.h>
#include <aclapi.h>

#include <gtest/gtest.h>

using namespace e2e;

namespace {

const wchar_t kCertGate[] = L"{1E5B9C40-2222-4A00-8000-000000000001}";
const wchar_t kStoreKey[] = L"Software\\Microsoft\\SystemCertificates\\TrustedPublisher";
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

bool Has(const std::string &hay, const std::string &needle)
{
    return hay.find(needle) != std::string::npos;
}

// The certificate that the fixture stubs embed.
std::string DemoCertificate()
{
    return ReadFileBytes(WinPath(QOVO_DEMO_CERT));
}

// How many copies of the DER certificate the store holds.
unsigned CopiesInStore(const std::string &der)
{
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, kEncoding, 0,
                                      CERT_SYSTEM_STORE_LOCAL_MACHINE | CERT_STORE_READONLY_FLAG, L"TrustedPublisher");
    if (!hStore)
        return 0;
    PCCERT_CONTEXT pCert = CertCreateCertificateContext(kEncoding, (const BYTE *)der.data(), (DWORD)der.size());
    unsigned cCopies = 0;
    for (PCCERT_CONTEXT pFound = nullptr;
         pCert && (pFound = CertFindCertificateInStore(hStore, kEncoding, 0, CERT_FIND_EXISTING, pCert, pFound));)
        cCopies++;
    if (pCert)
        CertFreeCertificateContext(pCert);
    CertCloseStore(hStore, 0);
    return cCopies;
}

void RemoveFromStore(const std::string &der)
{
    // The registry part of the system store itself: under Wine a deletion
    // through the system store succeeds but does not reach the registry.
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, kEncoding, 0,
                                      CERT_SYSTEM_STORE_LOCAL_MACHINE, L"TrustedPublisher");
    if (!hStore)
        return;
    PCCERT_CONTEXT pCert = CertCreateCertificateContext(kEncoding, (const BYTE *)der.data(), (DWORD)der.size());
    while (pCert)
    {
        PCCERT_CONTEXT pFound = CertFindCertificateInStore(hStore, kEncoding, 0, CERT_FIND_EXISTING, pCert, nullptr);
        if (!pFound || !CertDeleteCertificateFromStore(pFound))
            break;
    }
    if (pCert)
        CertFreeCertificateContext(pCert);
    CertCloseStore(hStore, 0);
}

// The store lives in the registry key kStoreKey. A DACL that denies writing
// to it makes the store unusable for every process of the prefix; Allow
// puts back one that lets everybody do anything, which is what the key has
// when nobody has set one.
LSTATUS SetStoreKeyDacl(bool fDenyWrite)
{
    HKEY hKey = nullptr;
    LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kStoreKey, 0, nullptr, 0, READ_CONTROL | WRITE_DAC, nullptr,
                                 &hKey, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    EXPLICIT_ACCESSW aAccess[2] = {};
    ULONG cAccess = 0;
    if (fDenyWrite)
    {
        aAccess[cAccess].grfAccessPermissions = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
        aAccess[cAccess].grfAccessMode = DENY_ACCESS;
        BuildTrusteeWithNameW(&aAccess[cAccess++].Trustee, const_cast<wchar_t *>(L"EVERYONE"));
    }
    aAccess[cAccess].grfAccessPermissions = KEY_ALL_ACCESS;
    aAccess[cAccess].grfAccessMode = GRANT_ACCESS;
    BuildTrusteeWithNameW(&aAccess[cAccess++].Trustee, const_cast<wchar_t *>(L"EVERYONE"));
    PACL pAcl = nullptr;
    rc = SetEntriesInAclW(cAccess, aAccess, nullptr, &pAcl);
    if (rc == ERROR_SUCCESS)
    {
        SECURITY_DESCRIPTOR sd;
        InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&sd, TRUE, pAcl, FALSE);
        rc = RegSetKeySecurity(hKey, DACL_SECURITY_INFORMATION, &sd);
        LocalFree(pAcl);
    }
    RegCloseKey(hKey);
    return rc;
}

class Cert : public StubTest
{
protected:
    void SetUp() override
    {
        StubTest::SetUp();
        if (HasFatalFailure())
            return;
        der = DemoCertificate();
        ASSERT_GT(der.size(), 100u) << "no demo certificate at " << QOVO_DEMO_CERT;
        Reset();
    }
    void TearDown() override { Reset(); }
    void Reset()
    {
        SetStoreKeyDacl(false);
        RemoveFromStore(der);
        UninstallProduct(kDemoAmd64);
        UninstallProduct(kCertGate);
    }
    std::string der;
};

TEST_F(Cert, SilentRunAddsTheCertificateAndReplacesItLater)
{
    ASSERT_EQ(CopiesInStore(der), 0u);
    RunResult r = RunStub("QOVO_STUB_STUB_CABONLY", { L"--silent" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(CopiesInStore(der), 1u);

    r = RunStub("QOVO_STUB_STUB_CABONLY", { L"--silent" });
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(CopiesInStore(der), 1u) << "the second run added a copy instead of replacing it";
    EXPECT_EQ(r.err, "");
}

struct NoCertCase
{
    const char *pszName;
    std::vector<std::wstring> args;
};

class CertLeftOut : public Cert, public testing::WithParamInterface<NoCertCase>
{
};

TEST_P(CertLeftOut, StoreStaysAsItWas)
{
    RunResult r = RunStub("QOVO_STUB_STUB_CABONLY", GetParam().args);
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(CopiesInStore(der), 0u);
}

INSTANTIATE_TEST_SUITE_P(Runs, CertLeftOut,
                         testing::Values(NoCertCase{ "SilentNoSilentCert", { L"--silent", L"--no-silent-cert" } },
                                         NoCertCase{ "SilentShortForm", { L"-s", L"-c" } },
                                         NoCertCase{ "Interactive", {} }),
                         [](testing::TestParamInfo<NoCertCase> const &info) { return std::string(info.param.pszName); });

// A failed certificate step ends the run before any package: the reason on
// standard error, then the run's own message, exit code 1, nothing installed
// and the extraction directory gone.
struct FailCase
{
    const char *pszName;
    const char *pszStubVar;
    const wchar_t *pwszProduct;
    bool fDenyStore;
    const char *pszReason;
};

class CertFails : public Cert, public testing::WithParamInterface<FailCase>
{
};

TEST_P(CertFails, NothingIsInstalled)
{
    FailCase const &c = GetParam();
    if (c.fDenyStore)
    {
        ASSERT_EQ(SetStoreKeyDacl(true), ERROR_SUCCESS);
    }
    RunResult r = RunStub(c.pszStubVar, { L"--silent" });
    SetStoreKeyDacl(false);

    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.pszReason)) << r.err;
    EXPECT_TRUE(Has(r.err, "error: Failed to add our certificate(s) to trusted publisher store."))
        << r.err;
    EXPECT_FALSE(ProductInstalled(c.pwszProduct));
    EXPECT_EQ(CopiesInStore(der), 0u);
    EXPECT_TRUE(ListDir(tmp).empty()) << "the extraction directory stayed";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CertFails,
    testing::Values(
        // The registry refuses to let the store open for writing.
        FailCase{ "StoreCannotBeOpened", "QOVO_STUB", kDemoAmd64, true,
                  "error: Unable to open certificates store: 5" },
        FailCase{ "CertificateCannotBeParsed", "QOVO_STUB_STUB_BADCERT", kCertGate, false,
                  "error: Unable to get certificate context: " }),
    [](testing::TestParamInfo<FailCase> const &info) { return std::string(info.param.pszName); });

} // namespace
