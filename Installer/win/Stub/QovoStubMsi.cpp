// Hands one extracted package to the Windows Installer service.
#include "QovoStub.h"
#include "QovoStubMsi.h"
#include "QovoStubMessages.h"

#include <pryx/dir.h>
#include <pryx/env.h>
#include <pryx/err.h>
#include <pryx/message.h>
#include <pryx/path.h>
#include <pryx/string.h>

#include <pryx/win.h>
#include <commctrl.h>
#include <msi.h>

namespace {

int ShowInstallFailure(UINT uResult)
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
    if (cwc && pwszText)
        ShowError("Installation failed! Error: %ls", pwszText);
    else
        ShowError("Installation failed! Error: %u", uResult);
    if (pwszText)
        LocalFree(pwszText);
    if (hNetMsg)
        FreeLibrary(hNetMsg);
    return RTEXITCODE_FAILURE;
}

} // namespace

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

int CheckMsiLogFile(const char *pszLogFile)
{
    if (RTDirExists(pszLogFile))
        return ShowError("The MSI log file '%s' is a directory.", pszLogFile);
    char szDir[RTPATH_MAX];
    int rc = RTStrCopySized(szDir, sizeof(szDir), pszLogFile);
    if (RT_FAILURE(rc))
        return ShowError("MSI log file path is too long (%Rrc)", rc);
    char *pszName = RTPathFilename(szDir);
    if (!pszName)
        return ShowError("The MSI log file '%s' names no file.", pszLogFile);
    *pszName = '\0';
    if (!RTDirExists(szDir))
        return ShowError("The directory of the MSI log file '%s' does not exist.", pszLogFile);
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

int InstallMsiPackage(const char *pszPackagePath, const char *pszParameters, const char *pszLogFile, bool fSilent)
{
    if (CheckMsiPackagePath(pszPackagePath) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    if (!MsiSetInternalUI(fSilent ? INSTALLUILEVEL_NONE : INSTALLUILEVEL_FULL, nullptr))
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

    INITCOMMONCONTROLSEX Icc = { sizeof(Icc), 0xD2FF };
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
    UINT uResult = MsiInstallProductW(rtWinW(pwszPackage), rtWinW(pwszParameters));
    RTStrRelease(pwszParameters);
    RTStrRelease(pwszPackage);

    switch (uResult)
    {
        case ERROR_SUCCESS:
            return RTEXITCODE_SUCCESS;
        case ERROR_SUCCESS_REBOOT_REQUIRED:
            if (fSilent)
                RTMsgPrintInfo("Reboot required (by %s)\n", pszPackagePath);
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
            return ShowInstallFailure(uResult);
    }
}
