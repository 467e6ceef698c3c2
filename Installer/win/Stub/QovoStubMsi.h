#pragma once

#include "QovoStubEnvironment.h"

struct RunLog;

// Installs the package at pszPackagePath (UTF-8) with the MSI command-line
// text pszParameters (may be empty) and, when pszLogFile is not null, a
// verbose log there, showing the Windows Installer's interface as enmUi
// says. The call, its result
// with the system's text for it and the time it took go into pLog (may be
// null). Returns 0, 3010 when a reboot is needed, or 1 (after a message,
// unless the user cancelled; then, in silent mode, an "error: " line names
// the package, the Windows Installer's result and where its log is).
// *puResult gets the Windows Installer's own result, 0 when it was not called.
int InstallMsiPackage(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile, InstallerUi enmUi,
                      RunLog *pLog, uint32_t *puResult);

// The longest package path, in UTF-16 units, that the Windows Installer
// takes (MAX_PATH - 1); a longer one makes MsiInstallProductW fail or crash.
inline constexpr size_t QOVO_MSI_PATH_MAX = 259;

// 0 when the Windows Installer can take pszPackagePath (UTF-8); else 1 after
// "Package path too long for the Windows Installer ...".
int CheckMsiPackagePath(const char *pszPackagePath);

// The Windows Installer, and the custom actions it starts, take their own
// temporary directory from TMP and TEMP; a relative one fails the install
// ("Function failed") once the run has changed directory. Makes each of the
// two that is set and not empty absolute in the process environment, from
// the current directory. Returns 0, or 1 after the message.
int MakeMsiTempVariablesAbsolute();
