/*
 * Loads DLLs through the Win32 loader, looks up their symbols and closes them. The
 * system-directory route builds a full path, from side-by-side redirection or else from the system
 * directory plus the name, checks that it is a plain file and passes it to RTLdrLoadEx. The native
 * load takes a rooted path and calls LoadLibraryExW itself. Both refuse to run until start-up has
 * recorded the kernel32 handle. Close overwrites the module's handle, so symbol lookups must come
 * before it. The redirection function and the support for search flags are found out once and kept
 * for the whole process.
 */
#include <pryx/assert.h>
#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/file.h>
#include <pryx/ldr.h>
#include <pryx/path.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/initterm-win.h"
#include "internal/ldr.h"
#include <pryx/win.h>

namespace {

constexpr const char *kSourceUnit = "Runtime/r3/win/ldrNative-win";
constexpr size_t kSysDirMax = 260;         // UTF-16 units for the system directory
constexpr size_t kPathMax = 4100;          // UTF-8 bytes for a module path
constexpr DWORD kSearchSafeFlags = 0xb00;  // SEARCH_SYSTEM32 | SEARCH_APPLICATION_DIR | SEARCH_DLL_LOAD_DIR
constexpr ULONG kSxsRespectDotLocal = 1;   // RTL_DOS_APPLY_FILE_REDIRECTION_USTR_FLAG_RESPECT_DOT_LOCAL

typedef NTSTATUS(NTAPI *PFNRTLDOSAPPLYFILEISOLATIONREDIRECTION)(ULONG fFlags, PCUNICODE_STRING pOriginalName,
                                                               PCUNICODE_STRING pDefaultExtension,
                                                               PUNICODE_STRING pStaticString,
                                                               PUNICODE_STRING pDynamicString,
                                                               PUNICODE_STRING *ppNewName, PULONG pfNewFlags,
                                                               PSIZE_T pcbFilename, PSIZE_T pcbRequired);

// Resolved once; racing first calls store the same values.
constinit bool g_fSxsResolved = false;
// Stays null when ntdll lacks the export; redirection is then skipped and the system directory is
// used.
constinit PFNRTLDOSAPPLYFILEISOLATIONREDIRECTION g_pfnRtlDosApplyFileIsolationRedirection_Ustr = nullptr;
// Whether LoadLibraryExW knows the LOAD_LIBRARY_SEARCH_* flags: 0 unknown, 1 yes, -1 no.
constinit int g_iSearchSafeSupported = 0;

// Start-up has to record the kernel32 handle (and harden the DLL search)
// before anything may be loaded; doing it earlier is a programming error.
bool rtldrNativeCheckConfigured(const char *pszWho, const char *pszFilename)
{
    if (g_hModKernel32)
        return true;
    RTAssertMsgFirst("g_hModKernel32 != NULL", __LINE__, kSourceUnit, pszWho);
    RTAssertMsgSecond("%s(%s,,) is called before PRYX has configured the windows loader!\n", pszWho, pszFilename);
    RTAssertBreakpoint();
    return false;
}

// The second character is read only after a drive letter has matched, so an empty string is
// rejected without reading past its terminator.
bool rtldrStartsWithRoot(const char *pszPath)
{
    char const ch = pszPath[0];
    if (ch == '\\' || ch == '/')
        return true;
    return ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) && pszPath[1] == ':';
}

void rtldrResolveSxs(void)
{
    if (__atomic_load_n(&g_fSxsResolved, __ATOMIC_ACQUIRE))
        return;
    if (g_hModNtDll)
        g_pfnRtlDosApplyFileIsolationRedirection_Ustr = (PFNRTLDOSAPPLYFILEISOLATIONREDIRECTION)(void *)GetProcAddress(
            g_hModNtDll, "RtlDosApplyFileIsolationRedirection_Ustr");
    // Set last with release order, so a thread that sees the flag also sees the pointer. It is set
    // even when the lookup found nothing, which means the lookup is not repeated.
    __atomic_store_n(&g_fSxsResolved, true, __ATOMIC_RELEASE);
}

