// Directories: create one with a mode, remove an empty one, test for one,
// query an object's information by path, and hold a directory open (which
// keeps others from deleting or renaming it) until it is closed.
// Paths are UTF-8.
#pragma once

#include <pryx/file.h>

struct RTDIRINTERNAL;
// Handle of an open directory; one heap block, freed by RTDirClose.
typedef RTDIRINTERNAL *RTDIR;
typedef RTDIR *PRTDIR;
inline constexpr RTDIR NIL_RTDIR = nullptr;

// Directory creation flags.
// Leave the not-content-indexed attribute alone.
inline constexpr uint32_t RTDIRCREATE_KEEP_INDEXING = 0x2;
// A failure to set the not-content-indexed attribute is not an error.
inline constexpr uint32_t RTDIRCREATE_IGNORE_INDEX_ERROR = 0x4;

// Filter kinds of RTDirOpenFiltered.
enum RTDIRFILTER : uint32_t
{
    RTDIRFILTER_NONE = 1,
    RTDIRFILTER_WINNT = 2,      // Windows NT wildcards in the final component
    RTDIRFILTER_UNIX = 3,       // refused: ERR_NOT_AVAILABLE
    RTDIRFILTER_UNIX_UPCASED = 4 // refused: ERR_NOT_AVAILABLE
};

// Open flags of RTDirOpenFiltered; larger values give ERR_INVALID_FLAGS.
inline constexpr uint32_t RTDIR_F_DENY_ASCENT = 0x1; // accepted, no effect here
inline constexpr uint32_t RTDIR_F_NO_SYMLINKS = 0x2; // accepted, no effect here
// Do not follow a final symbolic link: opening one gives ERR_IS_A_SYMLINK.
inline constexpr uint32_t RTDIR_F_NO_FOLLOW = 0x4;
// Keep the path as given instead of making it absolute.
inline constexpr uint32_t RTDIR_F_NO_ABS_PATH = 0x8;
inline constexpr uint32_t RTDIR_F_VALID_MASK = 0xF;

// Path-query flags: exactly one of ON_LINK and FOLLOW_LINK, optionally with
// NO_SYMLINKS (accepted, no effect here).
inline constexpr uint32_t RTPATHQ_ON_LINK = 0x1;     // report a final symbolic link itself
inline constexpr uint32_t RTPATHQ_FOLLOW_LINK = 0x2; // report its target
inline constexpr uint32_t RTPATHQ_NO_SYMLINKS = 0x4;

// Creates one directory (not its parents). The mode is validated
// (ERR_INVALID_FMODE); a mode that grants nothing to group and others (such as
// 0700) gives the directory a protected access list that grants full control
// only to the current user, SYSTEM and the Administrators group, inherited by
// everything created inside. An existing path gives ERR_ALREADY_EXISTS.
// Unless RTDIRCREATE_KEEP_INDEXING is given the directory is marked not
// content indexed; a failure to do so is the result (the directory stays)
// unless RTDIRCREATE_IGNORE_INDEX_ERROR is given.
int RTDirCreate(const char *pszPath, RTFMODE fMode, uint32_t fCreate);
// Removes an empty directory; one with entries gives ERR_DIR_NOT_EMPTY, a
// file ERR_NOT_A_DIRECTORY. A name that is a symbolic link or junction, or
// that leads elsewhere however the system follows it, gives ERR_IS_A_SYMLINK
// and neither it nor what it leads to is removed; where the name cannot be
// opened without following it, the removal is refused with ERR_NOT_SUPPORTED.
int RTDirRemove(const char *pszPath);
// True when the path names a directory (following a final link); false for
// every failure, a file and an empty path.
bool RTDirExists(const char *pszPath);
// Fills *pObjInfo for the object the path names. Null pointers give
// ERR_INVALID_POINTER; an empty path, enmAddAttr outside RTOBJADD_NOTHING..
// RTOBJADD_EASIZE or bad fFlags ERR_INVALID_PARAMETER.
int RTPathQueryInfoEx(const char *pszPath, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr, uint32_t fFlags);
// Opens a directory and holds it: while the handle is open nobody can delete
// or rename the directory. *ppDir is left untouched on failure.
int RTDirOpen(PRTDIR ppDir, const char *pszPath);
// Creates one directory as RTDirCreate does (same mode, access list, flags
// and statuses) and opens it in the same call, so that the handle is known to
// hold the directory this call created: from the first moment nobody can
// delete or rename it until RTDirClose. *ppDir is left untouched on failure,
// and no directory is left behind by a failure after the creation.
int RTDirCreateOpen(PRTDIR ppDir, const char *pszPath, RTFMODE fMode, uint32_t fCreate);
// RTDirCreateTemp (pryx/path.h) with the directory created and opened in
// one step by RTDirCreateOpen: on success *phDir holds the directory that
// pszTemplate now names. On failure *phDir is left untouched and
// pszTemplate is emptied.
int RTDirCreateTempOpen(char *pszTemplate, RTFMODE fMode, PRTDIR phDir);
// Fills *pObjInfo for the directory that hDir holds, as RTFileQueryInfo
// does for a file (RTOBJADD_UNIX gives its file ID, idNode). A handle that
// is not valid, or one of an NT object-manager directory, gives
// ERR_INVALID_HANDLE.
int RTDirQueryInfo(RTDIR hDir, PRTOBJINFO pObjInfo, RTOBJADD enmAddAttr);
// RTFileQueryFinalPath for the directory that hDir holds (no trailing
// separator but for a root). A handle that is not valid, or one of an NT
// object-manager directory, gives ERR_INVALID_HANDLE.
int RTDirQueryFinalPath(RTDIR hDir, char *pszPath, size_t cbPath);
// As RTDirOpen, with a filter kind (RTDIRFILTER_WINNT takes the final path
// component as the filter) and open flags (RTDIR_F_*).
int RTDirOpenFiltered(PRTDIR ppDir, const char *pszPath, RTDIRFILTER enmFilter, uint32_t fFlags);
// Closes and frees the handle; null or an already closed handle gives
// ERR_INVALID_PARAMETER.
int RTDirClose(RTDIR hDir);
// True for a handle that RTDirOpen returned and RTDirClose has not closed.
bool RTDirIsValid(RTDIR hDir);
