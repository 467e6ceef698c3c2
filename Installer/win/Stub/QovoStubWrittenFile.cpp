#include "QovoStubWrittenFile.h"
#include "QovoStub.h"
#include "QovoStubHeldPath.h"
#include "QovoStubMessages.h"
#include "QovoStubPathNames.h"

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include <pryx/win.h>

namespace {

uint64_t OpenFlags(WrittenFileUse enmUse)
{
    // No delete sharing in either case: the name cannot be renamed or
    // deleted while it is held.
    if (enmUse == WrittenFileUse::OwnLog)
        return RTFOPEN_WRITE | RTFOPEN_APPEND | RTFOPEN_DENY_WRITE;
    // Write access, never used, so that an opener that shares writing only
    // (Wine's Windows Installer) is not kept out, as one that asks for read
    // sharing would be.
    return RTFOPEN_WRITE | RTFOPEN_DENY_NONE;
}

bool IsWellKnownOwner(PSID pOwner, WELL_KNOWN_SID_TYPE enmType)
{
    BYTE abSid[SECURITY_MAX_SID_SIZE];
    DWORD cbSid = sizeof(abSid);
    return CreateWellKnownSid(enmType, nullptr, abSid, &cbSid) && EqualSid(pOwner, abSid);
}

// Is pOwner the current user, or, for an elevated run, Administrators or
// SYSTEM? Sets *pfAnswered to false when the token cannot be read.
bool IsTrustedOwner(PSID pOwner, bool *pfAnswered)
{
    *pfAnswered = false;
    HANDLE hToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
        return false;
    union
    {
        TOKEN_USER User;
        BYTE ab[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    } Buf;
    TOKEN_ELEVATION Elevation = {};
    DWORD cb = 0;
    bool const fGot = GetTokenInformation(hToken, TokenUser, &Buf, sizeof(Buf), &cb);
    bool const fElevated = GetTokenInformation(hToken, TokenElevation, &Elevation, sizeof(Elevation), &cb)
                        && Elevation.TokenIsElevated;
    CloseHandle(hToken);
    if (!fGot)
        return false;
    *pfAnswered = true;
    if (EqualSid(pOwner, Buf.User.User.Sid))
        return true;
    return fElevated
        && (IsWellKnownOwner(pOwner, WinBuiltinAdministratorsSid) || IsWellKnownOwner(pOwner, WinLocalSystemSid));
}

// 0 when the file at pszPath, held by the caller so that the name leads to it,
// is owned by a trusted owner (IsTrustedOwner); else 1 after the message.
int CheckOwner(const char *pszPath, const char *pszWhat)
{
    PRTUTF16 pwszPath = nullptr;
    int rc = RTStrToUtf16(pszPath, &pwszPath, QOVO_TAG);
    if (RT_FAILURE(rc))
        return ShowError("RTStrToUtf16 failed on '%s': %Rrc", pszPath, rc);
    union
    {
        SECURITY_DESCRIPTOR Sd;
        BYTE ab[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE + 64];
    } Buf;
    DWORD cbNeeded = 0;
    BOOL const fGot = GetFileSecurityW(rtWinW(pwszPath), OWNER_SECURITY_INFORMATION, &Buf, sizeof(Buf), &cbNeeded);
    DWORD const dwErr = fGot ? 0 : GetLastError();
    RTStrRelease(pwszPath);
    PSID pOwner = nullptr;
    BOOL fDefaulted = FALSE;
    if (!fGot || !GetSecurityDescriptorOwner(&Buf, &pOwner, &fDefaulted) || !pOwner)
        return ShowError("The %s '%s' refused: its owner cannot be read (error %u)", pszWhat, pszPath, dwErr);
    bool fAnswered = false;
    if (!IsTrustedOwner(pOwner, &fAnswered))
        return ShowError(fAnswered ? "The %s '%s' refused: it belongs to another user"
                                   : "The %s '%s' refused: the current user cannot be told", pszWhat, pszPath);
    return RTEXITCODE_SUCCESS;
}

// The proof of an existing file held by hFile under pszPath (its directory's
// final path and its name): no link, a regular file with one name, which the
// file system names pszPath, with a trusted owner.
int ProveExistingFile(RTFILE hFile, const char *pszPath, const char *pszWhat)
{
    RTOBJINFO Info;
    int rc = RTFileQueryInfo(hFile, &Info, RTOBJADD_UNIX);
    if (RT_FAILURE(rc))
        return ShowError("RTFileQueryInfo failed on the %s '%s': %Rrc", pszWhat, pszPath, rc);
    if ((Info.fMode & RTFS_DOS_NT_REPARSE_POINT) || (Info.fMode & RTFS_TYPE_MASK) != RTFS_TYPE_FILE)
        return ShowError("The %s '%s' refused: it is a link or not a plain file", pszWhat, pszPath);
    if (Info.u.Unix.cLinks != 1)
        return ShowError("The %s '%s' refused: it has %u names (hard links), expected 1", pszWhat, pszPath,
                         Info.u.Unix.cLinks);
    char szFinal[RTPATH_MAX];
    rc = RTFileQueryFinalPath(hFile, szFinal, sizeof(szFinal));
    if (RT_FAILURE(rc))
        return ShowError("The %s '%s' refused: its path as the file system names it cannot be had (%Rrc)", pszWhat,
                         pszPath, rc);
    if (!SamePathNoCase(szFinal, pszPath))
        return ShowError("The %s '%s' refused: it leads to '%s'", pszWhat, pszPath, szFinal);
    return CheckOwner(pszPath, pszWhat);
}

// A new file under pszPath, or the proved existing one, into *phFile;
// *pfCreated says which.
int OpenOrProve(RTFILE *phFile, bool *pfCreated, const char *pszPath, WrittenFileUse enmUse, const char *pszWhat)
{
    *phFile = NIL_RTFILE;
    *pfCreated = false;
    uint64_t const fOpen = OpenFlags(enmUse);
    // Create-new never goes through a link, not even a dangling one.
    RTFILE hFile = NIL_RTFILE;
    int rc = RTFileOpen(&hFile, pszPath, fOpen | RTFOPEN_CREATE | (UINT64_C(0600) << RTFOPEN_CREATE_MODE_SHIFT));
    bool const fExisted = rc == ERR_ALREADY_EXISTS;
    if (fExisted)
        rc = RTFileOpen(&hFile, pszPath, fOpen | RTFOPEN_OPEN);
    if (RT_FAILURE(rc))
        return ShowError("Failed to open the %s '%s': %Rrc", pszWhat, pszPath, rc);
    if (fExisted && ProveExistingFile(hFile, pszPath, pszWhat) != RTEXITCODE_SUCCESS)
    {
        RTFileClose(hFile);
        return RTEXITCODE_FAILURE;
    }
    *phFile = hFile;
    *pfCreated = !fExisted;
    return RTEXITCODE_SUCCESS;
}

} // namespace

void InitWrittenFile(WrittenFile *pFile)
{
    pFile->hFile = NIL_RTFILE;
    pFile->szPath[0] = '\0';
    pFile->fCreated = false;
    InitCleanupList(&pFile->dirs);
}

int CheckWrittenFilePath(const char *pszFile, const char *pszWhat)
{
    size_t cchName = 0;
    if (const char *pchName = FindUnplainPathName(pszFile, &cchName))
        return ShowError("The %s '%s' refused: Windows would not take its part '%.*s' as it stands (a device name, "
                         "a final dot or space, or a control character).", pszWhat, pszFile, (int)cchName, pchName);
    if (RTDirExists(pszFile))
        return ShowError("The %s '%s' is a directory.", pszWhat, pszFile);
    char szDir[RTPATH_MAX];
    int rc = RTStrCopySized(szDir, sizeof(szDir), pszFile);
    if (RT_FAILURE(rc))
        return ShowError("%s path is too long (%Rrc)", pszWhat, rc);
    char *pszName = RTPathFilename(szDir);
    if (!pszName)
        return ShowError("The %s '%s' names no file.", pszWhat, pszFile);
    *pszName = '\0';
    if (!RTDirExists(szDir))
        return ShowError("The directory of the %s '%s' does not exist.", pszWhat, pszFile);
    return RTEXITCODE_SUCCESS;
}

int OpenWrittenFile(WrittenFile *pFile, const char *pszFile, WrittenFileUse enmUse, const char *pszWhat)
{
    InitWrittenFile(pFile);
    if (CheckWrittenFilePath(pszFile, pszWhat) != RTEXITCODE_SUCCESS)
        return RTEXITCODE_FAILURE;
    char szDir[RTPATH_MAX];
    RTStrCopySized(szDir, sizeof(szDir), pszFile);   // fits: checked above
    char *pszName = RTPathFilename(szDir);
    char szName[RTPATH_MAX];
    RTStrCopySized(szName, sizeof(szName), pszName);
    *pszName = '\0';

    int rcExit = HoldExistingDir(&pFile->dirs, szDir, pszWhat);
    if (rcExit == RTEXITCODE_SUCCESS)
    {
        int rc = RTPathJoin(pFile->szPath, sizeof(pFile->szPath), szDir, szName);
        if (RT_FAILURE(rc))
            rcExit = ShowError("%s path is too long (%Rrc)", pszWhat, rc);
    }
    if (rcExit == RTEXITCODE_SUCCESS)
        rcExit = OpenOrProve(&pFile->hFile, &pFile->fCreated, pFile->szPath, enmUse, pszWhat);
    if (rcExit != RTEXITCODE_SUCCESS)
        CloseWrittenFile(pFile);
    return rcExit;
}

void CloseWrittenFile(WrittenFile *pFile)
{
    if (pFile->hFile != NIL_RTFILE)
    {
        uint64_t cbFile = 0;
        bool const fEmptyOfOurs = pFile->fCreated && RT_SUCCESS(RTFileQuerySize(pFile->hFile, &cbFile)) && !cbFile;
        RTFileClose(pFile->hFile);
        // Its directory is still held, so the name still leads to it.
        if (fEmptyOfOurs)
            RTFileDelete(pFile->szPath);
    }
    pFile->fCreated = false;
    pFile->hFile = NIL_RTFILE;
    pFile->szPath[0] = '\0';
    if (pFile->dirs.head.pNext)
        ReleaseCleanupRecords(&pFile->dirs);
}
