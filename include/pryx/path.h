// Paths: UTF-8 strings in the DOS convention ('\\' and '/' both separate, a
// drive prefix is an ASCII letter and ':'). The string operations never touch
// the file system; the absolute-path and current-directory operations ask the
// host for the current directory.
//
// Buffer sizes are in bytes and include the terminator. Unless a function
// says otherwise, a result that does not fit gives ERR_BUFFER_OVERFLOW and the
// destination keeps its old content.
#pragma once

#include <pryx/file.h>
#include <pryx/types.h>

// Path styles (the low two bits of the style and flag arguments). The host
// style is the DOS style on every build: the runtime serves a Windows product.
inline constexpr uint32_t RTPATHSTYLE_HOST = 0;
inline constexpr uint32_t RTPATHSTYLE_DOS = 1;
inline constexpr uint32_t RTPATHSTYLE_UNIX = 2;
inline constexpr uint32_t RTPATHSTYLE_MASK = 3;

// Size of the path buffers the runtime and the installer use.
inline constexpr size_t RTPATH_MAX = 4100;

// Path strings.

// The last component of pszPath (the part after the last '\\', '/' or ':'),
// or null when it is empty (the path is empty or ends with one of them).
const char *RTPathFilename(const char *pszPath);
inline char *RTPathFilename(char *pszPath)
{
    return const_cast<char *>(RTPathFilename(const_cast<const char *>(pszPath)));
}

// The last '.' of the last component, or null when there is none, when it is
// the first character of the whole string or when it ends the string.
const char *RTPathSuffix(const char *pszPath);
inline char *RTPathSuffix(char *pszPath)
{
    return const_cast<char *>(RTPathSuffix(const_cast<const char *>(pszPath)));
}

// Splits pszPath and returns its length. Each output is optional:
//  *pcchDir    length of the directory part without the separators in front
//              of the name, never shorter than the root (drive prefix or
//              \\server, with the separators that follow it);
//  *poffName   offset of the last component, -1 when the path is empty or
//              ends with a separator;
//  *poffSuffix offset of the last '.' of that component, -1 when there is
//              none or it is the component's first or last character.
size_t RTPathParseSimple(const char *pszPath, size_t *pcchDir, ptrdiff_t *poffName, ptrdiff_t *poffSuffix);

// Appends at most cchAppendMax bytes of pszAppend (RTSTR_MAX: all of it) to
// the path in pszPath, a buffer of cbPathDst bytes, with exactly one
// separator between them. fFlags is a path style (RTPATHSTYLE_*). An empty
// path just receives the text; a path that is a bare drive prefix gets no
// separator (C: + name = C:name); separators doubled across the seam are
// collapsed. Null or empty pszAppend: success, nothing changed.
// ERR_INVALID_PARAMETER when pszPath holds no terminator within cbPathDst,
// ERR_INVALID_FLAGS for a bad style, ERR_BUFFER_OVERFLOW when the result does
// not fit (the path is left as it was).
int RTPathAppendEx(char *pszPath, size_t cbPathDst, const char *pszAppend, size_t cchAppendMax, uint32_t fFlags);
// RTPathAppendEx without a length limit, in the host style.
int RTPathAppend(char *pszPath, size_t cbPathDst, const char *pszAppend);
// Stores pszPathSrc followed by pszAppend (as RTPathAppend) in pszPathDst, a
// buffer of cbPathDst bytes. ERR_BUFFER_OVERFLOW when the result does not
// fit; pszPathDst is then left as it was.
int RTPathJoin(char *pszPathDst, size_t cbPathDst, const char *pszPathSrc, const char *pszAppend);
// pszPathSrc joined with pszAppend in a new string (release with
// RTStrRelease), or null when memory runs out.
char *RTPathJoinA(const char *pszPathSrc, const char *pszAppend, const char *pszTag);

// Copies the directory of the running executable (no trailing separator
// unless it is a root such as C:\) into pszPath. ERR_WRONG_ORDER before the
// runtime recorded the executable's path, ERR_BUFFER_OVERFLOW when it does
// not fit (pszPath unchanged).
int RTPathExecDir(char *pszPath, size_t cbPath);

// Turns every '/' of pszPath into '\\' in place and returns pszPath. fForce
// has no effect: the DOS form is the only one.
char *RTPathToDosSlashes(char *pszPath, bool fForce);

