// QovoStub.exe: initialise the runtime, read the command line, run.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubEnvironment.h"
#include "QovoStubLog.h"
#include "QovoStubMessages.h"
#include "QovoStubRunRules.h"

#include <pryx/initterm.h>
#include <pryx/message.h>

int main(int argc, char **argv, char **envp)
{
    (void)envp;
    int rc = RTR3InitForExe(argc, &argv, RTR3INIT_F_SYSTEM32_ONLY);
    if (rc < 0)
        return RTMsgPrintInitFailure(rc);

    static RunSettings s_Settings;   // 12 KiB of buffers: too big for the stack
    BindMessageMode(&s_Settings.silent);
    RunResult const Parsed = ParseCommandLine(argc, argv, &s_Settings);
    // What the build made the setup's defaults, where the command line says
    // nothing.
    s_Settings.msiExitCodes = s_Settings.msiExitCodes || g_fMsiExitCodes;
    if (!s_Settings.logFile[0]
        && ExpandDefaultLogFile(s_Settings.logFile, sizeof(s_Settings.logFile)) != RTEXITCODE_SUCCESS)
        return s_Settings.msiExitCodes ? InstallerExitCode(RTEXITCODE_FAILURE, 0, 0, 0) : RTEXITCODE_FAILURE;
    if (Parsed.next != RunResult::GoOn)
    {
        // A command line refused after --msi-exit-codes ends with the
        // Windows Installer's code for it.
        int const rcExit = Parsed.exitCode == RTEXITCODE_SYNTAX && s_Settings.msiExitCodes
                         ? InstallerExitCode(Parsed.exitCode, 0, 0, 0)
                         : Parsed.exitCode;
        if (Parsed.exitCode == RTEXITCODE_SYNTAX)
            LogRefusedCommandLine(&s_Settings, rcExit);
        return rcExit;
    }
    return RunInstaller(&s_Settings, &g_ProductEnvironment);
}
