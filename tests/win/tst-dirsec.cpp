// Private directories: a mode that grants nothing to group and others gives
// the directory a protected access list for the current user, SYSTEM and the
// administrators only, which everything inside inherits.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/file.h>

#include "internal/file-win.h"
#include "tst-fileutil.h"

using tstfile::ScratchTest;

namespace
{
// Creates directories with different modes, reads their access lists back through Win32 and
// compares them entry by entry. ReadDacl copies a list into DACLINFO and ACEINFO values, which
// stay usable after the system's buffer is freed, and ExpectPrivateAces checks such a copy against
// the expected three entries in their fixed order. PlatformKeepsDescriptors probes the scratch
// directory first, and its answer decides whether a test demands the exact list, settles for
// weaker checks or is skipped.
std::string SidText(PSID pSid)
{
    LPWSTR pwsz = nullptr;
    // "?" is no valid SID text, so a failed conversion makes the later comparison fail instead of
    // matching another empty string.
    if (!ConvertSidToStringSidW(pSid, &pwsz))
        return "?";
    std::string str = tstfile::Utf8(pwsz);
    LocalFree(pwsz);
    return str;
}

std::string CurrentUserSid()
{
    HANDLE hToken = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken));
    // Room for the TOKEN_USER structure and the SID behind it. A SID takes at most 68 bytes, so
    // 512 is ample and no size query is needed first.
    std::vector<uint8_t> ab(512);
    DWORD cb = 0;
    EXPECT_TRUE(GetTokenInformation(hToken, TokenUser, ab.data(), (DWORD)ab.size(), &cb));
    CloseHandle(hToken);
    // User.Sid points into ab, so the text has to be made while the buffer is alive. The token
    // itself may already be closed.
    return SidText(((TOKEN_USER *)ab.data())->User.Sid);
}

// For entry types other than plain allow and deny, fMask stays 0 and strSid stays empty.
struct ACEINFO
{
    BYTE bType;
    BYTE fFlags;
    ACCESS_MASK fMask;
    std::string strSid;
};

struct DACLINFO
{
    // Separates a failed read from a directory without a list, since both leave fPresent false.
    bool fOk = false;
    // False for a null list, which Windows treats as full access for everyone. A list without
    // entries is present and grants nothing.
    bool fPresent = false;
    bool fProtected = false;
    std::vector<ACEINFO> aAces;
};

// pDacl points into the descriptor that the call allocates, so only pSd is freed, and only after
// the entries have been copied.
DACLINFO ReadDacl(const std::string &strPath)
{
    DACLINFO Result;
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pSd = nullptr;
    DWORD const dwErr = GetNamedSecurityInfoW(tstfile::LongForm(strPath).c_str(), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION, nullptr, nullptr, &pDacl, nullptr, &pSd);
    EXPECT_EQ(dwErr, (DWORD)ERROR_SUCCESS) << strPath;
    if (dwErr != ERROR_SUCCESS)
        return Result;
    SECURITY_DESCRIPTOR_CONTROL fControl = 0;
    DWORD uRevision = 0;
    EXPECT_TRUE(GetSecurityDescriptorControl(pSd, &fControl, &uRevision));
    Result.fOk = true;
    Result.fPresent = pDacl != nullptr;
    Result.fProtected = (fControl & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; pDacl && i < pDacl->AceCount; i++)
    {
        ACE_HEADER *pHdr = nullptr;
        if (!GetAce(pDacl, i, (void **)&pHdr))
            continue;
        ACEINFO Ace = {pHdr->AceType, pHdr->AceFlags, 0, ""};
        // These two types share one layout, so a deny entry can be read through the allow
        // structure. Other types may hold further data before the SID and are recorded by type and
        // flags alone.
        if (pHdr->AceType == ACCESS_ALLOWED_ACE_TYPE || pHdr->AceType == ACCESS_DENIED_ACE_TYPE)
        {
            ACCESS_ALLOWED_ACE *pAce = (ACCESS_ALLOWED_ACE *)pHdr;
            Ace.fMask = pAce->Mask;
            // SidStart is the first word of a SID stored in place, so its address is the SID.
            Ace.strSid = SidText((PSID)&pAce->SidStart);
        }
        Result.aAces.push_back(Ace);
    }
    LocalFree(pSd);
    return Result;
}