// Makes the path in pszPath (a buffer of cbPath bytes) end with a separator:
// an empty path becomes ".\\", a path ending with '\\', '/' or ':' is left
// alone, any other gets '\\'. Returns the new length, or 0 (nothing changed)
// when there is no room or no terminator within cbPath.
size_t RTPathEnsureTrailingSeparator(char *pszPath, size_t cbPath);
// Bytes at the start of pszPath that are its root: a drive prefix with its
// separator, one separator, or \\server\share\. 0 for a relative path.
size_t RTPathRootLength(const char *pszPath);

// Parsed paths.

// Component of a parsed path: offset and length in bytes in the source.
struct RTPATHPARSEDCOMP
{
    uint16_t off;
    uint16_t cch;
};

// A parsed path. The record is variable sized: a record of cb bytes holds
// (cb - RTPATHPARSED_HDR_SIZE) / 4 components. When the path has a root it is
// component 0. Normalising a path removes a component by setting its length
// to 0; reassembling skips such components.
struct RTPATHPARSED
{
    uint16_t cComps;    // components in the path (also when they did not fit)
    uint16_t fProps;    // RTPATHPROP_*
    uint16_t cchPath;   // length of the reassembled path
    uint16_t u16Reserved;
    uint16_t offSuffix; // suffix offset (RTPATHPROP_SUFFIX)
    uint16_t cchSuffix; // suffix length
    RTPATHPARSEDCOMP aComps[1];
};
typedef RTPATHPARSED *PRTPATHPARSED;
typedef const RTPATHPARSED *PCRTPATHPARSED;
inline constexpr size_t RTPATHPARSED_HDR_SIZE = 12;
static_assert(offsetof(RTPATHPARSED, aComps) == RTPATHPARSED_HDR_SIZE, "parsed path header layout");

inline constexpr uint16_t RTPATHPROP_FILENAME = 0x1;       // does not end with a separator
inline constexpr uint16_t RTPATHPROP_DIR_SLASH = 0x2;      // ends with a separator
inline constexpr uint16_t RTPATHPROP_SUFFIX = 0x4;         // the last component has a suffix
inline constexpr uint16_t RTPATHPROP_UNC = 0x10;           // the root is a UNC server name
inline constexpr uint16_t RTPATHPROP_ROOT_SLASH = 0x20;    // the root ends with a separator
inline constexpr uint16_t RTPATHPROP_VOLUME = 0x40;        // the root is a drive prefix
inline constexpr uint16_t RTPATHPROP_ABSOLUTE = 0x100;     // absolute, no ".." components
inline constexpr uint16_t RTPATHPROP_RELATIVE = 0x200;     // relative, or absolute with ".."
inline constexpr uint16_t RTPATHPROP_EXTRA_SLASHES = 0x400; // doubled separators somewhere
inline constexpr uint16_t RTPATHPROP_DOT_REFS = 0x800;     // a "." component
inline constexpr uint16_t RTPATHPROP_DOTDOT_REFS = 0x1000; // a ".." component
inline constexpr uint16_t RTPATHPROP_SPECIAL_UNC = 0x2000; // \\.\ or \\?\ root

// Parse flags: a path style plus these.
inline constexpr uint32_t RTPATHPARSE_NO_START = 0x10; // not the start of a path: no root
inline constexpr uint32_t RTPATHPARSE_NO_END = 0x20;   // not the end: no name, suffix or slash analysis

// Splits pszPath into root and components. pParsed is a record of cbParsed
// bytes. ERR_INVALID_POINTER for bad pointers, ERR_INVALID_PARAMETER for a
// record smaller than the header, ERR_INVALID_FLAGS, ERR_PATH_ZERO_LENGTH for
// an empty path, ERR_FILENAME_TOO_LONG for a path longer than 0xFFFF bytes.
// ERR_BUFFER_OVERFLOW when the components do not all fit: cComps still says
// how many there are.
int RTPathParse(const char *pszPath, PRTPATHPARSED pParsed, size_t cbParsed, uint32_t fFlags);

