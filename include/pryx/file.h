// Files: opening with one flag word, full-transfer reads and writes,
// positioning, size, flush, delete and rename by path, and the object
// information query whose file ID identifies a file on its volume.
// Paths are UTF-8; they are converted to the native form at each call.
#pragma once

#include <pryx/types.h>

// The native file handle itself (a Windows HANDLE), with no wrapper record.
typedef void *RTFILE;
typedef RTFILE *PRTFILE;

// All bits set, the value Windows uses for "no handle" (INVALID_HANDLE_VALUE).
// A macro because a pointer made from an integer cannot be constexpr.
#define NIL_RTFILE ((RTFILE)~(uintptr_t)0)

// Open flag word. Only the low 32 bits carry meaning; validation clears the rest.
inline constexpr uint64_t RTFOPEN_READ = 0x00000001;
inline constexpr uint64_t RTFOPEN_WRITE = 0x00000002;
inline constexpr uint64_t RTFOPEN_READWRITE = 0x00000003;
inline constexpr uint64_t RTFOPEN_ACCESS_MASK = 0x00000003;
// Every write goes to the end of the file.
inline constexpr uint64_t RTFOPEN_APPEND = 0x00000004;
// Sharing: what other openers may do while this handle is open.
inline constexpr uint64_t RTFOPEN_DENY_READ = 0x00000010;
inline constexpr uint64_t RTFOPEN_DENY_WRITE = 0x00000020;
inline constexpr uint64_t RTFOPEN_DENY_READWRITE = 0x00000030;
inline constexpr uint64_t RTFOPEN_DENY_ALL = RTFOPEN_DENY_READWRITE;
// Others may delete or rename the file; combines with the three deny values.
inline constexpr uint64_t RTFOPEN_DENY_NOT_DELETE = 0x00000040;
inline constexpr uint64_t RTFOPEN_DENY_NONE = 0x00000080;
inline constexpr uint64_t RTFOPEN_DENY_MASK = 0x000000F0;
// What happens when the file exists or not; 0 means RTFOPEN_OPEN.
inline constexpr uint64_t RTFOPEN_OPEN_CREATE = 0x00000100;
inline constexpr uint64_t RTFOPEN_CREATE = 0x00000200;
inline constexpr uint64_t RTFOPEN_CREATE_REPLACE = 0x00000300;
inline constexpr uint64_t RTFOPEN_OPEN = 0x00000700;
inline constexpr uint64_t RTFOPEN_ACTION_MASK = 0x00000700;
// A file that the open created or replaced is not content indexed.
inline constexpr uint64_t RTFOPEN_NOT_CONTENT_INDEXED = 0x00000800;
// Truncate an existing file to 0 bytes; needs write access.
inline constexpr uint64_t RTFOPEN_TRUNCATE = 0x00001000;
// Child processes inherit the handle.
inline constexpr uint64_t RTFOPEN_INHERIT = 0x00002000;
inline constexpr uint64_t RTFOPEN_WRITE_THROUGH = 0x00008000;
// Attribute access; 0 means the same as the data access.
inline constexpr uint64_t RTFOPEN_ACCESS_ATTR_READ = 0x00010000;
inline constexpr uint64_t RTFOPEN_ACCESS_ATTR_WRITE = 0x00020000;
inline constexpr uint64_t RTFOPEN_ACCESS_ATTR_READWRITE = 0x00030000;
inline constexpr uint64_t RTFOPEN_ACCESS_ATTR_MASK = 0x00030000;
// Overlapped I/O handle (the synchronous calls here do not serve it).
inline constexpr uint64_t RTFOPEN_ASYNC_IO = 0x00040000;
// Unbuffered I/O: offsets and sizes must suit the sector size.
inline constexpr uint64_t RTFOPEN_NO_CACHE = 0x00080000;
// Unix permission bits of a created file, shifted; accepted and ignored here.
inline constexpr unsigned RTFOPEN_CREATE_MODE_SHIFT = 20;
inline constexpr uint64_t RTFOPEN_CREATE_MODE_MASK = 0x1FF00000;
// Deleted when its last handle closes.
inline constexpr uint64_t RTFOPEN_TEMPORARY = 0x40000000;
// Bits that must be 0 (bit 3, bit 14 and bit 31).
inline constexpr uint64_t RTFOPEN_RESERVED_MASK = 0x80004008;

