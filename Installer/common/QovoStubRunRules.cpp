#include "QovoStubRunRules.h"
#include "QovoStub.h"

#include <pryx/err.h>

bool NextPackageGetsItsTurn(int rcSoFar)
{
    return rcSoFar == RTEXITCODE_SUCCESS || rcSoFar == QOVO_EXIT_REBOOT_REQUIRED;
}

int CombinePackageResult(int rcSoFar, int r)
{
    return r == RTEXITCODE_SUCCESS ? rcSoFar : r;
}

int RunExitCode(int rc, bool fIgnoreReboot)
{
    return rc == QOVO_EXIT_REBOOT_REQUIRED && fIgnoreReboot ? RTEXITCODE_SUCCESS : rc;
}

int InstallerExitCode(int rc, uint32_t uFailure, uint32_t uReboot, uint32_t uRefusal)
{
    if (rc == RTEXITCODE_SUCCESS)
        return rc;
    if (rc == QOVO_EXIT_REBOOT_REQUIRED)
        return uReboot ? (int)uReboot : rc;
    if (rc == RTEXITCODE_SYNTAX)
        return (int)QOVO_MSI_ERROR_INVALID_COMMAND_LINE;
    if (uFailure)
        return (int)uFailure;
    return (int)(uRefusal ? uRefusal : QOVO_MSI_ERROR_INSTALL_FAILURE);
}