// Writes the path that pParsed describes (components of pszSrcPath) into
// pszDstPath, a buffer of cbDstPath bytes, with the separator of the style in
// fFlags ('/' for RTPATHSTYLE_UNIX, '\\' otherwise). The destination may be
// the source itself. ERR_INVALID_PARAMETER without components,
// ERR_INVALID_FLAGS for a bad style, ERR_BUFFER_OVERFLOW (pszDstPath emptied)
// when the result does not fit.
int RTPathParsedReassemble(const char *pszSrcPath, PCRTPATHPARSED pParsed, uint32_t fFlags, char *pszDstPath,
                           size_t cbDstPath);

// Absolute paths and the current directory.

// Absolute-path flags: a path style plus these.
inline constexpr uint32_t RTPATHABS_STOP_AT_BASE = 0x10000;   // ".." does not climb above the base
inline constexpr uint32_t RTPATHABS_STOP_AT_CWD = 0x20000;    // the same for the current directory
inline constexpr uint32_t RTPATHABS_TRAILING_SLASH = 0x40000; // the result ends with a separator

// Makes pszPath absolute against pszBase (null: the current directory) and
// normalises it: "." and ".." components resolved (never above the root, nor
// above the share of a UNC path), doubled separators collapsed, '\\' as the
// separator in the DOS style, the drive letter of an absolute result
// upper-cased. pszAbsPath is a buffer of *pcbAbsPath bytes; on success
// *pcbAbsPath receives the result's length, on ERR_BUFFER_OVERFLOW the size
// needed including the terminator (and pszAbsPath is emptied).
// ERR_PATH_ZERO_LENGTH for an empty path, ERR_INVALID_FLAGS,
// ERR_PATH_NO_ROOT_SLASH for a base that is only \\server, ERR_NO_TMP_MEMORY,
// ERR_FILENAME_TOO_LONG, and the statuses of the current-directory queries.
int RTPathAbsEx(const char *pszBase, const char *pszPath, uint32_t fFlags, char *pszAbsPath, size_t *pcbAbsPath);
// RTPathAbsEx with no base, in the host style, into cbAbsPath bytes.
int RTPathAbs(const char *pszPath, char *pszAbsPath, size_t cbAbsPath);
// RTPathAbsEx into a new string (release with RTStrRelease), or null on any
// failure.
char *RTPathAbsExDup(const char *pszBase, const char *pszPath, uint32_t fFlags);

// The current directory, normalised, drive letter upper-cased.
// ERR_BUFFER_OVERFLOW when it does not fit (also for cbPath 0); a failing host
// call gives its converted error.
int RTPathGetCurrent(char *pszPath, size_t cbPath);
// The current directory of drive chDrive ('A'..'Z' or 'a'..'z').
int RTPathGetCurrentOnDrive(char chDrive, char *pszPath, size_t cbPath);
// The drive of the current directory: "C:" or, for a UNC current directory,
// \\server\share. ERR_INTERNAL_ERROR_4 when the current directory has neither,
// ERR_BUFFER_OVERFLOW when it does not fit (the cut text is stored).
int RTPathGetCurrentDrive(char *pszPath, size_t cbPath);
// Changes the current directory. ERR_INVALID_POINTER, ERR_INVALID_PARAMETER for
// an empty path, or the converted host error.
int RTPathSetCurrent(const char *pszPath);

// Temporary directory.

// The directory for temporary files: the value of the first of PRYX_TMPDIR,
// TMP, TEMP and USERPROFILE that is defined, as it is (it may be empty), else
// "/tmp". A defined variable whose value does not fit ends the search with
// ERR_BUFFER_OVERFLOW; its failure is reported, the next one is not tried.
int RTPathTempDir(char *pszPath, size_t cbPath);

// Creates a new directory from pszTemplate, a path whose trailing run of 'X'
// (or, when it does not end in 'X', the rightmost run of at least three 'X'
// in its final component) is replaced by random characters from [0-9a-z].
// Names that exist already are retried with new characters, 10000 times at
// most. fMode is the directory's mode (RTDirCreate). Success: pszTemplate
// holds the path created. Failure: pszTemplate is emptied;
// ERR_INVALID_PARAMETER without a run of 'X', ERR_ALREADY_EXISTS after 10000
// collisions, ERR_NO_MEMORY when the random generator cannot be created, or
// what RTDirCreate reports.
int RTDirCreateTemp(char *pszTemplate, RTFMODE fMode);
