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
