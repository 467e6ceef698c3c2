#pragma once

#include <pryx/types.h>

// Adds the DER certificate pbCert (cbCert bytes) to the system store
// pszStoreName (UTF-8) in uLocation (a CERT_SYSTEM_STORE_* value), replacing
// an existing copy. Returns false after printing the reason on standard error.
bool AddCertificateToStore(uint32_t uLocation, const char *pszStoreName, const uint8_t *pbCert, size_t cbCert);
