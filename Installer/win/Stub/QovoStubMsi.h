#pragma once

// Installs the package at pszPackagePath (UTF-8) with the MSI command-line
// text pszParameters (may be empty) and, when pszLogFile is not null, a
// verbose log there. Full UI, or none in silent mode. Returns 0, 3010 when a
// reboot is needed, or 1 (after a message, unless the user cancelled).
int InstallMsiPackage(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile);