// When side-by-side redirection sends pszFilename into the system
// directory's tree (the Windows directory's component store), stores the
// redirected path in pszPath and returns true.
bool rtldrApplySxsRedirection(const char *pszFilename, PCWSTR pwszSysDir, char *pszPath, size_t cbPath)
{
    if (!g_pfnRtlDosApplyFileIsolationRedirection_Ustr)
        return false;
    RTUTF16 wszName[kSysDirMax + 1];
    PRTUTF16 pwszName = wszName;
    size_t cwcName = 0;
    // A name that does not fit the buffer or is not valid UTF-8 counts as not redirected, and the
    // caller falls back to the system directory.
    if (RT_FAILURE(RTStrToUtf16Ex(pszFilename, RTSTR_MAX, &pwszName, RT_ELEMENTS(wszName), &cwcName, kSourceUnit)))
        return false;

    UNICODE_STRING OriginalName;
    OriginalName.Buffer = rtWinW(wszName);
    // UNICODE_STRING lengths are bytes without the terminator: "comctl32.dll" has 12 units, so
    // Length is 24 and MaximumLength 26.
    OriginalName.Length = (USHORT)(cwcName * sizeof(WCHAR));
    OriginalName.MaximumLength = (USHORT)(OriginalName.Length + sizeof(WCHAR));
    static const WCHAR s_wszDefExt[] = L".dll";
    UNICODE_STRING DefaultExtension;
    DefaultExtension.Buffer = const_cast<PWSTR>(s_wszDefExt);
    DefaultExtension.Length = sizeof(s_wszDefExt) - sizeof(WCHAR);
    DefaultExtension.MaximumLength = sizeof(s_wszDefExt);
    // Short results land in this buffer, longer ones in the dynamic string.
    WCHAR wszStatic[259];
    UNICODE_STRING StaticString;
    StaticString.Buffer = wszStatic;
    StaticString.Length = 0;
    StaticString.MaximumLength = sizeof(wszStatic);
    // Zeroed so that the Buffer test at the end holds even when the call fails without storing
    // anything.
    UNICODE_STRING DynamicString = {};
    PUNICODE_STRING pNewName = nullptr;
    NTSTATUS const rcNt = g_pfnRtlDosApplyFileIsolationRedirection_Ustr(kSxsRespectDotLocal, &OriginalName,
                                                                        &DefaultExtension, &StaticString,
                                                                        &DynamicString, &pNewName, nullptr,
                                                                        nullptr, nullptr);
    bool fAccepted = false;
    if (NT_SUCCESS(rcNt) && pNewName && pNewName->Buffer)
    {
        size_t const cwcNew = pNewName->Length / sizeof(WCHAR);
        // Two shared separators mean the same drive and the same first directory: with
        // C:\Windows\System32 as system directory, a result under C:\Windows\WinSxS gives 2 and is
        // accepted, while one under C:\Other gives 1 and is refused.
        if (rtldrNativeCountCommonSeparators((PCRTUTF16)pNewName->Buffer, cwcNew, (PCRTUTF16)pwszSysDir) >= 2)
        {
            char *pszDst = pszPath;
            fAccepted = RT_SUCCESS(RTUtf16ToUtf8Ex((PCRTUTF16)pNewName->Buffer, cwcNew, &pszDst, cbPath, nullptr,
                                                   kSourceUnit));
        }
    }
    // The new name may point into this string, so it is freed only after the conversion above has
    // copied the path out.
    if (DynamicString.Buffer)
        RtlFreeUnicodeString(&DynamicString);
    return fAccepted;
}

inline bool rtldrIsSep(RTUTF16 wc)
{
    return wc == '\\' || wc == '/';
}

inline RTUTF16 rtldrFoldAscii(RTUTF16 wc)
{
    return wc >= 'A' && wc <= 'Z' ? (RTUTF16)(wc + ('a' - 'A')) : wc;
}

} // namespace

