// The files the run writes besides its packages (its own log, the Windows
// Installer's logs): each is one the run created or one it proved, held from
// the proof until the run ends, so that nobody can lead the writes elsewhere.
#pragma once

#include "QovoStubCleanup.h"

#include <pryx/file.h>
#include <pryx/path.h>

struct WrittenFile
{
    RTFILE hFile;               // NIL_RTFILE while none is held
    CleanupList dirs;           // its directory and every one above it, held
    char szPath[RTPATH_MAX];    // its final path, empty while none is held
    bool fCreated;              // the run made it (it was not there before)
};

// How the held file is shared: the run's own log is written through the held
// handle only (others may read it); a Windows Installer log is held, shared
// for reading and writing, while the Windows Installer opens it by name and
// writes it.
enum class WrittenFileUse : uint8_t
{
    OwnLog,
    InstallerLog,
};

// Makes *pFile a closed record.
void InitWrittenFile(WrittenFile *pFile);

// 0 when pszFile (UTF-8, absolute) can name a file the run writes: no part
// is a device name (or otherwise not a plain name), it does not name a
// directory, it has a file name and its directory exists. Else 1 after
// saying which is wrong, naming the file pszWhat.
int CheckWrittenFilePath(const char *pszFile, const char *pszWhat);

// Opens pszFile (UTF-8, absolute) into *pFile (which must be closed):
// created new, or, when it exists, opened without following a link and
// proved to be a regular file with one name, under its final path in its
// directory, owned by the current user (or by Administrators or SYSTEM when
// the run is elevated). Device names are refused, and so is a missing
// directory or a name that is a directory. The directory and every directory
// above it are held, and the file is held without delete sharing, so that
// the name keeps leading to the proved file until CloseWrittenFile. pszWhat
// names the file in the messages ("log file", "MSI log file"). Returns 0, or
// 1 after the message (*pFile then stays closed).
int OpenWrittenFile(WrittenFile *pFile, const char *pszFile, WrittenFileUse enmUse, const char *pszWhat);

// Closes the file and lets go of its directories. The file stays, but for
// one the run made that is still empty (a Windows Installer log of a run
// that never called the Windows Installer), which is removed. A closed (or
// zeroed) record is accepted.
void CloseWrittenFile(WrittenFile *pFile);
