// The build data a stub's generated source defines, for the installer's test
// programs: no certificate, and a version the command-line tests expect.
#include "QovoStubBuildData.h"

extern const CertificateEntry g_aCertificates[] = { { nullptr, 0 } };
extern const unsigned g_cCertificates = 0;
extern const unsigned g_uVersionMajor = 7;
extern const unsigned g_uVersionMinor = 1;
extern const unsigned g_uVersionBuild = 4;
extern const unsigned g_uVersionRevision = 1234;
extern const unsigned g_cMsCleanupWaitMax = ~0u;   // no cap on the clean-up wait, as in a product
extern const char g_szProductName[] = "Qovolane";
extern const char g_szProductTitle[] = "Qovolane Installer";
extern const wchar_t g_wszProductTitle[] = L"Qovolane Installer";
extern const char g_szLogFileName[] = "QovoInstallLog.txt";
extern const wchar_t g_wszMutexName[] = L"QovoStubInstaller";
extern const char g_szDefaultLogFile[] = "";
extern const bool g_fMsiExitCodes = false;
extern const char *const g_apszHiddenProperties[] = { nullptr };
extern const unsigned g_cHiddenProperties = 0;