// Walks both paths in step and counts the separators passed before the first difference or the end
// of either path. C:\Windows\WinSxS against C:\Windows\System32 passes two and stops at W against
// S; C:\Windows2 stops at 2 against the separator, with a count of 1.
unsigned rtldrNativeCountCommonSeparators(PCRTUTF16 pwszPath, size_t cwcPath, PCRTUTF16 pwszSysDir)
{
    unsigned cSeps = 0;
    size_t i = 0;
    size_t j = 0;
    while (i < cwcPath && pwszPath[i] && pwszSysDir[j])
    {
        RTUTF16 const wc1 = pwszPath[i];
        RTUTF16 const wc2 = pwszSysDir[j];
        if (rtldrIsSep(wc1) && rtldrIsSep(wc2))
        {
            // A leading separator is not counted, since no common component precedes it.
            if (i != 0)
                cSeps++;
            // A run of separators counts as one, so a doubled separator in one path does not put
            // the two out of step.
            while (i < cwcPath && rtldrIsSep(pwszPath[i]))
                i++;
            while (rtldrIsSep(pwszSysDir[j]))
                j++;
            continue;
        }
        // Case is ignored for ASCII letters alone; units from 0x7f up must be identical.
        if (wc1 != wc2 && (wc1 >= 0x7f || wc2 >= 0x7f || rtldrFoldAscii(wc1) != rtldrFoldAscii(wc2)))
            break;
        i++;
        j++;
    }
    return cSeps;
}

int rtldrNativeLoadSystem(const char *pszFilename, const char *pszSuffix, uint32_t fFlags, PRTLDRMOD phLdrMod)
{
    if (!rtldrNativeCheckConfigured("rtldrNativeLoadSystem", pszFilename))
        return ERR_WRONG_ORDER;
    rtldrResolveSxs();

    WCHAR wszSysDir[kSysDirMax];
    UINT const cwcSysDir = GetSystemDirectoryW(wszSysDir, kSysDirMax);
    // When the buffer is too small the call returns the size it needs instead of the length
    // written, so the buffer must not be used.
    if (cwcSysDir >= kSysDirMax)
        return ERR_FILENAME_TOO_LONG;
    if (cwcSysDir == 0)
        return RTErrConvertFromWinError(GetLastError());

    char szPath[kPathMax];
    // A redirected path is taken as it is, without pszSuffix. Otherwise szPath is written again
    // from its start, so nothing left by a failed attempt matters.
    if (!rtldrApplySxsRedirection(pszFilename, wszSysDir, szPath, sizeof(szPath)))
    {
        char *pszDst = szPath;
        int rc = RTUtf16ToUtf8Ex((PCRTUTF16)wszSysDir, RTSTR_MAX, &pszDst, sizeof(szPath), nullptr, kSourceUnit);
        if (RT_SUCCESS(rc))
            rc = RTPathAppend(szPath, sizeof(szPath), pszFilename);
        if (RT_SUCCESS(rc) && pszSuffix)
            rc = RTStrAppendSized(szPath, sizeof(szPath), pszSuffix);
        if (RT_FAILURE(rc))
            return rc;
    }

    // Only a plain file: no device, no reparse point that could lead elsewhere.
    RTOBJINFO ObjInfo;
    int const rc = RTPathQueryInfoEx(szPath, &ObjInfo, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK);
    // Every failure of the query is reported as a missing module; its own status is dropped.
    if (RT_FAILURE(rc) || (ObjInfo.fMode & RTFS_TYPE_MASK) != RTFS_TYPE_FILE
        || (ObjInfo.fMode & (RTFS_DOS_NT_DEVICE | RTFS_DOS_NT_REPARSE_POINT)))
        return ERR_MODULE_NOT_FOUND;

    return RTLdrLoadEx(szPath, phLdrMod, fFlags, nullptr);
}

