// The package container: resources of the executable that say how many
// packages there are, for which host each is, and hold their bytes.
#pragma once

#include <pryx/types.h>

struct RunEnvironment;

// Host architecture codes, in package headers and from the host query.
inline constexpr uint32_t QOVO_ARCH_ANY = 1;
inline constexpr uint32_t QOVO_ARCH_X86 = 2;
inline constexpr uint32_t QOVO_ARCH_AMD64 = 3;
inline constexpr uint32_t QOVO_ARCH_ARM64 = 4;

// The packages together come to at most this many bytes. They are part of
// the image, which Windows maps in one piece into the 32-bit process; on a
// 32-bit host the process has 2 GiB, shared with the system DLLs, the heap
// and the stacks. The resource generator, which reads this file for the
// layout, refuses more.
inline constexpr uint32_t QOVO_MAX_PAYLOAD = 1u << 30;

// Resource "MANIFEST".
struct PackageManifest
{
    char magic[15];     // "QovoInstV1", not checked
    uint8_t cPackages;
};
static_assert(sizeof(PackageManifest) == 16);

// Resources "HDR_00", "HDR_01", ...; used in place, read-only.
struct PackageHeader
{
    uint32_t architecture;      // QOVO_ARCH_*
    char resourceName[28];      // RT_RCDATA resource with the bytes, NUL-terminated
    char fileName[224];         // name to extract under, NUL-terminated
};
static_assert(sizeof(PackageHeader) == 256);

// Reads the package count of the cbData bytes of a "MANIFEST" resource into
// *pcPackages. ERR_INVALID_PARAMETER (and a count of 0) when they are fewer
// than a manifest's 16; the magic is not looked at.
int ParsePackageManifest(const void *pvData, size_t cbData, unsigned *pcPackages);

// The cbData bytes at pvData as a package header, used in place, or null when
// they are fewer than a header's 256 or a name is not terminated within its
// field.
const PackageHeader *CheckPackageHeader(const void *pvData, size_t cbData);

// The header of package iPackage among pEnv's resources, or null after an
// error box. A header whose names are not terminated within their fields is
// refused as well.
const PackageHeader *FindPackageHeader(RunEnvironment const *pEnv, unsigned iPackage);

// Whether the package of pHdr is for any host or for pEnv's host.
bool PackageFitsHost(RunEnvironment const *pEnv, PackageHeader const *pHdr);


struct CleanupRecord;

// What the run does with a package, by the suffix of its file name.
enum PackageKind : uint8_t
{
    QOVO_PACKAGE_MSI,     // ".msi": handed to the Windows Installer when it fits the host
    QOVO_PACKAGE_CAB,     // ".cab": placed beside the packages, for them to read
    QOVO_PACKAGE_OTHER,   // anything else: refused when its turn to be installed comes
};

// The kind of the file name pszFileName (".msi" and ".cab" in any case).
PackageKind PackageKindOf(const char *pszFileName);

// One package of the set: its header (in place), its kind, and once it is
// extracted the cleanup record that holds its file.
struct PackageRecord
{
    const PackageHeader *pHdr;
    PackageKind enmKind;
    CleanupRecord *pFile;
};

// The manifest's count is one byte.
inline constexpr unsigned QOVO_PACKAGES_MAX = 255;

// The packages of the executable, read once: the manifest's count and a
// record per header.
struct PackageSet
{
    enum State : uint8_t
    {
        Unread,
        Read,
        NoManifest,    // rcManifest: why it was not found
        BadManifest,   // rcManifest: why it could not be parsed
        BadHeader,     // a header's error has been shown
    };
    State enmState;
    int rcManifest;
    unsigned cPackages;
    PackageRecord aPackages[QOVO_PACKAGES_MAX];
};

// Reads pEnv's manifest and every header it counts into pSet, once: later
// calls give the first one's result. Returns SUCCESS; a manifest that is
// missing or malformed gives its status with nothing shown (the caller
// says which, in its place of the run); a header that is missing or
// malformed gives ERR_INVALID_PARAMETER after its error box.
int ReadPackageSet(RunEnvironment const *pEnv, PackageSet *pSet);