// Windows keeps the descriptor that a directory is created with. Wine keeps
// none: it turns it into Unix permission bits and shows a DACL made from them
// (SYSTEM, the owner, Everyone; never protected, never inherited).
bool PlatformKeepsDescriptors(const std::string &strDir)
{
    PSECURITY_DESCRIPTOR pSd = nullptr;
    // A protected list with a single entry that gives SYSTEM full access and is passed on to files
    // and directories. Such a list is not what a new directory would get by default.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)", SDDL_REVISION_1, &pSd, nullptr))
        return false;
    SECURITY_ATTRIBUTES SecAttr = {sizeof(SecAttr), pSd, FALSE};
    std::string const strProbe = strDir + "\\sd-probe";
    bool fKept = false;
    if (CreateDirectoryW(tstfile::LongForm(strProbe).c_str(), &SecAttr))
    {
        // The entry admits only SYSTEM, but the owner of an object may read its descriptor even
        // when no entry says so.
        DACLINFO const Dacl = ReadDacl(strProbe);
        // Both signs are required: protection, and just the one entry. A list made up from
        // permission bits fails the first.
        fKept = Dacl.fProtected && Dacl.aAces.size() == 1;
        // Removed at once, so the probe does not stay among the directories of the test.
        RemoveDirectoryW(tstfile::LongForm(strProbe).c_str());
    }
    LocalFree(pSd);
    // Also false when the probe could not be built or created, so the callers then use their
    // weaker checks or skip.
    return fKept;
}

const std::string &EveryoneSid()
{
    static const std::string s_str = "S-1-1-0";
    return s_str;
}

class DirSecTest : public ScratchTest
{
protected:
    // Exactly the three full-control entries, with the inheritance flags given.
    void ExpectPrivateAces(const std::vector<ACEINFO> &aAces, BYTE fInheritFlags)
    {
        // Fatal, because the loop indexes three entries. It leaves only this helper, though, and
        // the calling test goes on.
        ASSERT_EQ(aAces.size(), 3u);
        // In the order in which the list is built: the user, then SYSTEM (S-1-5-18), then the
        // administrators group (S-1-5-32-544). The same entries in another order would fail.
        const std::string astrSids[] = {CurrentUserSid(), "S-1-5-18", "S-1-5-32-544"};
        for (size_t i = 0; i < 3; i++)
        {
            EXPECT_EQ(aAces[i].bType, ACCESS_ALLOWED_ACE_TYPE) << i;
            EXPECT_EQ(aAces[i].fFlags, fInheritFlags) << i;
            EXPECT_EQ(aAces[i].fMask, (ACCESS_MASK)FILE_ALL_ACCESS) << i;
            EXPECT_EQ(aAces[i].strSid, astrSids[i]) << i;
        }
    }
};

// Looks at the descriptor in memory without creating a directory, so the exact list is checked
// even where the file system would not keep it.
TEST_F(DirSecTest, PrivateDescriptorIsBuiltRight)
{
    RTDIRPRIVATESD Priv;
    ASSERT_EQ(rtDirBuildPrivateSd(&Priv), SUCCESS);
    EXPECT_TRUE(IsValidSecurityDescriptor(&Priv.Sd));
    SECURITY_DESCRIPTOR_CONTROL fControl = 0;
    DWORD uRevision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(&Priv.Sd, &fControl, &uRevision));
    EXPECT_TRUE(fControl & SE_DACL_PROTECTED);
    EXPECT_TRUE(fControl & SE_DACL_PRESENT);
    EXPECT_FALSE(fControl & SE_DACL_DEFAULTED);

    BOOL fPresent = FALSE, fDefaulted = TRUE;
    PACL pDacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(&Priv.Sd, &fPresent, &pDacl, &fDefaulted));
    ASSERT_TRUE(fPresent);
    ASSERT_NE(pDacl, nullptr);
    EXPECT_TRUE(IsValidAcl(pDacl));
    std::vector<ACEINFO> aAces;
    for (DWORD i = 0; i < pDacl->AceCount; i++)
    {
        ACCESS_ALLOWED_ACE *pAce = nullptr;
        ASSERT_TRUE(GetAce(pDacl, i, (void **)&pAce));
        aAces.push_back({pAce->Header.AceType, pAce->Header.AceFlags, pAce->Mask, SidText((PSID)&pAce->SidStart)});
    }
    ExpectPrivateAces(aAces, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);

    // No owner or group of its own: the creator's defaults apply.
    PSID pOwner = nullptr;
    BOOL fOwnerDefaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(&Priv.Sd, &pOwner, &fOwnerDefaulted));
    EXPECT_EQ(pOwner, nullptr);
}

