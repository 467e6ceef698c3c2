/*
 * Converts between DOS attributes and Unix mode bits, which share one RTFMODE with the DOS half
 * shifted up by RTFS_DOS_SHIFT. rtFsModeNormalize completes whichever half is absent and hands
 * modes without Unix bits to rtFsModeFromDos. rtFsModeIsValid checks that both halves agree on
 * what is a directory.
 */
#include "internal/file.h"

// Windows shows these suffixes as programs, so they count as executable.
static bool rtFsIsExecutableName(const char *pszName, size_t cchName)
{
    // Four characters are enough, so a file named just ".exe" counts too.
    if (!pszName || cchName < 4 || pszName[cchName - 4] != '.')
        return false;
    char szSuffix[3];
    for (unsigned i = 0; i < 3; i++)
    {
        char ch = pszName[cchName - 3 + i];
        szSuffix[i] = ch >= 'A' && ch <= 'Z' ? (char)(ch + ('a' - 'A')) : ch;
    }
    static const char s_aszSuffixes[][4] = {"exe", "bat", "com", "cmd", "btm"};
    for (const char *psz : s_aszSuffixes)
        if (szSuffix[0] == psz[0] && szSuffix[1] == psz[1] && szSuffix[2] == psz[2])
            return true;
    return false;
}

RTFMODE rtFsModeFromDos(uint32_t fAttribs, const char *pszName, size_t cchName, uint32_t uReparseTag,
                        RTFMODE fTypeHint)
{
    RTFMODE fMode = (fAttribs & 0x7FFF) << RTFS_DOS_SHIFT;
    if (fTypeHint == RTFS_TYPE_DIRECTORY)
        fMode |= RTFS_DOS_DIRECTORY;

    if (fMode & RTFS_DOS_DIRECTORY)
        fMode |= RTFS_TYPE_DIRECTORY | RTFS_UNIX_ALL_READ_EXEC;
    else
    {
        fMode |= RTFS_TYPE_FILE | 0444;
        if (rtFsIsExecutableName(pszName, cchName))
            fMode |= 0111;
    }

    // In POSIX numbering the mask clears the directory bit 0040000, which would otherwise remain
    // in the type of a link to a directory.
    if ((fMode & RTFS_DOS_NT_REPARSE_POINT) && uReparseTag == RT_IO_REPARSE_TAG_SYMLINK)
        fMode = (fMode & ~(RTFMODE)0050000) | RTFS_TYPE_SYMLINK;

    // Read-only files lose their write bits; directories keep them.
    if ((fMode & (RTFS_DOS_READONLY | RTFS_DOS_DIRECTORY)) != RTFS_DOS_READONLY)
        fMode |= RTFS_UNIX_ALL_WRITE;
    return fMode;
}

RTFMODE rtFsModeNormalize(RTFMODE fMode, const char *pszName, size_t cchName, RTFMODE fTypeHint)
{
    // No reparse tag is known here, so the symlink tag is passed and a reparse point becomes a
    // symlink.
    if (!(fMode & RTFS_UNIX_MASK))
        return rtFsModeFromDos(fMode >> RTFS_DOS_SHIFT, pszName, cchName, RT_IO_REPARSE_TAG_SYMLINK, fTypeHint);

    // With both halves present only the type and the directory attribute are reconciled;
    // permissions stay as given.
    if (fMode & RTFS_DOS_MASK)
    {
        if (fMode & RTFS_TYPE_MASK)
        {
            if ((fMode & RTFS_TYPE_MASK) == RTFS_TYPE_DIRECTORY)
                fMode |= RTFS_DOS_DIRECTORY;
        }
        else
            fMode |= (fMode & RTFS_DOS_DIRECTORY) ? RTFS_TYPE_DIRECTORY : RTFS_TYPE_FILE;
        return fMode;
    }

    if (!(fMode & RTFS_TYPE_MASK))
        fMode |= fTypeHint ? fTypeHint : RTFS_TYPE_FILE;
    // Any one write bit prevents this: 0444 becomes read-only, 0644 does not.
    if (!(fMode & RTFS_UNIX_ALL_WRITE))
        fMode |= RTFS_DOS_READONLY;
    if ((fMode & RTFS_TYPE_MASK) == RTFS_TYPE_DIRECTORY)
        fMode |= RTFS_DOS_DIRECTORY;
    if (!(fMode & RTFS_DOS_MASK))
        fMode |= RTFS_DOS_NT_NORMAL;
    // Dot files count as hidden, but "." and ".." do not.
    if (pszName && cchName > 0 && pszName[0] == '.'
        && !(cchName == 1 || (cchName == 2 && pszName[1] == '.')))
        fMode |= RTFS_DOS_HIDDEN;
    return fMode;
}

bool rtFsModeIsValid(RTFMODE fMode)
{
    bool const fTypeDir = (fMode & RTFS_TYPE_MASK) == RTFS_TYPE_DIRECTORY;
    bool const fAttrDir = (fMode & RTFS_DOS_DIRECTORY) != 0;
    return fTypeDir == fAttrDir;
}