// What an open did (RTFileOpenEx).
enum RTFILEACTION : uint32_t
{
    RTFILEACTION_INVALID = 0,       // nothing happened; the initial value
    RTFILEACTION_OPENED = 1,
    RTFILEACTION_CREATED = 2,
    RTFILEACTION_REPLACED = 3,
    RTFILEACTION_TRUNCATED = 4,
    RTFILEACTION_ALREADY_EXISTS = 5 // a create-new open failed: the file exists
};

// Seek methods (the same numbers as FILE_BEGIN, FILE_CURRENT, FILE_END).
inline constexpr unsigned RTFILE_SEEK_BEGIN = 0;
inline constexpr unsigned RTFILE_SEEK_CURRENT = 1;
inline constexpr unsigned RTFILE_SEEK_END = 2;

// RTFileRename: replace an existing destination.
inline constexpr unsigned RTFILEMOVE_FLAGS_REPLACE = 0x1;

// Signed count of nanoseconds since 1970-01-01 00:00 UTC.
struct RTTIMESPEC
{
    int64_t i64NanosecondsRelativeToUnixEpoch;
};

// Mode word: low 16 bits a Unix mode (type and permissions), high 16 bits the
// Windows file attributes shifted left by 16.
typedef uint32_t RTFMODE;
inline constexpr RTFMODE RTFS_UNIX_MASK = 0x0000FFFF;
inline constexpr RTFMODE RTFS_UNIX_IRWXU = 0700;
inline constexpr RTFMODE RTFS_UNIX_IRWXG = 0070;
inline constexpr RTFMODE RTFS_UNIX_IRWXO = 0007;
inline constexpr RTFMODE RTFS_UNIX_ALL_PERMS = 0777;
inline constexpr RTFMODE RTFS_UNIX_ALL_WRITE = 0222;
inline constexpr RTFMODE RTFS_UNIX_ALL_READ_EXEC = 0555;
inline constexpr RTFMODE RTFS_TYPE_MASK = 0170000;
inline constexpr RTFMODE RTFS_TYPE_DEV_CHAR = 0020000;
inline constexpr RTFMODE RTFS_TYPE_DIRECTORY = 0040000;
inline constexpr RTFMODE RTFS_TYPE_FILE = 0100000;
inline constexpr RTFMODE RTFS_TYPE_SYMLINK = 0120000;
inline constexpr unsigned RTFS_DOS_SHIFT = 16;
inline constexpr RTFMODE RTFS_DOS_MASK = 0xFFFF0000;
inline constexpr RTFMODE RTFS_DOS_READONLY = 0x00010000;
inline constexpr RTFMODE RTFS_DOS_HIDDEN = 0x00020000;
inline constexpr RTFMODE RTFS_DOS_SYSTEM = 0x00040000;
inline constexpr RTFMODE RTFS_DOS_DIRECTORY = 0x00100000;
inline constexpr RTFMODE RTFS_DOS_ARCHIVED = 0x00200000;
inline constexpr RTFMODE RTFS_DOS_NT_DEVICE = 0x00400000;
inline constexpr RTFMODE RTFS_DOS_NT_NORMAL = 0x00800000;
inline constexpr RTFMODE RTFS_DOS_NT_TEMPORARY = 0x01000000;
inline constexpr RTFMODE RTFS_DOS_NT_SPARSE_FILE = 0x02000000;
inline constexpr RTFMODE RTFS_DOS_NT_REPARSE_POINT = 0x04000000;
inline constexpr RTFMODE RTFS_DOS_NT_COMPRESSED = 0x08000000;
inline constexpr RTFMODE RTFS_DOS_NT_OFFLINE = 0x10000000;
inline constexpr RTFMODE RTFS_DOS_NT_NOT_CONTENT_INDEXED = 0x20000000;
inline constexpr RTFMODE RTFS_DOS_NT_ENCRYPTED = 0x40000000;