TEST_F(DirSecTest, PrivateModesShutOutEveryoneElse)
{
    bool const fKept = PlatformKeepsDescriptors(m_strDir);
    // What these modes share is that the last two octal digits are zero. The owner's digit does
    // not narrow anything: 0500 and 0600 still give the creator full control. Type and attribute
    // bits beside the permissions do not matter either.
    const RTFMODE afModes[] = {0700, 0500, 0600, RTFS_TYPE_DIRECTORY | 0700, RTFS_DOS_HIDDEN | 0700};
    const std::string astrAllowed[] = {CurrentUserSid(), "S-1-5-18", "S-1-5-32-544"};
    unsigned i = 0;
    for (RTFMODE fMode : afModes)
    {
        std::string const strDir = Path("private" + std::to_string(i++));
        ASSERT_EQ(RTDirCreate(strDir.c_str(), fMode, 0), SUCCESS) << std::oct << fMode;
        DACLINFO const Dacl = ReadDacl(strDir);
        ASSERT_TRUE(Dacl.fOk);
        EXPECT_TRUE(Dacl.fPresent) << std::oct << fMode;
        if (fKept)
        {
            EXPECT_TRUE(Dacl.fProtected) << std::oct << fMode;
            ExpectPrivateAces(Dacl.aAces, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        }
        // Wherever the rules are kept, nobody but the three is let in, and
        // the creator keeps full control.
        bool fUserFull = false;
        for (const ACEINFO &Ace : Dacl.aAces)
        {
            if (Ace.bType != ACCESS_ALLOWED_ACE_TYPE)
                continue;
            EXPECT_TRUE(std::find(std::begin(astrAllowed), std::end(astrAllowed), Ace.strSid) != std::end(astrAllowed))
                << std::oct << fMode << " lets in " << Ace.strSid;
            // Compared against the whole mask, since FILE_ALL_ACCESS is made of many bits and a
            // partial grant would pass a plain non-zero test.
            if (Ace.strSid == CurrentUserSid() && (Ace.fMask & FILE_ALL_ACCESS) == FILE_ALL_ACCESS)
                fUserFull = true;
        }
        EXPECT_TRUE(fUserFull) << std::oct << fMode;
    }
}

TEST_F(DirSecTest, ChildrenInheritThePrivateDacl)
{
    if (!PlatformKeepsDescriptors(m_strDir))
        GTEST_SKIP() << "this platform keeps no security descriptors (Wine), so nothing is inherited";
    std::string const strDir = Path("private");
    ASSERT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), SUCCESS);

    std::string const strFile = strDir + "\\package.msi";
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strFile.c_str(), 0x1C000322), SUCCESS);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    std::string const strSub = strDir + "\\sub";
    // 0755 is a shared mode, so the subdirectory gets no list of its own and shows purely what the
    // parent hands down.
    ASSERT_EQ(RTDirCreate(strSub.c_str(), 0755, 0), SUCCESS);

    DACLINFO const FileDacl = ReadDacl(strFile);
    ASSERT_TRUE(FileDacl.fOk);
    EXPECT_FALSE(FileDacl.fProtected);
    // A file has no children, so its copies of the entries lose the two inheritance flags and
    // carry only INHERITED_ACE.
    ExpectPrivateAces(FileDacl.aAces, INHERITED_ACE);

    DACLINFO const SubDacl = ReadDacl(strSub);
    ASSERT_TRUE(SubDacl.fOk);
    EXPECT_FALSE(SubDacl.fProtected);
    // A directory keeps the two flags beside INHERITED_ACE, so the next level down inherits in
    // turn.
    ExpectPrivateAces(SubDacl.aAces, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERITED_ACE);
}

TEST_F(DirSecTest, SharedModesKeepTheParentsRules)
{
    bool const fKept = PlatformKeepsDescriptors(m_strDir);
    // One bit for group or others is enough to make a mode shared, as 0710 and 0705 show. The last
    // two carry no permission bits at all and count as shared too, not as private.
    const RTFMODE afModes[] = {0755, 0750, 0705, 0710, 0777, RTFS_DOS_DIRECTORY, 0};
    unsigned i = 0;
    for (RTFMODE fMode : afModes)
    {
        std::string const strDir = Path("shared" + std::to_string(i++));
        ASSERT_EQ(RTDirCreate(strDir.c_str(), fMode, 0), SUCCESS) << std::oct << fMode;
        DACLINFO const Dacl = ReadDacl(strDir);
        ASSERT_TRUE(Dacl.fOk);
        EXPECT_FALSE(Dacl.fProtected) << std::oct << fMode;
        bool fEveryone = false;
        for (const ACEINFO &Ace : Dacl.aAces)
        {
            if (fKept)
            {
                // An entry without this flag would have been set on the directory itself, which a
                // shared mode must not do.
                EXPECT_TRUE(Ace.fFlags & INHERITED_ACE) << std::oct << fMode << " " << Ace.strSid;
            }
            if (Ace.strSid == EveryoneSid() && Ace.bType == ACCESS_ALLOWED_ACE_TYPE)
                fEveryone = true;
        }
        // Wine's DACL mirrors the Unix bits of the default directory mode.
        if (!fKept)
        {
            EXPECT_TRUE(fEveryone) << std::oct << fMode;
        }
    }
}

