#pragma once

#include <pryx/types.h>

// Adds the DER certificate pbCert (cbCert bytes) to the system store
// pszStoreName (UTF-8) in uLocation (a CERT_SYSTEM_STORE_* value), replacing
// an existing copy. Returns false after printing the reason on standard error.
bool AddCertificateToStore(uint32_t uLocation, const char *pszStoreName, const uint8_t *pbCert, size_t cbCert);

// The subject's simple display name (UTF-16, cwcSubject units) and the SHA-1
// thumbprint as 40 upper-case hex digits (pszThumbprint, at least 41 bytes)
// of the DER certificate pbCert (cbCert bytes), for the log. False when the
// certificate cannot be read (both then empty).
bool DescribeCertificate(const uint8_t *pbCert, size_t cbCert, wchar_t *pwszSubject, size_t cwcSubject,
                         char *pszThumbprint);
