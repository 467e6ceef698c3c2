// How the results of several packages make the run's exit code.
#include "QovoStubRunRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The loop of the run over the packages' results, in their order.
int RunOf(std::vector<int> const &results, unsigned *pcTurns)
{
    int rc = 0;
    *pcTurns = 0;
    for (size_t i = 0; i < results.size() && NextPackageGetsItsTurn(rc); i++, (*pcTurns)++)
        rc = CombinePackageResult(rc, results[i]);
    return rc;
}

TEST(RunRules, SeveralPackagesMakeOneResult)
{
    struct Case
    {
        std::vector<int> results;
        int rc;
        unsigned cTurns;
    };
    static const Case s_aCases[] = {
        { {}, 0, 0 },
        { { 0, 0 }, 0, 2 },
        { { 3010, 0 }, 3010, 2 },       // a reboot is kept through later successes
        { { 0, 3010, 0 }, 3010, 3 },
        { { 3010, 1, 0 }, 1, 2 },       // a failure replaces it and ends the loop
        { { 1, 0 }, 1, 1 },
        { { 0, 1603, 0 }, 1603, 2 },
        { { 3010, 3010 }, 3010, 2 },
    };
    for (Case const &c : s_aCases)
    {
        unsigned cTurns = 99;
        EXPECT_EQ(RunOf(c.results, &cTurns), c.rc) << ::testing::PrintToString(c.results);
        EXPECT_EQ(cTurns, c.cTurns) << ::testing::PrintToString(c.results);
    }
}

TEST(RunRules, IgnoreRebootTurnsOnly3010IntoSuccess)
{
    EXPECT_EQ(RunExitCode(3010, true), 0);
    EXPECT_EQ(RunExitCode(3010, false), 3010);
    for (int rc : { 0, 1, 2, 3 })
    {
        EXPECT_EQ(RunExitCode(rc, true), rc);
        EXPECT_EQ(RunExitCode(rc, false), rc);
    }
}

TEST(RunRules, MsiExitCodesAreTheInstallersOwn)
{
    struct Case
    {
        int rc;
        uint32_t uFailure, uReboot, uRefusal;
        int rcInstaller;
    };
    static const Case s_aCases[] = {
        { 0, 0, 0, 0, 0 },
        { 3010, 0, 3010, 0, 3010 },
        { 3010, 0, 1641, 0, 1641 },   // the Windows Installer started the restart
        { 1, 1618, 0, 0, 1618 },      // another installation: deployment tools retry
        { 1, 1602, 0, 0, 1602 },
        { 1, 1603, 3010, 0, 1603 },   // a failure after a reboot request
        { 1, 0, 0, 1618, 1618 },      // our own single-instance refusal
        { 1, 0, 0, 1633, 1633 },      // no package for the host
        { 1, 0, 0, 0, 1603 },         // any other refusal of ours
        { 2, 0, 0, 0, 1639 },         // the command line
    };
    for (Case const &c : s_aCases)
        EXPECT_EQ(InstallerExitCode(c.rc, c.uFailure, c.uReboot, c.uRefusal), c.rcInstaller)
            << c.rc << " " << c.uFailure << " " << c.uReboot << " " << c.uRefusal;
}

} // namespace
