// Portable rules of the file and directory layer, shared by the Windows back
// ends and the host tests: open-flag validation and its mapping to the
// CreateFileW arguments, mode words, time stamps, file-system types and the
// directory filter.
#pragma once

#include <pryx/dir.h>
#include <pryx/file.h>

// Checks an open flag word and normalises it in place (action 0 becomes
// RTFOPEN_OPEN, sharing 0 RTFOPEN_DENY_NONE, the high 32 bits are cleared).
// Any invalid combination gives ERR_INVALID_PARAMETER and leaves *pfOpen alone.
int rtFileRecalcAndValidateFlags(uint64_t *pfOpen);

// The numbers of the Windows interface that the open-flag mapping gives, spelled
// out so that the rules build and are tested without the platform headers;
// the Windows build checks each against them (r3/win/fileio-win.cpp).
inline constexpr uint32_t RT_WIN_CREATE_NEW = 1;
inline constexpr uint32_t RT_WIN_CREATE_ALWAYS = 2;
inline constexpr uint32_t RT_WIN_OPEN_EXISTING = 3;
inline constexpr uint32_t RT_WIN_OPEN_ALWAYS = 4;
inline constexpr uint32_t RT_WIN_TRUNCATE_EXISTING = 5;

inline constexpr uint32_t RT_WIN_FILE_GENERIC_READ = 0x120089;
inline constexpr uint32_t RT_WIN_FILE_GENERIC_WRITE = 0x120116;
inline constexpr uint32_t RT_WIN_FILE_WRITE_DATA = 0x2;
inline constexpr uint32_t RT_WIN_FILE_APPEND_DATA = 0x4;
inline constexpr uint32_t RT_WIN_GENERIC_WRITE = 0x40000000;
inline constexpr uint32_t RT_WIN_ATTR_READ = 0x100080;  // SYNCHRONIZE | FILE_READ_ATTRIBUTES
inline constexpr uint32_t RT_WIN_ATTR_WRITE = 0x100100; // SYNCHRONIZE | FILE_WRITE_ATTRIBUTES

inline constexpr uint32_t RT_WIN_FILE_SHARE_READ = 1;
inline constexpr uint32_t RT_WIN_FILE_SHARE_WRITE = 2;
inline constexpr uint32_t RT_WIN_FILE_SHARE_DELETE = 4;

inline constexpr uint32_t RT_WIN_FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t RT_WIN_FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr uint32_t RT_WIN_FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr uint32_t RT_WIN_FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr uint32_t RT_WIN_FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr uint32_t RT_WIN_FILE_FLAG_WRITE_THROUGH = 0x80000000;

// The CreateFileW arguments for a validated flag word, as plain numbers.
struct RTFILEWINOPEN
{
    uint32_t fDesiredAccess;
    uint32_t fShareMode;
    uint32_t uCreationDisposition; // CREATE_NEW 1 .. TRUNCATE_EXISTING 5
    uint32_t fFlagsAndAttributes;
    bool fInherit;                 // pass an inheritable SECURITY_ATTRIBUTES
};
void rtFileWinOpenParams(uint64_t fOpen, RTFILEWINOPEN *pParams);

// The action of a successful CreateFileW with the given disposition, where
// fAlreadyExisted says GetLastError was ERROR_ALREADY_EXISTS.
RTFILEACTION rtFileWinOpenAction(uint32_t uCreationDisposition, bool fAlreadyExisted);

// First chunk size for a transfer of cbTotal bytes that the system could not
// do at once for lack of memory: half of it, capped at cbMax, else rounded up
// to a multiple of 256.
size_t rtFileOomChunk(size_t cbTotal, size_t cbMax);

// FILETIME (100 ns units since 1601) to nanoseconds since 1970, modulo 2^64.
inline RTTIMESPEC rtTimeSpecFromNtTime(int64_t iNtTime)
{
    RTTIMESPEC Ts;
    Ts.i64NanosecondsRelativeToUnixEpoch =
        (int64_t)((uint64_t)iNtTime * 100u - UINT64_C(11644473600000000000));
    return Ts;
}

inline constexpr uint32_t RT_IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// Mode word from Windows attributes fAttribs, an optional name (cchName bytes
// of pszName; the suffix .exe/.bat/.com/.cmd/.btm makes a file executable),
// the reparse tag and a type hint (RTFS_TYPE_DIRECTORY forces a directory).
RTFMODE rtFsModeFromDos(uint32_t fAttribs, const char *pszName, size_t cchName, uint32_t uReparseTag,
                        RTFMODE fTypeHint);
// Completes a mode word that is missing its Unix or Windows half, for an object
// of type fTypeHint (RTFS_TYPE_DIRECTORY or 0) named by the final component
// pszName (may be null).
RTFMODE rtFsModeNormalize(RTFMODE fMode, const char *pszName, size_t cchName, RTFMODE fTypeHint);
// A mode is consistent when its type is directory exactly when its Windows
// directory attribute is set.
bool rtFsModeIsValid(RTFMODE fMode);

// File-system type from the volume's UTF-16 file-system name (cbName bytes).
RTFSTYPE rtFsTypeFromName(const RTUTF16 *pwszName, size_t cbName);
// Largest file the type can hold, or UINT64_MAX when unlimited.
uint64_t rtFsTypeMaxFileSize(RTFSTYPE enmType);
// True when a failed write whose end offset is offEnd needs the file-system
// type to decide between ERR_DISK_FULL and ERR_FILE_TOO_BIG.
inline bool rtFileDiskFullNeedsFsType(uint64_t offEnd) { return offEnd >= UINT64_C(0x7FFFFFFF); }
// ERR_FILE_TOO_BIG when offEnd is at or past the type's limit, else ERR_DISK_FULL.
int rtFileDiskFullStatus(uint64_t offEnd, RTFSTYPE enmType);

// Directory filter (RTDIRFILTER_WINNT).
typedef bool (*PFNRTDIRFILTER)(const RTUNICP *paFilter, size_t cFilter, const RTUNICP *paName, size_t cName);
// A prepared filter: upper-cased code points with '*' runs collapsed.
// pfnMatch is null when the filter matches everything.
struct RTDIRFILTERPREP
{
    PFNRTDIRFILTER pfnMatch;
    size_t cFilter;
};
// Upper-cases the cFilter code points of paFilter in place, collapses '*'
// runs and picks the match function. Returns the prepared form.
RTDIRFILTERPREP rtDirFilterPrepare(RTUNICP *paFilter, size_t cFilter);
// A simple Unicode upper-case mapping (Latin, Greek, Cyrillic, Armenian,
// full-width Latin); code points outside it are returned unchanged.
RTUNICP rtDirUpperCp(RTUNICP uc);
// Filter matchers over an upper-cased filter; the name is upper-cased as it is
// compared.
bool rtDirFilterMatchExact(const RTUNICP *paFilter, size_t cFilter, const RTUNICP *paName, size_t cName);
bool rtDirFilterMatchWild(const RTUNICP *paFilter, size_t cFilter, const RTUNICP *paName, size_t cName);
