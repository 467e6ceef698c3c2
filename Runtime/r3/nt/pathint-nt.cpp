// The NT form of a path: an absolute path under the object manager's DOS
// device directory, for NtCreateFile and friends.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/path.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/file-win.h"
#include "internal/path-win.h"
#include "internal/path.h"

static const char g_szTag[] = "Runtime/r3/nt/pathint-nt";

// NT names are counted in bytes in a 16-bit field.
static constexpr size_t g_cwcNtMax = 32766;
// Room in front of the absolute path for the longest prefix, \DosDevices\UNC\.
static constexpr size_t g_cchPrefixRoom = 16;
static constexpr size_t g_cbStackAbs = 4100;
static constexpr unsigned g_cAbsTries = 8;
static constexpr size_t g_cbLastTryMin = 128 * 1024;

static constexpr char g_szRawNtMarker[] = ":pryxnt:";

uint32_t rtPathWinMajorVersion()
{
    // OSMajorVersion of the process environment block, which the thread
    // environment block points to. Read directly: the header's accessor for
    // the segment register trips the compiler's array-bounds check.
    const uint8_t *pbPeb;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x60, %0" : "=r"(pbPeb));
    return *reinterpret_cast<const ULONG *>(pbPeb + 0x118);
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(pbPeb));
    return *reinterpret_cast<const ULONG *>(pbPeb + 0xA4);
#endif
}

bool rtPathIsRawNt(const char *pszPath)
{
    // Two separators, ":pryxnt:" and a separator; the comparison stops at the
    // first difference, so a shorter string is never read past its end.
    if (!rtPathIsDosSep(pszPath[0]) || !rtPathIsDosSep(pszPath[1]))
        return false;
    for (size_t i = 0; i < sizeof(g_szRawNtMarker) - 1; i++)
        if (pszPath[2 + i] != g_szRawNtMarker[i])
            return false;
    return rtPathIsDosSep(pszPath[10]);
}

// Converts pszNtPath (UTF-8) into the counted string.
static int rtPathNtFromUtf8(UNICODE_STRING *pNtName, const char *pszNtPath)
{
    PRTUTF16 pwsz = nullptr;
    int rc = RTStrToUtf16(pszNtPath, &pwsz, g_szTag);
    if (RT_FAILURE(rc))
        return rc;
    size_t const cwc = RTUtf16Length(pwsz);
    if (cwc > g_cwcNtMax)
    {
        RTStrRelease(pwsz);
        return ERR_FILENAME_TOO_LONG;
    }
    pNtName->Buffer = reinterpret_cast<PWSTR>(pwsz);
    pNtName->Length = (USHORT)(cwc * sizeof(RTUTF16));
    pNtName->MaximumLength = (USHORT)(pNtName->Length + sizeof(RTUTF16));
    return SUCCESS;
}

// A \\?\ path is taken as it is, only its prefix becomes the NT one.
static int rtPathNtFromLongForm(UNICODE_STRING *pNtName, const char *pszPath, bool fDosDevices)
{
    if (fDosDevices)
    {
        char *pszNt = RTPathJoinA("\\DosDevices", &pszPath[4], g_szTag);
        if (!pszNt)
            return ERR_NO_TMP_MEMORY;
        int rc = rtPathNtFromUtf8(pNtName, pszNt);
        RTStrRelease(pszNt);
        return rc;
    }
    int rc = rtPathNtFromUtf8(pNtName, pszPath);
    if (RT_SUCCESS(rc))
    {
        pNtName->Buffer[0] = '\\';
        pNtName->Buffer[1] = '?';
        pNtName->Buffer[2] = '?';
        pNtName->Buffer[3] = '\\';
    }
    return rc;
}

