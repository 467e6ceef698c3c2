// The command line: the option forms, help, version, and the MSI parameter
// text that the options and bare arguments build up.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"
#include "QovoStubOptionHint.h"
#include "QovoStubOptions.h"

#include <pryx/err.h>
#include <pryx/getopt.h>
#include <pryx/path.h>
#include <pryx/string.h>

namespace {

constexpr char g_szHelp[] =
    "-- %s v%u.%u.%ur%u --\n"
    "\n"
    "Command Line Parameters:\n"
    "\n"
    "--extract\n"
    "    Extract file contents to temporary directory\n"
    "--logging\n"
    "    Enables MSI installer logging (to extract path)\n"
    "--msi-log-file <path/to/file>\n"
    "    Sets MSI logging to <file>\n"
    "--msiparams <parameters>\n"
    "    Specifies extra parameters for the MSI installers\n"
    "    double quoted arguments must be doubled and put\n"
    "    in quotes: --msiparams \"PROP=\"\"a b c\"\"\"\n"
    "--msi-prop <prop> <value>\n"
    "    Adds <prop>=<value> to the MSI parameters,\n"
    "    quoting the property value if necessary\n"
    "--no-silent-cert\n"
    "    Do not install %s Certificate automatically\n"
    "    when --silent option is specified\n"
    "--path\n"
    "    Sets the path of the extraction directory\n"
    "--reinstall\n"
    "    Forces %s to get re-installed\n"
    "--ignore-reboot\n"
    "   Do not set exit code to 3010 if a reboot is required\n"
    "--silent\n"
    "   Enables silent mode installation\n"
    "--version\n"
    "   Displays version number and exit\n"
    "-?, -h, --help\n"
    "   Displays this help text and exit\n"
    "\n"
    "Examples:\n"
    "  %s --msiparams \"INSTALLDIR=\"\"C:\\Program Files\\%s\"\"\"\n"
    "  %s --extract -path C:\\Qovo"
    // What was added to the options after the text above.
    "\n\nAlso accepted:\n"
    "--log-file <path/to/file>, /log <path/to/file>\n"
    "   Writes the installer's own log to <file>\n"
    "--hide-prop <prop>\n"
    "   Writes ******** for the value of <prop> in the installer's own log\n"
    "--passive, /passive\n"
    "   Shows the progress only and asks nothing\n"
    "/quiet, /q, /qn, /s, --quiet\n"
    "   The same as --silent\n"
    "/l*v <path/to/file>\n"
    "   The same as --msi-log-file\n"
    "/norestart\n"
    "   Accepted; the installer never restarts Windows itself\n"
    "--msi-exit-codes\n"
    "   Exits with the Windows Installer's own codes (1603, 1618, 1641 ...)";

bool HasBlank(const char *psz)
{
    for (; *psz; psz++)
        if (*psz == ' ' || *psz == '\t' || *psz == '\n' || *psz == '\r')
            return true;
    return false;
}

// Adds text to the MSI parameters: a space before every addition but the
// first, nothing quoted. Goes on, or ends with the syntax-error exit code.
RunResult AppendMsiParameter(RunSettings *pSettings, const char *pszText)
{
    int rc = SUCCESS;
    if (pSettings->msiParameters[0])
        rc = RTStrAppendSized(pSettings->msiParameters, sizeof(pSettings->msiParameters), " ");
    if (RT_SUCCESS(rc))
        rc = RTStrAppendSized(pSettings->msiParameters, sizeof(pSettings->msiParameters), pszText);
    if (RT_FAILURE(rc))
        return RunEndNow(ShowSyntaxError("Out of space for MSI parameters and properties"), rc);
    return RunGoOn();
}

// Options that name a path take it absolute; an empty value resets it.
RunResult SetAbsolutePath(char *pszDst, size_t cbDst, const char *pszValue, const char *pszTooLong)
{
    if (!*pszValue)
    {
        pszDst[0] = '\0';
        return RunGoOn();
    }
    size_t cb = cbDst;
    int rc = RTPathAbsEx(nullptr, pszValue, 0, pszDst, &cb);
    if (RT_FAILURE(rc))
        return RunEndNow(ShowSyntaxError(pszTooLong, rc), rc);
    return RunGoOn();
}

// Is a value to be quoted in the Windows Installer's property syntax? A
// blank needs the quotes, and so does a double quote, which the quotes then
// carry doubled so that the value can neither end early nor add properties.
bool NeedsQuotes(const char *pszValue)
{
    return HasBlank(pszValue) || RTStrFind(pszValue, "\"") != nullptr;
}

// NAME="VALUE" with each double quote of the value doubled. Returns the
// length, or a negative count when it does not fit (the buffer then holds
// no partial property).
ptrdiff_t FormatQuotedProperty(char *pszDst, size_t cbDst, const char *pszSep, const char *pszName,
                               const char *pszValue)
{
    ptrdiff_t cch = RTStrPrintfChk(pszDst, cbDst, "%s%s=\"", pszSep, pszName);
    for (const char *psz = pszValue; cch >= 0; )
    {
        const char *pszQuote = RTStrFind(psz, "\"");
        size_t const cchRun = pszQuote ? (size_t)(pszQuote - psz) : __builtin_strlen(psz);
        ptrdiff_t cchMore = RTStrPrintfChk(pszDst + cch, cbDst - cch, pszQuote ? "%.*s\"\"" : "%.*s\"",
                                           (int)cchRun, psz);
        cch = cchMore >= 0 ? cch + cchMore : -1;
        if (!pszQuote)
            break;
        psz = pszQuote + 1;
    }
    if (cch < 0)
        *pszDst = '\0';
    return cch;
}

// The switch of an unattended run that the parser, walking argv with the
// installer's own table, meets first: 's' (silent), QOVO_OPT_PASSIVE, or 0
// when there is none. Values are consumed as the parser consumes them, so a
// switch that stands as an option's value does not count; an argument the
// parser refuses is skipped. The parser reorders nothing without
// RTOPTINIT_FLAGS_OPTS_FIRST, so the walk leaves argv as it was.
int FindUnattendedSwitch(int argc, char **argv)
{
    RTOPTSTATE State;
    if (RT_FAILURE(RTGetOptInit(&State, argc, argv, g_aQovoOptions, g_cQovoOptions, 1, 0)))
        return 0;
    RTOPTVALUE ValueUnion;
    int ch;
    while ((ch = RTGetOpt(&State, &ValueUnion)) != 0)
    {
        if (ch == 's' || ch == QOVO_OPT_PASSIVE)
            return ch;
        if (ch == 'P')
            RTGetOptNextValue(&State, &ValueUnion, RTOPT_REQ_STRING);
        else if (RT_FAILURE(ch) && State.pszNextShort)
        {
            // A letter of a group that is no option: the walk goes on
            // behind the group, which the parser keeps as its current
            // argument.
            if (RT_FAILURE(RTGetOptInit(&State, argc, argv, g_aQovoOptions, g_cQovoOptions, State.iNext + 1, 0)))
                return 0;
        }
    }
    return 0;
}

// The unattended switch that pszArg is, standing alone on a command line,
// as FindUnattendedSwitch tells it; 0 when it is none.
int UnattendedSwitchOf(const char *pszArg)
{
    char *apszArgs[] = { const_cast<char *>(""), const_cast<char *>(pszArg) };
    return FindUnattendedSwitch(2, apszArgs);
}

// An option whose value is a silent or passive switch lost its value: the
// switch was meant for the run, so the error goes to the console.
RunResult CheckOptionValue(RunSettings *pSettings, const char *pszOption, const char *pszValue)
{
    int const idSwitch = UnattendedSwitchOf(pszValue);
    if (!idSwitch)
        return RunGoOn();
    pSettings->silent = true;
    return RunEndNow(ShowSyntaxError("The value of %s is '%s', a %s switch: give the option its value first",
                                     pszOption, pszValue, idSwitch == 's' ? "silent" : "passive"),
                     ERR_GETOPT_REQUIRED_ARGUMENT_MISSING);
}

// Is the argument a silent or passive switch with a value attached
// ("/quiet=1")? That is a switch meant for the run, never MSI text.
bool IsUnattendedSwitchWithValue(const char *pszArg)
{
    char szStem[64];
    size_t cch = 0;
    while (pszArg[cch] && pszArg[cch] != '=' && pszArg[cch] != ':')
        cch++;
    if (!pszArg[cch] || cch >= sizeof(szStem))
        return false;
    __builtin_memcpy(szStem, pszArg, cch);
    szStem[cch] = '\0';
    return UnattendedSwitchOf(szStem) != 0;
}

// --msi-prop NAME VALUE: NAME without blanks, VALUE quoted when it needs it.
RunResult AddMsiProperty(RunSettings *pSettings, RTOPTSTATE *pState, const char *pszName)
{
    if (HasBlank(pszName))
        return RunEndNow(ShowSyntaxError("The first argument to --msi-prop must not contain spaces: %s", pszName));

    RTOPTVALUE ValueUnion;
    int rc = RTGetOptNextValue(pState, &ValueUnion, RTOPT_REQ_STRING);
    if (rc == ERR_GETOPT_REQUIRED_ARGUMENT_MISSING)
        return RunEndNow(ShowSyntaxError("--msi-prop takes two arguments, the 2nd is missing"), rc);
    if (RT_FAILURE(rc))
        return RunEndNow(ShowSyntaxError("Failed to get 2nd --msi-prop argument: %Rrc", rc), rc);
    const char *pszValue = ValueUnion.psz;
    RunResult const Checked = CheckOptionValue(pSettings, "--msi-prop", pszValue);
    if (Checked.next != RunResult::GoOn)
        return Checked;

    size_t const cchUsed = __builtin_strlen(pSettings->msiParameters);
    char *pszEnd = &pSettings->msiParameters[cchUsed];
    size_t const cbFree = sizeof(pSettings->msiParameters) - cchUsed;
    const char *pszSep = cchUsed ? " " : "";
    ptrdiff_t cch;
    if (!NeedsQuotes(pszValue))
        cch = RTStrPrintfChk(pszEnd, cbFree, "%s%s=%s", pszSep, pszName, pszValue);
    else
        cch = FormatQuotedProperty(pszEnd, cbFree, pszSep, pszName, pszValue);
    if (cch < 2)
        return RunEndNow(ShowSyntaxError("Out of space for MSI parameters and properties"), ERR_BUFFER_OVERFLOW);
    return RunGoOn();
}

// --hide-prop NAME: one more property whose value the installer's own log
// does not show. NAME is a property name: not empty, no blank, no '=' or
// double quote.
RunResult AddHiddenProperty(RunSettings *pSettings, const char *pszName)
{
    if (!*pszName || HasBlank(pszName) || RTStrFind(pszName, "=") || RTStrFind(pszName, "\""))
        return RunEndNow(ShowSyntaxError("The argument to --hide-prop must be a property name: '%s'", pszName));
    int rc = SUCCESS;
    if (pSettings->hiddenProperties[0])
        rc = RTStrAppendSized(pSettings->hiddenProperties, sizeof(pSettings->hiddenProperties), " ");
    if (RT_SUCCESS(rc))
        rc = RTStrAppendSized(pSettings->hiddenProperties, sizeof(pSettings->hiddenProperties), pszName);
    if (RT_FAILURE(rc))
        return RunEndNow(ShowSyntaxError("Out of space for the names of hidden properties"), rc);
    return RunGoOn();
}

// Every box of a syntax error ends in these lines.
constexpr char g_szSeeHelp[] = "Please refer to the command line help by specifying \"-?\"\n"
                               "to get more information.";

// A syntax error: the parser's own report on the console in silent mode,
// else a box that points at the help.
RunResult SyntaxError(RunSettings const *pSettings, int rc, RTOPTVALUE const &ValueUnion)
{
    if (pSettings->silent)
    {
        if ((rc == ERR_GETOPT_UNKNOWN_OPTION || rc == INF_GETOPT_NOT_OPTION) && ValueUnion.psz)
            RememberError("%Rrc: '%s'", rc, ValueUnion.psz);
        else
            RememberError("%Rrc", rc);
        return RunEndNow(RTGetOptReportError(rc, &ValueUnion), rc);
    }
    if (rc == ERR_GETOPT_UNKNOWN_OPTION)
        return RunEndNow(ShowSyntaxError("Unknown option \"%s\"\n%s", ValueUnion.psz, g_szSeeHelp), rc);
    return RunEndNow(ShowSyntaxError("Parameter parsing error: %Rrc\n%s", rc, g_szSeeHelp), rc);
}

// What a refused bare argument could have meant, after the error.
int ShowArgumentHint(const char *pszPrefix, const char *pszArg)
{
    PCRTOPTDEF pNearest = FindNearestOption(pszArg, g_aQovoOptions, g_cQovoOptions);
    if (pszArg[0] != '-' && pszArg[0] != '/')
        return ShowSyntaxError("%s'%s' is not an option; MSI parameters go after --msiparams", pszPrefix, pszArg);
    if (pNearest && pNearest->iShort == 's')
        return ShowSyntaxError("%s'%s' is not an option; for a silent run use --silent or /quiet", pszPrefix, pszArg);
    if (pNearest)
        return ShowSyntaxError("%s'%s' is not an option; the nearest one is %s", pszPrefix, pszArg, pNearest->pszLong);
    return ShowSyntaxError("%s'%s' is not an option; -? lists the options", pszPrefix, pszArg);
}

// A bare argument that cannot be MSI text: the syntax error, then the hint
// (in the box below the error; on the console as a line of its own).
RunResult RefuseArgument(RunSettings *pSettings, RTOPTVALUE const &ValueUnion)
{
    int const rc = INF_GETOPT_NOT_OPTION;
    if (IsUnattendedSwitchWithValue(ValueUnion.psz))
        pSettings->silent = true;
    if (pSettings->silent)
    {
        RTGetOptReportError(rc, &ValueUnion);
        return RunEndNow(ShowArgumentHint("", ValueUnion.psz), rc);
    }
    char szError[512];
    RTStrPrintfChk(szError, sizeof(szError), "Parameter parsing error: %Rrc\n%s\n\n", rc, g_szSeeHelp);
    return RunEndNow(ShowArgumentHint(szError, ValueUnion.psz), rc);
}

} // namespace

