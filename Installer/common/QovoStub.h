// The installer's own records and steps, shared by its source files.
#pragma once

#include <pryx/path.h>
#include <pryx/types.h>

inline constexpr int QOVO_EXIT_REBOOT_REQUIRED = 3010;   // ERROR_SUCCESS_REBOOT_REQUIRED
inline constexpr size_t QOVO_MSI_PARAMS_MAX = 4096;      // bytes of the MSI parameter text

// The allocation tag of every allocation the installer makes.
inline constexpr char QOVO_TAG[] = "Installer/win/Stub/QovoStub";

// What the command line asked for; all text is UTF-8 and NUL-terminated.
struct RunSettings
{
    bool silent;                                // --silent: no window, messages on the console
    int32_t verbosity;                          // number of --verbose
    bool extractOnly;                           // --extract
    bool installCertificate;                    // cleared by --no-silent-cert
    bool enableLogging;                         // --logging (or a log file name)
    bool ignoreReboot;                          // --ignore-reboot
    char extractionDir[RTPATH_MAX];          // --path, absolute; empty: a fresh temporary directory
    char msiLogFile[RTPATH_MAX];             // --msi-log-file, absolute
    char logFile[RTPATH_MAX];                // --log-file, absolute: the installer's own log
    char msiParameters[QOVO_MSI_PARAMS_MAX];    // --msiparams, --msi-prop, --reinstall, bare arguments
    char hiddenProperties[QOVO_MSI_PARAMS_MAX]; // --hide-prop: property names, one blank between them
    bool passive;                               // --passive: progress only, no question, no modal box
    bool msiExitCodes;                          // --msi-exit-codes: exit with the Windows Installer's codes
};

// What a step decided: go on with the next step, or end the run with an
// exit code and the status behind it (SUCCESS when a failure has no status
// to tell), either through the run's closing steps (clean-up, splash, mutex)
// or at once, without them.
struct RunResult
{
    enum Next : uint8_t
    {
        GoOn,
        Close,
        EndNow,
    };
    Next next;
    int exitCode;
    int status;
};

inline constexpr RunResult RunGoOn()
{
    return { RunResult::GoOn, 0, 0 };
}
inline constexpr RunResult RunClose(int exitCode, int status = 0)
{
    return { RunResult::Close, exitCode, status };
}
inline constexpr RunResult RunEndNow(int exitCode, int status = 0)
{
    return { RunResult::EndNow, exitCode, status };
}

// Fills pSettings from argv (the program's own path in argv[0]). Goes on
// when the run is to follow; else ends now with the exit code: 0 after help
// or version, EXIT_SYNTAX after a syntax error, EXIT_FAILURE when the parser
// could not start. Every message has been shown when it returns. A silent
// or passive switch anywhere on the command line (as the option parser
// takes it) puts the syntax errors on the console, even those met before
// it; help and version follow the switches before them.
RunResult ParseCommandLine(int argc, char **argv, RunSettings *pSettings);

struct RunEnvironment;

// After a command line refused with exit code rcExit (a syntax error): when
// it named the installer's own log before the error, that log gets the
// command line, the version, the refusal and the exit code as its last line.
// A log that cannot be opened is reported as in a run.
void LogRefusedCommandLine(RunSettings const *pSettings, int rcExit);

// The run sequence: everything after the command line, taking resources,
// the host's architecture and the Windows Installer from pEnv. Returns the
// exit code.
int RunInstaller(RunSettings *pSettings, RunEnvironment const *pEnv);
