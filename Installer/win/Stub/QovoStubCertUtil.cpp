// The publisher certificate goes into the local machine's trusted-publisher
// store before an unattended install, so that the packages' signed drivers
// install without asking.
#include "QovoStubCertUtil.h"

#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/string.h>

#include <pryx/win.h>
#include <wincrypt.h>

bool DescribeCertificate(const uint8_t *pbCert, size_t cbCert, wchar_t *pwszSubject, size_t cwcSubject,
                         char *pszThumbprint)
{
    pwszSubject[0] = 0;
    pszThumbprint[0] = '\0';
    PCCERT_CONTEXT pCert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, pbCert,
                                                        (DWORD)cbCert);
    if (!pCert)
        return false;
    CertGetNameStringW(pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, pwszSubject, (DWORD)cwcSubject);
    BYTE abHash[20];
    DWORD cbHash = sizeof(abHash);
    bool const fHash = CertGetCertificateContextProperty(pCert, CERT_SHA1_HASH_PROP_ID, abHash, &cbHash)
                    && cbHash == sizeof(abHash);
    CertFreeCertificateContext(pCert);
    if (!fHash)
        return false;
    static const char s_szHex[] = "0123456789ABCDEF";
    for (DWORD i = 0; i < cbHash; i++)
    {
        pszThumbprint[2 * i] = s_szHex[abHash[i] >> 4];
        pszThumbprint[2 * i + 1] = s_szHex[abHash[i] & 15];
    }
    pszThumbprint[2 * cbHash] = '\0';
    return true;
}

// The certificate is decoded before the store is opened, so malformed bytes never reach the store;
// from then on every way out frees the context.
bool AddCertificateToStore(uint32_t uLocation, const char *pszStoreName, const uint8_t *pbCert, size_t cbCert)
{
    PCCERT_CONTEXT pCert = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, pbCert,
                                                        (DWORD)cbCert);
    if (!pCert)
    {
        RTMsgPrintError("Unable to get certificate context: %d", GetLastError());
        return false;
    }

    HCERTSTORE hStore = nullptr;
    PRTUTF16 pwszStoreName = nullptr;
    int rc = RTStrToUtf16(pszStoreName, &pwszStoreName, "Installer/win/Stub/QovoStubCertUtil");
    if (RT_SUCCESS(rc))
    {
        // Clearing CERT_STORE_OPEN_EXISTING_FLAG lets Windows create a store that does not exist
        // yet instead of failing.
        hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0,
                               uLocation & ~(uint32_t)CERT_STORE_OPEN_EXISTING_FLAG, pwszStoreName);
        RTStrRelease(pwszStoreName);
    }
    // hStore is also still null when the name could not be converted, so this one test covers both
    // failures.
    if (!hStore)
    {
        RTMsgPrintError("Unable to open certificates store: %d", GetLastError());
        CertFreeCertificateContext(pCert);
        return false;
    }

    // The result is kept in fOk so that the store and the context are released after a failed add
    // as well.
    bool fOk = CertAddCertificateContextToStore(hStore, pCert, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    if (!fOk)
        RTMsgPrintError("Unable to install certificate: %d", GetLastError());
    CertCloseStore(hStore, CERT_CLOSE_STORE_CHECK_FLAG);
    CertFreeCertificateContext(pCert);
    return fOk;
}
