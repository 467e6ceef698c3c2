// Hands one extracted package to the Windows Installer service.
#include "QovoStub.h"
#include "QovoStubLog.h"
#include "QovoStubMsi.h"
#include "QovoStubMessages.h"

#include <pryx/dir.h>
#include <pryx/env.h>
#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/path.h>
#include <pryx/stream.h>
#include <pryx/string.h>
#include <pryx/time.h>
#include <pryx/utf16.h>

#include <pryx/win.h>
#include <commctrl.h>
#include <msi.h>

namespace {

// The system's text for a Windows Installer result (LocalFree it), or null.
wchar_t *SystemTextOf(UINT uResult)
{
    DWORD fFlags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE hNetMsg = nullptr;
    if (uResult >= 2100 && uResult <= 2999)
    {
        // Network errors have their texts in a message library of their own.
        hNetMsg = LoadLibraryExW(L"netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (hNetMsg)
            fFlags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
    wchar_t *pwszText = nullptr;
    DWORD cwc = FormatMessageW(fFlags, hNetMsg, uResult, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                               reinterpret_cast<wchar_t *>(&pwszText), 0, nullptr);
    if (!cwc && pwszText)
    {
        LocalFree(pwszText);
        pwszText = nullptr;
    }
    if (hNetMsg)
        FreeLibrary(hNetMsg);
    return pwszText;
}

int ShowInstallFailure(UINT uResult, const wchar_t *pwszText)
{
    if (pwszText)
        return ShowError("Installation failed! Error: %ls", pwszText);
    return ShowError("Installation failed! Error: %u", uResult);
}

// 0, 3010 or 1 for a Windows Installer result, after its message.
int InstallResultToExit(UINT uResult, const char *pszPackagePath, const wchar_t *pwszText, bool fSilent,
                        RunLog *pLog)
{
    switch (uResult)
    {
        case ERROR_SUCCESS:
            return RTEXITCODE_SUCCESS;
        case ERROR_SUCCESS_REBOOT_REQUIRED:
            if (fSilent)
            {
                RTMsgPrintInfo("Reboot required (by %s)\n", pszPackagePath);
                WriteRunLog(pLog, "info: Reboot required (by %s)", pszPackagePath);
            }
            return QOVO_EXIT_REBOOT_REQUIRED;
        case ERROR_SUCCESS_REBOOT_INITIATED:
            // Installed, and the Windows Installer has started the restart
            // that finishes it: a success that needs a reboot, as 3010.
            if (fSilent)
                RTMsgPrintInfo("Reboot initiated (by %s)\n", pszPackagePath);
            WriteRunLog(pLog, "info: Reboot initiated (by %s)", pszPackagePath);
            return QOVO_EXIT_REBOOT_REQUIRED;
        case ERROR_INSTALL_USEREXIT:
            return RTEXITCODE_FAILURE;   // the user cancelled in the installer's own dialog
        case ERROR_INSTALL_PACKAGE_VERSION:
            return ShowError("This installation package cannot be installed by the Windows Installer service.\n"
                             "You must install a Windows service pack that contains a newer version of the "
                             "Windows Installer service.");
        case ERROR_INSTALL_PLATFORM_UNSUPPORTED:
            return ShowError("This installation package is not supported on this platform.");
        default:
            return ShowInstallFailure(uResult, pwszText);
    }
}

// The package, the Windows Installer's result and where its log is, for the
// deployment that has nothing else to go by: on standard error in silent
// mode, in the run's log always.
void TellFailedPackage(RunLog *pLog, const char *pszPackagePath, UINT uResult, const char *pszLogFile, bool fSilent)
{
    static constexpr char s_szFormat[] = "Package %s: Windows Installer result %u; %s%s";
    const char *pszName = RTPathFilename(pszPackagePath);
    if (!pszName)
        pszName = pszPackagePath;
    const char *pszWhere = pszLogFile ? "its log: " : "no Windows Installer log was asked for";
    if (fSilent)
        PrintError(s_szFormat, pszName, uResult, pszWhere, pszLogFile ? pszLogFile : "");
    else
        WriteRunLog(pLog, "error: %N", s_szFormat, pszName, uResult, pszWhere, pszLogFile ? pszLogFile : "");
}

} // namespace

// The limit counts UTF-16 units, not bytes: "C:\ü.msi" is 9 bytes of UTF-8 but 8 units. A path of
// 259 units passes, one of 260 is refused.
int CheckMsiPackagePath(const char *pszPackagePath)
{
    size_t cwc = 0;
    int rc = RTUtf8CalcUtf16Length(pszPackagePath, RTSTR_MAX, &cwc);
    if (RT_FAILURE(rc))
        return ShowError("RTUtf8CalcUtf16Length failed on '%s': %Rrc", pszPackagePath, rc);
    if (cwc > QOVO_MSI_PATH_MAX)
        return ShowError("Package path too long for the Windows Installer (%zu characters, at most %zu): %s", cwc,
                         QOVO_MSI_PATH_MAX, pszPackagePath);
    return RTEXITCODE_SUCCESS;
}

int MakeMsiTempVariablesAbsolute()
{
    static const char *const s_apszVars[] = { "TMP", "TEMP" };
    for (const char *pszVar : s_apszVars)
    {
        char szValue[RTPATH_MAX];
        int rc = RTEnvGetEx(RTENV_DEFAULT, pszVar, szValue, sizeof(szValue), nullptr);
        if (rc == ERR_ENV_VAR_NOT_FOUND || (RT_SUCCESS(rc) && !szValue[0]))
            continue;
        char szAbs[RTPATH_MAX];
        if (RT_SUCCESS(rc))
            rc = RTPathAbs(szValue, szAbs, sizeof(szAbs));
        if (RT_FAILURE(rc))
            return ShowError("Failed to make %s absolute: %Rrc", pszVar, rc);
        if (RTStrCompare(szAbs, szValue) == 0)
            continue;
        PRTUTF16 pwszName = nullptr;
        PRTUTF16 pwszValue = nullptr;
        rc = RTStrToUtf16(pszVar, &pwszName, QOVO_TAG);
        if (RT_SUCCESS(rc))
            rc = RTStrToUtf16(szAbs, &pwszValue, QOVO_TAG);
        if (RT_SUCCESS(rc) && !SetEnvironmentVariableW(rtWinW(pwszName), rtWinW(pwszValue)))
            rc = RTErrConvertFromWinError(GetLastError());
        RTStrRelease(pwszValue);
        RTStrRelease(pwszName);
        if (RT_FAILURE(rc))
            return ShowError("Failed to make %s absolute: %Rrc", pszVar, rc);
    }
    return RTEXITCODE_SUCCESS;
}

namespace {

INSTALLUILEVEL UiLevelOf(InstallerUi enmUi)
{
    switch (enmUi)
    {
        case InstallerUi::Full: return INSTALLUILEVEL_FULL;
        case InstallerUi::Progress:
            return (INSTALLUILEVEL)(INSTALLUILEVEL_BASIC | INSTALLUILEVEL_PROGRESSONLY | INSTALLUILEVEL_HIDECANCEL);
        case InstallerUi::None: break;
    }
    return INSTALLUILEVEL_NONE;
}

// The Windows Installer's own words during one call: its errors, warnings
// and messages to the user go into the run's log as they come; the first
// error is kept for standard error, where the run shows no window.
struct InstallerWords
{
    RunLog *pLog;
    wchar_t wszFirstError[1024];    // empty until one came
};

int WINAPI RecordInstallerMessage(LPVOID pvContext, UINT uMessageType, LPCWSTR pwszMessage)
{
    auto *pWords = static_cast<InstallerWords *>(pvContext);
    const char *pszKind;
    switch (uMessageType & 0xFF000000)
    {
        case INSTALLMESSAGE_FATALEXIT: pszKind = "fatal error"; break;
        case INSTALLMESSAGE_ERROR: pszKind = "error"; break;
        case INSTALLMESSAGE_WARNING: pszKind = "warning"; break;
        case INSTALLMESSAGE_USER: pszKind = "message"; break;
        default: return 0;
    }
    if (!pwszMessage || !pwszMessage[0])
        return 0;
    WriteRunLog(pWords->pLog, "Windows Installer %s: %ls", pszKind, pwszMessage);
    UINT const uKind = uMessageType & 0xFF000000;
    if ((uKind == INSTALLMESSAGE_ERROR || uKind == INSTALLMESSAGE_FATALEXIT) && !pWords->wszFirstError[0])
    {
        size_t const cwcMax = RT_ELEMENTS(pWords->wszFirstError) - 1;
        size_t cwc = 0;
        for (; cwc < cwcMax && pwszMessage[cwc]; cwc++)
            pWords->wszFirstError[cwc] = pwszMessage[cwc];
        pWords->wszFirstError[cwc] = 0;
    }
    return 0;   // and the Windows Installer shows it as its interface level says
}

} // namespace

int InstallMsiPackage(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile, InstallerUi enmUi,
                      RunLog *pLog, uint32_t *puResult)
{
    *puResult = 0;
    // Where the Windows Installer asks nothing, our own lines go to the console.
    bool const fSilent = enmUi != InstallerUi::Full;
    if (CheckMsiPackagePath(pszPackagePath) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    if (!MsiSetInternalUI(UiLevelOf(enmUi), nullptr))
        return ShowError("Internal error: MsiSetInternalUI failed.");

    if (pszLogFile)
    {
        PRTUTF16 pwszLog = nullptr;
        int rc = RTStrToUtf16(pszLogFile, &pwszLog, QOVO_TAG);
        if (RT_FAILURE(rc))
            return ShowError("RTStrToUtf16 failed on '%s': %Rrc", pszLogFile, rc);
        UINT uRc = MsiEnableLogW(INSTALLLOGMODE_VERBOSE, rtWinW(pwszLog), INSTALLLOGATTRIBUTES_FLUSHEACHLINE);
        RTStrRelease(pwszLog);
        if (uRc != ERROR_SUCCESS)
            return ShowError("MsiEnableLogW failed");
    }

    // Every class the Windows Installer's dialogs may use but the date
    // pickers.
    constexpr DWORD kfIccClasses = ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES
                                 | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS | ICC_HOTKEY_CLASS | ICC_ANIMATE_CLASS
                                 | ICC_USEREX_CLASSES | ICC_PAGESCROLLER_CLASS | ICC_STANDARD_CLASSES | ICC_LINK_CLASS;
    static_assert(kfIccClasses == 0xD2FF);
    INITCOMMONCONTROLSEX Icc = { sizeof(Icc), kfIccClasses };
    InitCommonControlsEx(&Icc);

    PRTUTF16 pwszPackage = nullptr;
    int rc = RTStrToUtf16(pszPackagePath, &pwszPackage, QOVO_TAG);
    if (RT_FAILURE(rc))
        return ShowError("RTStrToUtf16 failed on '%s': %Rrc", pszPackagePath, rc);
    PRTUTF16 pwszParameters = nullptr;
    rc = RTStrToUtf16(pszParameters, &pwszParameters, QOVO_TAG);
    if (RT_FAILURE(rc))
    {
        RTStrRelease(pwszPackage);
        return ShowError("RTStrToUtf16 failed on '%s': %Rrc", pszParameters, rc);
    }
    WriteRunLog(pLog, "Windows Installer: %s, parameters '%s', %s%s", pszPackagePath, pszParameters,
                pszLogFile ? "its log: " : "no log", pszLogFile ? pszLogFile : "");
    static InstallerWords s_Words;   // 2 KiB, for one call at a time
    s_Words.pLog = pLog;
    s_Words.wszFirstError[0] = 0;
    INSTALLUI_HANDLERW const pfnPrevious = MsiSetExternalUIW(
        RecordInstallerMessage,
        INSTALLLOGMODE_FATALEXIT | INSTALLLOGMODE_ERROR | INSTALLLOGMODE_WARNING | INSTALLLOGMODE_USER, &s_Words);
    uint64_t const msStart = RTTimeMilliTS();
    UINT uResult = MsiInstallProductW(rtWinW(pwszPackage), rtWinW(pwszParameters));
    uint64_t const cMsTaken = RTTimeMilliTS() - msStart;
    MsiSetExternalUIW(pfnPrevious, 0, nullptr);
    *puResult = uResult;
    RTStrRelease(pwszParameters);
    RTStrRelease(pwszPackage);

    wchar_t *pwszText = SystemTextOf(uResult);
    const wchar_t *pwszLogText = pwszText ? pwszText : L"no text for it";
    size_t cwcLogText = RTUtf16Length(reinterpret_cast<PCRTUTF16>(pwszLogText));
    while (cwcLogText && (pwszLogText[cwcLogText - 1] == '\r' || pwszLogText[cwcLogText - 1] == '\n'
                          || pwszLogText[cwcLogText - 1] == ' '))
        cwcLogText--;
    WriteRunLog(pLog, "Windows Installer result: %u (%.*ls), reboot required: %s, %RU64 ms", uResult,
                (int)cwcLogText, pwszLogText,
                uResult == ERROR_SUCCESS_REBOOT_REQUIRED || uResult == ERROR_SUCCESS_REBOOT_INITIATED ? "yes" : "no",
                cMsTaken);
    int const rcExit = InstallResultToExit(uResult, pszPackagePath, pwszText, fSilent, pLog);
    if (pwszText)
        LocalFree(pwszText);
    if (rcExit != RTEXITCODE_SUCCESS && rcExit != QOVO_EXIT_REBOOT_REQUIRED)
    {
        TellFailedPackage(pLog, pszPackagePath, uResult, pszLogFile, fSilent);
        // Nobody saw the Windows Installer say why: its first error follows.
        if (fSilent && s_Words.wszFirstError[0])
            RTStreamPrintf(RTStdErrStream, "error: Windows Installer: %ls\n", s_Words.wszFirstError);
    }
    return rcExit;
}