// Puts the prefix in front of the absolute path at pszAbs (which has
// g_cchPrefixRoom bytes of room in front of it) and returns where the NT path
// starts. The kind of prefix follows the absolute path, so that a relative
// path under a UNC current directory gets the UNC prefix too.
static char *rtPathNtPrefix(char *pszAbs, bool fDosDevices)
{
    const char *pszPrefix = fDosDevices ? "\\DosDevices\\" : "\\??\\";
    size_t cchReplace = 0;
    if (rtPathIsDosSep(pszAbs[0]) && rtPathIsDosSep(pszAbs[1]))
    {
        if ((pszAbs[2] == '.' || pszAbs[2] == '?') && rtPathIsDosSep(pszAbs[3]))
            cchReplace = 4;
        else
        {
            pszPrefix = fDosDevices ? "\\DosDevices\\UNC\\" : "\\??\\UNC\\";
            cchReplace = 2;
        }
    }
    size_t const cchPrefix = __builtin_strlen(pszPrefix);
    char *pszStart = pszAbs + cchReplace - cchPrefix;
    __builtin_memcpy(pszStart, pszPrefix, cchPrefix);
    return pszStart;
}

// Makes pszPath absolute behind the prefix room of a buffer that starts on
// the stack and moves to the heap while it is too small.
static int rtPathNtFromAbs(UNICODE_STRING *pNtName, const char *pszPath, bool fDosDevices)
{
    char szStack[g_cbStackAbs];
    char *pszBuf = szStack;
    size_t cbBuf = sizeof(szStack);
    char *pszHeap = nullptr;
    int rc = ERR_FILENAME_TOO_LONG;
    for (unsigned iTry = 0; iTry < g_cAbsTries; iTry++)
    {
        size_t cbAbs = cbBuf - g_cchPrefixRoom;
        rc = RTPathAbsEx(nullptr, pszPath, RTPATHSTYLE_DOS, &pszBuf[g_cchPrefixRoom], &cbAbs);
        if (RT_SUCCESS(rc))
        {
            rc = rtPathNtFromUtf8(pNtName, rtPathNtPrefix(&pszBuf[g_cchPrefixRoom], fDosDevices));
            break;
        }
        if (rc != ERR_BUFFER_OVERFLOW)
            break;
        rc = ERR_FILENAME_TOO_LONG;
        if (iTry + 1 == g_cAbsTries)
            break;

        size_t cbNew = (g_cchPrefixRoom + cbAbs + 63) & ~(size_t)63;
        if (cbNew < cbBuf + 256)
            cbNew = cbBuf + 256;
        if (iTry + 2 == g_cAbsTries && cbNew < g_cbLastTryMin)
            cbNew = g_cbLastTryMin;
        RTMemFree(pszHeap);
        pszHeap = (char *)RTMemAllocTag(cbNew, g_szTag);
        if (!pszHeap)
        {
            rc = ERR_NO_TMP_MEMORY;
            break;
        }
        pszBuf = pszHeap;
        cbBuf = cbNew;
    }
    RTMemFree(pszHeap);
    return rc;
}

int rtPathToNtForm(UNICODE_STRING *pNtName, HANDLE *phRootDir, const char *pszPath)
{
    pNtName->Buffer = nullptr;
    pNtName->Length = 0;
    pNtName->MaximumLength = 0;
    *phRootDir = nullptr;
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;

    bool const fDosDevices = rtPathWinMajorVersion() < 4;
    if (rtPathIsRawNt(pszPath))
        return rtPathNtFromUtf8(pNtName, &pszPath[10]);
    if (rtPathIsDosSep(pszPath[0]) && rtPathIsDosSep(pszPath[1]) && pszPath[2] == '?' && rtPathIsDosSep(pszPath[3]))
        return rtPathNtFromLongForm(pNtName, pszPath, fDosDevices);
    return rtPathNtFromAbs(pNtName, pszPath, fDosDevices);
}

void rtPathFreeNtForm(UNICODE_STRING *pNtName, HANDLE *phRootDir)
{
    RTStrRelease(pNtName->Buffer);
    pNtName->Buffer = nullptr;
    pNtName->Length = 0;
    pNtName->MaximumLength = 0;
    if (phRootDir)
        *phRootDir = nullptr;
}

// Replaces the name by a copy with a '\\' appended.
static bool rtPathNtAppendSlash(UNICODE_STRING *pNtName)
{
    size_t const cwc = pNtName->Length / sizeof(WCHAR);
    PRTUTF16 pwszNew = RTUtf16Allocate((cwc + 2) * sizeof(RTUTF16), g_szTag);
    if (!pwszNew)
        return false;
    __builtin_memcpy(pwszNew, pNtName->Buffer, pNtName->Length);
    pwszNew[cwc] = '\\';
    pwszNew[cwc + 1] = 0;
    RTStrRelease(pNtName->Buffer);
    pNtName->Buffer = reinterpret_cast<PWSTR>(pwszNew);
    pNtName->Length = (USHORT)(pNtName->Length + sizeof(WCHAR));
    pNtName->MaximumLength = (USHORT)(pNtName->Length + sizeof(WCHAR));
    return true;
}