RunResult ParseCommandLine(int argc, char **argv, RunSettings *pSettings)
{
    __builtin_memset(pSettings, 0, sizeof(*pSettings));
    pSettings->installCertificate = true;
    // Errors go by the switch wherever it stands; help and version, and the
    // run, by the switches before them.
    pSettings->silent = FindUnattendedSwitch(argc, argv) != 0;
    bool fSilentSoFar = false;
    bool fPassiveSoFar = false;

    RTOPTSTATE State;
    int rc = RTGetOptInit(&State, argc, argv, g_aQovoOptions, g_cQovoOptions, 1, 0);
    if (RT_FAILURE(rc))
        return RunEndNow(ShowError("RTGetOptInit failed: %Rrc", rc), rc);

    RTOPTVALUE ValueUnion;
    int ch;
    while ((ch = RTGetOpt(&State, &ValueUnion)) != 0)
    {
        RunResult Result = RunGoOn();
        if (ch > 0 && State.pDef && (State.pDef->fFlags & RTOPT_REQ_MASK) == RTOPT_REQ_STRING)
        {
            Result = CheckOptionValue(pSettings, State.pDef->pszLong, ValueUnion.psz);
            if (Result.next != RunResult::GoOn)
                return Result;
        }
        switch (ch)
        {
            case 'x': pSettings->extractOnly = true; break;
            case 's': fSilentSoFar = true; break;
            case QOVO_OPT_PASSIVE: fPassiveSoFar = true; break;
            case QOVO_OPT_NO_RESTART: break;   // the installer never restarts Windows itself
            case QOVO_OPT_MSI_EXIT_CODES: pSettings->msiExitCodes = true; break;
            case 'c': pSettings->installCertificate = false; break;
            case 't':
            case 'T': break;   // accepted for compatibility; nothing to do
            case 'l': pSettings->enableLogging = true; break;
            case QOVO_OPT_MSI_LOG_FILE:
                Result = SetAbsolutePath(pSettings->msiLogFile, sizeof(pSettings->msiLogFile), ValueUnion.psz,
                                         "MSI log file path is too long (%Rrc)");
                break;
            case QOVO_OPT_LOG_FILE:
                Result = SetAbsolutePath(pSettings->logFile, sizeof(pSettings->logFile), ValueUnion.psz,
                                         "Log file path is too long (%Rrc)");
                break;
            case 'p':
                Result = SetAbsolutePath(pSettings->extractionDir, sizeof(pSettings->extractionDir), ValueUnion.psz,
                                         "Extraction path is too long (%Rrc)");
                break;
            case 'm': Result = AppendMsiParameter(pSettings, ValueUnion.psz); break;
            case 'P': Result = AddMsiProperty(pSettings, &State, ValueUnion.psz); break;
            case 'f': Result = AppendMsiParameter(pSettings, "REINSTALLMODE=vomus REINSTALL=ALL"); break;
            case QOVO_OPT_HIDE_PROP: Result = AddHiddenProperty(pSettings, ValueUnion.psz); break;
            case 'r': pSettings->ignoreReboot = true; break;
            case 'v': pSettings->verbosity++; break;
            case 'V':
                pSettings->silent = fSilentSoFar || fPassiveSoFar;
                ShowInfo("Version: %u.%u.%ur%u", g_uVersionMajor, g_uVersionMinor, g_uVersionBuild,
                         g_uVersionRevision);
                return RunEndNow(RTEXITCODE_SUCCESS);
            case 'h':
                pSettings->silent = fSilentSoFar || fPassiveSoFar;
                ShowInfo(g_szHelp, g_szProductTitle, g_uVersionMajor, g_uVersionMinor, g_uVersionBuild,
                         g_uVersionRevision, g_szProductName, g_szProductName, argv[0], g_szProductName, argv[0]);
                return RunEndNow(RTEXITCODE_SUCCESS);
            case INF_GETOPT_NOT_OPTION:
                if (!pSettings->msiParameters[0] || IsUnattendedSwitchWithValue(ValueUnion.psz))
                    return RefuseArgument(pSettings, ValueUnion);
                Result = AppendMsiParameter(pSettings, ValueUnion.psz);
                break;
            default:
                return SyntaxError(pSettings, ch, ValueUnion);
        }
        if (Result.next != RunResult::GoOn)
            return Result;
    }
    pSettings->silent = fSilentSoFar;
    pSettings->passive = fPassiveSoFar;
    return RunGoOn();
}