// Which variant of RTOBJINFO::u a query fills.
enum RTOBJADD : uint32_t
{
    RTOBJADD_NOTHING = 1,
    RTOBJADD_UNIX = 2,
    RTOBJADD_OWNER = 3,
    RTOBJADD_GROUP = 4,
    RTOBJADD_EASIZE = 5
};

// No user or group ID on Windows.
inline constexpr uint32_t NIL_RTUID = UINT32_MAX;
inline constexpr uint32_t NIL_RTGID = UINT32_MAX;

struct RTOBJUNIXATTR
{
    uint32_t uid;          // NIL_RTUID on Windows
    uint32_t gid;          // NIL_RTGID on Windows
    uint32_t cLinks;       // hard links, never 0
    uint32_t idVolume;     // volume serial number
    uint64_t idNode;       // file ID: the same through every handle to one file
    uint32_t fFlags;       // 0 on Windows
    uint32_t idGeneration; // 0 on Windows
    uint32_t idDevice;     // 0 on Windows
};

inline constexpr size_t RTOBJINFO_UNION_SIZE = 64;

struct RTOBJUNIXOWNER
{
    uint32_t uid;
    char szName[RTOBJINFO_UNION_SIZE - sizeof(uint32_t)];
};

struct RTOBJUNIXGROUP
{
    uint32_t gid;
    char szName[RTOBJINFO_UNION_SIZE - sizeof(uint32_t)];
};

struct RTOBJEASIZE
{
    uint64_t cb; // bytes of extended attributes
};

// Object information (RTFileQueryInfo, RTPathQueryInfoEx).
struct RTOBJINFO
{
    int64_t cbSize;      // logical size in bytes (end of file)
    int64_t cbAllocated; // bytes allocated on the volume
    RTTIMESPEC AccessTime;
    RTTIMESPEC ModificationTime;
    RTTIMESPEC ChangeTime; // last attribute or metadata change
    RTTIMESPEC BirthTime;
    RTFMODE fMode;
    RTOBJADD enmAddAttr; // which member of u is filled
    union
    {
        RTOBJUNIXATTR Unix;
        RTOBJUNIXOWNER UnixOwner;
        RTOBJUNIXGROUP UnixGroup;
        RTOBJEASIZE EASize;
        uint8_t abPadding[RTOBJINFO_UNION_SIZE];
    } u;
};
typedef RTOBJINFO *PRTOBJINFO;

// File-system type of a volume.
enum RTFSTYPE : uint32_t
{
    RTFSTYPE_UNKNOWN = 0,
    RTFSTYPE_UDF = 1,
    RTFSTYPE_ISO9660 = 2,     // "CDFS"
    RTFSTYPE_SHARED_FOLDER = 4, // "QovoSharedFolderFS"
    RTFSTYPE_NTFS = 17,
    RTFSTYPE_FAT = 18,        // "FAT" and "FAT32"
    RTFSTYPE_EXFAT = 19,
    RTFSTYPE_REFS = 20,
    RTFSTYPE_HPFS = 28
};

