// What a stub build puts into the executable besides its resources:
// the publisher certificate list, the four version numbers and the
// cleanup's longest wait. The source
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

// The longest wait between two passes of the cleanup, in milliseconds: no
// limit (~0u) in a product. The end-to-end fixtures that leave a directory
// behind on purpose are built with a short one, so that their runs do not
// sit out the retries that only one test is about.
extern const unsigned g_cMsCleanupWaitMax;
