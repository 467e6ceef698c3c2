// What the run sequence takes from the system, as one record of functions:
// the product hands in the executable's resources, the host's real
// architecture and the Windows Installer (ProductEnvironment); a test hands
// in its own, so that extraction, package choice and the exit-code rules
// run in one process.
#pragma once

#include <pryx/types.h>

struct RunLog;

// How much of the Windows Installer's interface a call shows: its wizard,
// its progress only (no question, no Cancel), or nothing.
enum class InstallerUi : uint8_t
{
    Full,
    Progress,
    None,
};

struct RunEnvironment
{
    // The RT_RCDATA resource pszName: *ppvData points at its bytes, valid
    // until the process ends; *pcbData, when asked for, holds its size.
    // Contract of FindResourceData (QovoStubResources.h).
    int (*pfnFindResource)(const char *pszName, const void **ppvData, size_t *pcbData);
    // The host's architecture code (QOVO_ARCH_*), asked anew on every call.
    uint32_t (*pfnHostArchitecture)();
    // One Windows Installer call: contract of InstallMsiPackage (QovoStubMsi.h).
    int (*pfnInstallMsi)(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile,
                         InstallerUi enmUi, RunLog *pLog, uint32_t *puResult);
    // Called with a package's path once the file that was there has been
    // removed and before the package's own is made in its place: what
    // another program may do in between. None in the product.
    void (*pfnNameFreed)(const char *pszPath);
};

// The executable's resources, GetHostArchitecture and InstallMsiPackage.
extern const RunEnvironment g_ProductEnvironment;
