#include <pryx/dir.h>
#include <pryx/err.h>

#include "internal/file-win.h"
#include "internal/path-win.h"

namespace
{
constexpr uint32_t kDirCreateValidMask = 0x7;

// The final component of a path, ignoring trailing separators; empty for a
// root or an empty path.
void rtDirFinalComponent(const char *pszPath, const char **ppszName, size_t *pcchName)
{
    // For "C:\foo\" the trailing separator takes cch from 7 to 6 and off stops at 3, giving "foo"
    // with length 3. The colon also ends the scan, so "C:\" gives an empty name.
    size_t cch = __builtin_strlen(pszPath);
    while (cch > 0 && (pszPath[cch - 1] == '\\' || pszPath[cch - 1] == '/'))
        cch--;
    size_t off = cch;
    while (off > 0 && pszPath[off - 1] != '\\' && pszPath[off - 1] != '/' && pszPath[off - 1] != ':')
        off--;
    *ppszName = pszPath + off;
    *pcchName = cch - off;
}

// The user the calling thread acts for: the impersonation token when there is
// one, else the process token.
int rtDirQueryTokenUser(void *pvBuf, DWORD cbBuf)
{
    HANDLE hToken = nullptr;
    // TRUE has the access check made against the process, as the impersonated user may lack the
    // right. Only ERROR_NO_TOKEN leads on to the process token; after another failure that token
    // could name the wrong user.
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &hToken))
    {
        DWORD const dwErr = GetLastError();
        if (dwErr != ERROR_NO_TOKEN)
            return RTErrConvertFromWinError(dwErr);
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken))
            return RTErrConvertFromWinError(GetLastError());
    }
    DWORD cbNeeded = 0;
    int rc = SUCCESS;
    if (!GetTokenInformation(hToken, TokenUser, pvBuf, cbBuf, &cbNeeded))
        rc = RTErrConvertFromWinError(GetLastError());
    CloseHandle(hToken);
    return rc;
}

} // namespace

int rtDirBuildPrivateSd(RTDIRPRIVATESD *pPriv)
{
    int rc = rtDirQueryTokenUser(pPriv->abUser, sizeof(pPriv->abUser));
    if (RT_FAILURE(rc))
        return rc;
    // The SID lies inside abUser, so that buffer must stay in place while the ACL is built.
    PSID const pUserSid = ((TOKEN_USER *)pPriv->abUser)->User.Sid;

    DWORD cbSid = sizeof(pPriv->abSystem);
    if (!CreateWellKnownSid(WinLocalSystemSid, nullptr, pPriv->abSystem, &cbSid))
        return RTErrConvertFromWinError(GetLastError());
    // cbSid is input and output: the first call has replaced the buffer size with the SID's
    // length.
    cbSid = sizeof(pPriv->abAdmins);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, pPriv->abAdmins, &cbSid))
        return RTErrConvertFromWinError(GetLastError());

    PACL const pAcl = (PACL)pPriv->abAcl;
    if (!InitializeAcl(pAcl, sizeof(pPriv->abAcl), ACL_REVISION))
        return RTErrConvertFromWinError(GetLastError());
    PSID const apSids[] = {pUserSid, (PSID)pPriv->abSystem, (PSID)pPriv->abAdmins};
    // The inherit flags pass the same full access on to files and directories made inside.
    for (PSID pSid : apSids)
        if (!AddAccessAllowedAceEx(pAcl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                                   pSid))
            return RTErrConvertFromWinError(GetLastError());

    // Protecting the DACL keeps out the parent's inheritable entries, so the three added above are
    // the whole list.
    if (!InitializeSecurityDescriptor(&pPriv->Sd, SECURITY_DESCRIPTOR_REVISION)
        || !SetSecurityDescriptorDacl(&pPriv->Sd, TRUE, pAcl, FALSE)
        || !SetSecurityDescriptorControl(&pPriv->Sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return RTErrConvertFromWinError(GetLastError());
    return SUCCESS;
}

int rtDirCreateSecurity(const char *pszPath, RTFMODE fMode, uint32_t fCreate, RTDIRPRIVATESD *pPriv,
                        PSECURITY_DESCRIPTOR *ppSd)
{
    *ppSd = nullptr;
    if (!RT_VALID_PTR(pszPath))
        return ERR_INVALID_POINTER;
    if (fCreate & ~kDirCreateValidMask)
        return ERR_INVALID_FLAGS;

    const char *pszName;
    size_t cchName;
    rtDirFinalComponent(pszPath, &pszName, &cchName);
    fMode = rtFsModeNormalize(fMode, pszName, cchName, RTFS_TYPE_DIRECTORY);
    if (!rtFsModeIsValid(fMode))
        return ERR_INVALID_FMODE;

    // A directory for the owner alone (0700 and the like) must not pick up
    // what the parent grants to everybody else.
    if (!(fMode & (RTFS_UNIX_IRWXG | RTFS_UNIX_IRWXO)))
    {
        int rc = rtDirBuildPrivateSd(pPriv);
        if (RT_FAILURE(rc))
            return rc;
        *ppSd = &pPriv->Sd;
    }
    return SUCCESS;
}

int RTDirCreate(const char *pszPath, RTFMODE fMode, uint32_t fCreate)
{
    RTDIRPRIVATESD Priv;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    int rc = rtDirCreateSecurity(pszPath, fMode, fCreate, &Priv, &pSd);
    if (RT_FAILURE(rc))
        return rc;
    // Used only with a private descriptor; otherwise null is passed and Windows applies its
    // default security.
    SECURITY_ATTRIBUTES SecAttr = {sizeof(SecAttr), pSd, FALSE};

    PRTUTF16 pwszPath = nullptr;
    rc = rtPathToWin32Form(&pwszPath, pszPath);
    if (RT_FAILURE(rc))
        return rc;
    // Content indexing is switched off unless the caller keeps it, and a failure there counts
    // unless the caller ignores it. The last error is read before the path is freed, which could
    // change it.
    if (!CreateDirectoryW(rtWinW(pwszPath), pSd ? &SecAttr : nullptr))
        rc = RTErrConvertFromWinError(GetLastError());
    else if (!(fCreate & RTDIRCREATE_KEEP_INDEXING)
             && !SetFileAttributesW(rtWinW(pwszPath), FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)
             && !(fCreate & RTDIRCREATE_IGNORE_INDEX_ERROR))
        rc = RTErrConvertFromWinError(GetLastError());
    rtPathFreeWin32Form(pwszPath);
    return rc;
}

int RTDirRemove(const char *pszPath)
{
    return rtFsNtRemoveName(pszPath, true);
}

bool RTDirExists(const char *pszPath)
{
    RTOBJINFO Info;
    // Following links makes a link to a directory count as one. A failed query gives false
    // whatever its cause, not just for a missing path.
    int const rc = RTPathQueryInfoEx(pszPath, &Info, RTOBJADD_NOTHING, RTPATHQ_FOLLOW_LINK);
    return RT_SUCCESS(rc) && (Info.fMode & RTFS_TYPE_MASK) == RTFS_TYPE_DIRECTORY;
}
