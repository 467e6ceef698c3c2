// What a stub build puts into the executable besides its resources:
// the publisher certificate list and the four version numbers. The source
// file that defines these is generated per build by tools/mkstubres.py.
#pragma once

struct CertificateEntry
{
    const unsigned char *pbCert;    // DER-encoded X.509 certificate
    unsigned cbCert;                // its size in bytes
};

extern const CertificateEntry g_aCertificates[];
extern const unsigned g_cCertificates;

extern const unsigned g_uVersionMajor;
extern const unsigned g_uVersionMinor;
extern const unsigned g_uVersionBuild;
extern const unsigned g_uVersionRevision;
