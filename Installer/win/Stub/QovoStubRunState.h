// Everything one run holds between the single-instance mutex and the exit
// code, in one record that the run sequence hands to each of its steps.
#pragma once

#include "QovoStub.h"
#include "QovoStubCleanup.h"
#include "QovoStubEnvironment.h"
#include "QovoStubPackages.h"
#include "QovoStubWrittenFile.h"

struct RunEnvironment;
struct RunLog;
struct SplashScreen;

struct RunState
{
    RunSettings *pSettings;         // the command line's, rewritten where the run makes paths absolute
    RunEnvironment const *pEnv;     // resources, host and Windows Installer
    PackageSet packages;            // read once, before extracting
    CleanupList cleanup;            // what the run created, newest first
    CleanupRecord *pDirRecord;      // the held extraction directory, once there is one
    SplashScreen *pSplash;          // null when there is none or it has stopped
    bool fLogInDir;                 // the Windows Installer log goes into the extraction directory
    bool fOwnConsole;               // --verbose opened a console of its own
    RunLog *pLog;                   // the installer's own log (--log-file); closed when none was asked for
    WrittenFile msiLog;             // the Windows Installer log, held from its proof on; closed when none
    InstallerUi enmUi;              // the Windows Installer's interface, decided once with the splash
    uint32_t uInstallerFailure;     // the first failing package's Windows Installer result, 0 while none
    uint32_t uInstallerReboot;      // the Windows Installer's result that asked for a reboot (3010, 1641), or 0
    uint32_t uRefusal;              // the Windows Installer's code for the run's own refusal, 0 for none
};