// Object-directory access for the file access the caller asked for.
static ACCESS_MASK rtPathNtDirObjAccess(ACCESS_MASK fDesiredAccess)
{
    if ((fDesiredAccess & STANDARD_RIGHTS_ALL) == STANDARD_RIGHTS_ALL || (fDesiredAccess & GENERIC_ALL))
        return STANDARD_RIGHTS_REQUIRED | 0xF; // DIRECTORY_ALL_ACCESS
    bool const fRead = (fDesiredAccess & (GENERIC_READ | FILE_READ_DATA | FILE_READ_EA | FILE_READ_ATTRIBUTES)) != 0;
    bool const fWrite = (fDesiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                                           FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD)) != 0;
    // DIRECTORY_QUERY 1; DIRECTORY_CREATE_OBJECT 4 | DIRECTORY_CREATE_SUBDIRECTORY 8.
    ACCESS_MASK fAccess = !fWrite ? 1 : fRead ? 13 : 12;
    if (fDesiredAccess & FILE_TRAVERSE)
        fAccess |= RTNT_DIRECTORY_TRAVERSE;
    return fAccess;
}

int rtPathOpenNtDir(const char *pszPath, ACCESS_MASK fDesiredAccess, ULONG fShareAccess, ULONG fCreateOptions,
                    ULONG fObjAttribs, HANDLE *phHandle, bool *pfObjDir)
{
    *phHandle = INVALID_HANDLE_VALUE;
    if (pfObjDir)
        *pfObjDir = false;

    UNICODE_STRING NtName;
    HANDLE hRootDir = nullptr;
    int rc = rtPathToNtForm(&NtName, &hRootDir, pszPath);
    if (RT_FAILURE(rc))
        return rc;

    OBJECT_ATTRIBUTES ObjAttr;
    rtNtInitObjAttr(&ObjAttr, &NtName, OBJ_CASE_INSENSITIVE | fObjAttribs, hRootDir);
    IO_STATUS_BLOCK Ios = {};
    HANDLE hFile = INVALID_HANDLE_VALUE;
    NTSTATUS rcNt = NtCreateFile(&hFile, fDesiredAccess, &ObjAttr, &Ios, nullptr, FILE_ATTRIBUTE_NORMAL, fShareAccess,
                                 FILE_OPEN, fCreateOptions, nullptr, 0);

    // A drive root named without its separator (\??\C:) is the volume itself.
    if (rcNt == RTNT_STATUS_INVALID_PARAMETER && NtName.Length < 0xFFFC && NtName.Length &&
        NtName.Buffer[NtName.Length / sizeof(WCHAR) - 1] != '\\' && rtPathNtAppendSlash(&NtName))
    {
        Ios = {};
        rcNt = NtCreateFile(&hFile, fDesiredAccess, &ObjAttr, &Ios, nullptr, FILE_ATTRIBUTE_NORMAL, fShareAccess,
                            FILE_OPEN, fCreateOptions, nullptr, 0);
    }

    if ((rcNt == RTNT_STATUS_OBJECT_NAME_INVALID || rcNt == RTNT_STATUS_OBJECT_TYPE_MISMATCH) && pfObjDir &&
        rtPathIsRawNt(pszPath))
    {
        while (NtName.Length > sizeof(WCHAR) && NtName.Buffer[NtName.Length / sizeof(WCHAR) - 1] == '\\')
            NtName.Length = (USHORT)(NtName.Length - sizeof(WCHAR));
        rcNt = NtOpenDirectoryObject(&hFile, rtPathNtDirObjAccess(fDesiredAccess), &ObjAttr);
        if (NT_SUCCESS(rcNt))
            *pfObjDir = true;
    }

    if (NT_SUCCESS(rcNt))
        *phHandle = hFile;
    else
        rc = RTErrConvertFromNtStatus(rcNt);
    rtPathFreeNtForm(&NtName, &hRootDir);
    return rc;
}