// Opens pszFilename (UTF-8) as the flag word says. *phFile is NIL_RTFILE until
// the open succeeds; close the handle with RTFileClose.
int RTFileOpen(PRTFILE phFile, const char *pszFilename, uint64_t fOpen);
// As RTFileOpen; *penmAction (when given) says what happened: 0 until
// something did, RTFILEACTION_ALREADY_EXISTS when a create-new open failed
// because the file exists. Null phFile or pszFilename: ERR_INVALID_PARAMETER.
int RTFileOpenEx(const char *pszFilename, uint64_t fOpen, PRTFILE phFile, RTFILEACTION *penmAction);
// Closes the handle; NIL_RTFILE is accepted and gives success.
int RTFileClose(RTFILE hFile);
// Reads cbToRead bytes. With pcbRead a short read (also 0 bytes at the end of
// the file) is success and *pcbRead says how many; without it the call reads
// exactly cbToRead bytes or fails (ERR_EOF at the end of the file).
int RTFileRead(RTFILE hFile, void *pvBuf, size_t cbToRead, size_t *pcbRead);
// Writes cbToWrite bytes. With pcbWritten a short write is success; without
// it everything is written or the call fails. A full volume gives
// ERR_DISK_FULL, a write past the file system's size limit ERR_FILE_TOO_BIG.
int RTFileWrite(RTFILE hFile, const void *pvBuf, size_t cbToWrite, size_t *pcbWritten);
// Moves the position by offSeek from the start, the current position or the
// end (RTFILE_SEEK_*); *poffActual (when given) gets the new position.
int RTFileSeek(RTFILE hFile, int64_t offSeek, unsigned uMethod, uint64_t *poffActual);
// The current position, or UINT64_MAX on failure.
uint64_t RTFileTell(RTFILE hFile);
// Writes the file's buffers through to the medium.
int RTFileFlush(RTFILE hFile);
// Size in bytes; a handle to a disk device gives the size of the disk.
int RTFileQuerySize(RTFILE hFile, uint64_t *pcbSize);
// Fills *pObjInfo for the handle, with the additional attributes asked for.
// NIL_RTFILE, null pObjInfo or enmAddAttr outside RTOBJADD_NOTHING..
// RTOBJADD_EASIZE give ERR_INVALID_PARAMETER.
int RTFileQueryInfo(RTFILE hFile, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr);
// The path of the file or directory that hFile holds, as the file system
// names it now: absolute, with no symbolic link, junction or short name in
// it, in drive form (C:\a\b) or UNC form (\\server\share\a), into
// pszPath of cbPath bytes. ERR_BUFFER_OVERFLOW when it does not fit;
// ERR_FILENAME_TOO_LONG when the system cannot report it in any buffer, up
// to the longest path Windows has (Wine, for every final path above
// MAX_PATH); ERR_NOT_SUPPORTED where the system cannot tell (no such query,
// or a volume without a drive letter). The path is asked for with a heap
// buffer that grows as the system asks. On failure pszPath is empty (when
// cbPath allows).
int RTFileQueryFinalPath(RTFILE hFile, char *pszPath, size_t cbPath);
// Deletes a file (not a directory: ERR_IS_A_DIRECTORY). A name that is a
// symbolic link or junction, or that leads elsewhere however the system
// follows it, gives ERR_IS_A_SYMLINK and neither it nor what it leads to is
// deleted; where the name cannot be opened without following it, the delete
// is refused with ERR_NOT_SUPPORTED. A file open without delete sharing
// gives ERR_SHARING_VIOLATION.
int RTFileDelete(const char *pszFilename);
// Renames a file (not a directory: ERR_IS_A_DIRECTORY); fRename may hold
// RTFILEMOVE_FLAGS_REPLACE.
int RTFileRename(const char *pszSrc, const char *pszDst, unsigned fRename);
// False for NIL_RTFILE and for anything that is not an open handle.
bool RTFileIsValid(RTFILE hFile);
// Wraps a native handle; INVALID_HANDLE_VALUE is stored all the same and
// gives ERR_INVALID_HANDLE.
int RTFileFromNative(PRTFILE phFile, intptr_t uNative);
// The file-system type of the volume that holds the file; *penmType is
// RTFSTYPE_UNKNOWN when the query fails.
int RTFileQueryFsType(RTFILE hFile, RTFSTYPE *penmType);
