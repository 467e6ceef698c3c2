// The exit-code rules of a run: how the results of several packages make
// one, and what the process exits with.
#pragma once

#include <pryx/types.h>

// Whether the next package gets its turn after the results so far: while
// none failed (0 or 3010).
bool NextPackageGetsItsTurn(int rcSoFar);

// The results so far with one more package's result r: a success keeps what
// there was (a 3010 stays through later successes), anything else replaces
// it.
int CombinePackageResult(int rcSoFar, int r);

// What the process exits with after a run that ended with rc: 3010 becomes 0
// when the caller handles reboots itself (--ignore-reboot).
int RunExitCode(int rc, bool fIgnoreReboot);

// The Windows Installer's own codes that a run refused by itself ends with
// under --msi-exit-codes.
inline constexpr uint32_t QOVO_MSI_ERROR_INSTALL_FAILURE = 1603;
inline constexpr uint32_t QOVO_MSI_ERROR_ALREADY_RUNNING = 1618;
inline constexpr uint32_t QOVO_MSI_ERROR_PLATFORM_UNSUPPORTED = 1633;
inline constexpr uint32_t QOVO_MSI_ERROR_INVALID_COMMAND_LINE = 1639;
inline constexpr uint32_t QOVO_MSI_REBOOT_INITIATED = 1641;

// The exit code under --msi-exit-codes of a run whose exit code is rc (after
// RunExitCode): 0 stays 0; a reboot is the code the Windows Installer asked
// for it with (uReboot: 3010, or 1641 when it started the restart itself);
// a failure is the first failing package's own code (uFailure), or, where
// no package failed, the run's own refusal as the Windows Installer's code
// (uRefusal: 1618, 1633 ...; 0: 1603); a syntax error is 1639.
int InstallerExitCode(int rc, uint32_t uFailure, uint32_t uReboot, uint32_t uRefusal);