TEST_F(DirSecTest, PrivateDirectoryStillWorksForItsOwner)
{
    std::string const strDir = Path("mine");
    ASSERT_EQ(RTDirCreate(strDir.c_str(), 0700, 0), SUCCESS);
    RTDIR hDir = NIL_RTDIR;
    ASSERT_EQ(RTDirOpen(&hDir, strDir.c_str()), SUCCESS);
    std::string const strFile = strDir + "\\f.bin";
    RTFILE hFile = NIL_RTFILE;
    ASSERT_EQ(RTFileOpen(&hFile, strFile.c_str(), RTFOPEN_READWRITE | RTFOPEN_CREATE), SUCCESS);
    ASSERT_EQ(RTFileWrite(hFile, "abc", 3, nullptr), SUCCESS);
    EXPECT_EQ(RTFileClose(hFile), SUCCESS);
    RTOBJINFO Info;
    EXPECT_EQ(RTPathQueryInfoEx(strFile.c_str(), &Info, RTOBJADD_UNIX, RTPATHQ_FOLLOW_LINK), SUCCESS);
    EXPECT_EQ(Info.cbSize, 3);
    EXPECT_EQ(RTFileDelete(strFile.c_str()), SUCCESS);
    EXPECT_EQ(RTDirClose(hDir), SUCCESS);
    // The file has to be deleted and the handle closed first; otherwise the removal fails because
    // the directory is not empty or is still held.
    EXPECT_EQ(RTDirRemove(strDir.c_str()), SUCCESS);
}

// A directory made and opened in one step gets the same access list as one
// that RTDirCreate makes, for a private mode and a shared one.
TEST_F(DirSecTest, CreateOpenGivesTheSameAccessList)
{
    for (RTFMODE fMode : {(RTFMODE)0700, (RTFMODE)0755})
    {
        // std::to_string writes decimal, so 0700 becomes "plain448" and 0755 becomes "plain493".
        // The names only have to differ between the rounds.
        std::string const strPlain = Path("plain" + std::to_string(fMode));
        std::string const strHeld = Path("held" + std::to_string(fMode));
        ASSERT_EQ(RTDirCreate(strPlain.c_str(), fMode, 0), SUCCESS);
        RTDIR hDir = NIL_RTDIR;
        ASSERT_EQ(RTDirCreateOpen(&hDir, strHeld.c_str(), fMode, 0), SUCCESS);
        DACLINFO const Plain = ReadDacl(strPlain);
        DACLINFO const Held = ReadDacl(strHeld);
        // Both lists are read while the handle is still open, which does not hinder reading them.
        // Closing comes before the assertions, so a failing one does not leave the directory held.
        EXPECT_EQ(RTDirClose(hDir), SUCCESS);
        ASSERT_TRUE(Plain.fOk && Held.fOk);
        EXPECT_EQ(Held.fPresent, Plain.fPresent) << std::oct << fMode;
        EXPECT_EQ(Held.fProtected, Plain.fProtected) << std::oct << fMode;
        // Fatal, because the loop uses the same index for both lists.
        ASSERT_EQ(Held.aAces.size(), Plain.aAces.size()) << std::oct << fMode;
        for (size_t i = 0; i < Held.aAces.size(); i++)
        {
            EXPECT_EQ(Held.aAces[i].bType, Plain.aAces[i].bType) << i;
            EXPECT_EQ(Held.aAces[i].fFlags, Plain.aAces[i].fFlags) << i;
            EXPECT_EQ(Held.aAces[i].fMask, Plain.aAces[i].fMask) << i;
            EXPECT_EQ(Held.aAces[i].strSid, Plain.aAces[i].strSid) << i;
        }
    }
}
} // namespace
