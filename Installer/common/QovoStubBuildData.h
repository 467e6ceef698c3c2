// What a stub build puts into the executable besides its resources:
// the publisher certificate list, the four version numbers, the cleanup's
// longest wait and the product's identity. The source file that defines
// these is generated per build by tools/mkstubres.py.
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

// The product's identity, NUL-terminated. The name ("Qovolane") stands in
// the help text and the messages; the title ("Qovolane Installer") captions
// every message box and window and heads the help text, in UTF-8 and in
// UTF-16 for the wide calls. The log file name is the --logging log's in
// the extraction directory; the mutex name is the single-instance mutex's.
extern const char g_szProductName[];
extern const char g_szProductTitle[];
extern const wchar_t g_wszProductTitle[];
extern const char g_szLogFileName[];
extern const wchar_t g_wszMutexName[];

// The names of the properties whose values the packages' MsiHiddenProperties
// keep out of logs, each once, in the order the packages list them: the
// stub's own log hides them too. g_cHiddenProperties names; the array ends
// with a null pointer after them, so it is never empty.
// The installer's own log when the command line names none (UTF-8, %VAR%
// expanded at run time; empty for none), and whether the exit codes are the
// Windows Installer's own by default (--msi-exit-codes).
extern const char g_szDefaultLogFile[];
extern const bool g_fMsiExitCodes;

extern const char *const g_apszHiddenProperties[];
extern const unsigned g_cHiddenProperties;