// Takes a rooted path and stores the module handle in *phHandle on success; on failure *phHandle
// is left untouched. The refusals before the name conversion do not fill pErrInfo.
int rtldrNativeLoad(const char *pszFilename, uintptr_t *phHandle, uint32_t fFlags, PRTERRINFO pErrInfo)
{
    if (fFlags & RTLDRLOAD_LOCAL)
        return ERR_INVALID_FLAGS;
    // Relative names would go through the DLL search path.
    if (!rtldrStartsWithRoot(pszFilename))
        return ERR_INTERNAL_ERROR_2;
    if (!rtldrNativeCheckConfigured("rtldrNativeLoad", pszFilename))
        return ERR_WRONG_ORDER;

    PRTUTF16 pwszName = nullptr;
    int rc;
    if (RTPathSuffix(pszFilename) || (fFlags & RTLDRLOAD_NO_SUFFIX))
        rc = RTStrToUtf16(pszFilename, &pwszName, kSourceUnit);
    else
    {
        size_t cwc = 0;
        rc = RTUtf8CalcUtf16Length(pszFilename, RTSTR_MAX, &cwc);
        // Five extra units hold ".DLL" and its terminator: for C:\x\foo cwc is 8, the buffer has
        // 13 units and the loop below fills 8 to 12.
        if (RT_SUCCESS(rc))
            rc = RTStrToUtf16Ex(pszFilename, RTSTR_MAX, &pwszName, cwc + 5, nullptr, kSourceUnit);
        if (RT_SUCCESS(rc))
        {
            static const char s_szSuffix[] = ".DLL";
            for (size_t i = 0; i < sizeof(s_szSuffix); i++)
                pwszName[cwc + i] = (RTUTF16)s_szSuffix[i];
        }
    }
    if (RT_FAILURE(rc))
        return RTErrInfoSet(pErrInfo, rc, "Error converting UTF-8 to UTF-16 string.");
    // The root check accepts forward slashes, but LoadLibraryExW needs backslashes in a path.
    for (PRTUTF16 pwc = pwszName; *pwc; pwc++)
        if (*pwc == '/')
            *pwc = '\\';

    HMODULE hMod = nullptr;
    int const iSearchSafe = __atomic_load_n(&g_iSearchSafeSupported, __ATOMIC_RELAXED);
    if ((fFlags & RTLDRLOAD_SEARCH_SAFE) && iSearchSafe >= 0)
    {
        hMod = LoadLibraryExW(rtWinW(pwszName), nullptr, kSearchSafeFlags);
        // The first such load doubles as the probe. Only ERROR_INVALID_PARAMETER means that the
        // flags are unknown, and the load is repeated without them; another error, such as a
        // missing file, still proves them known.
        if (iSearchSafe == 0)
        {
            DWORD const dwErr = hMod ? ERROR_SUCCESS : GetLastError();
            if (dwErr == ERROR_INVALID_PARAMETER)
            {
                __atomic_store_n(&g_iSearchSafeSupported, -1, __ATOMIC_RELAXED);
                hMod = LoadLibraryExW(rtWinW(pwszName), nullptr, 0);
            }
            else
            {
                __atomic_store_n(&g_iSearchSafeSupported, 1, __ATOMIC_RELAXED);
                // Puts the load's error back for the GetLastError call below.
                SetLastError(dwErr);
            }
        }
    }
    else
        hMod = LoadLibraryExW(rtWinW(pwszName), nullptr, 0);

    if (!hMod)
    {
        // Read before the string is released, because freeing memory may change the last error.
        DWORD const dwErr = GetLastError();
        RTStrRelease(pwszName);
        return RTErrInfoSetF(pErrInfo, RTErrConvertFromWinError(dwErr), "GetLastError=%u", (unsigned)dwErr);
    }
    RTStrRelease(pwszName);
    *phHandle = (uintptr_t)hMod;
    return SUCCESS;
}

int rtldrNativeClose(PRTLDRMODINTERNAL pMod)
{
    HMODULE const hMod = (HMODULE)pMod->hNative;
    // Becomes INVALID_HANDLE_VALUE before anything can fail, so a second close returns SUCCESS
    // without freeing the library again. With RTLDRLOAD_NO_UNLOAD the handle is forgotten and the
    // DLL stays loaded.
    pMod->hNative = ~(uintptr_t)0;
    if ((pMod->fFlags & RTLDRLOAD_NO_UNLOAD) || hMod == (HMODULE)INVALID_HANDLE_VALUE)
        return SUCCESS;
    if (!FreeLibrary(hMod))
        return RTErrConvertFromWinError(GetLastError());
    return SUCCESS;
}

// Needs a module that is still open, as close replaces hNative. *ppvValue is set to null when the
// symbol is not found.
int rtldrNativeGetSymbol(PRTLDRMODINTERNAL pMod, const char *pszSymbol, void **ppvValue)
{
    FARPROC const pfn = GetProcAddress((HMODULE)pMod->hNative, pszSymbol);
    if (!pfn)
    {
        *ppvValue = nullptr;
        return RTErrConvertFromWinError(GetLastError());
    }
    *ppvValue = (void *)pfn;
    return SUCCESS;
}
