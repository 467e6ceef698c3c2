// The installer's own log on Windows: the values of hidden properties stay
// out of every line, the command line's and the parameter text's included.
#include "QovoStubLog.h"
#include "QovoStubSecrets.h"
#include "tst-files.h"

#include <pryx/initterm.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

class RuntimeEnv : public testing::Environment
{
public:
    void SetUp() override { ASSERT_EQ(RTR3InitForExe(0, nullptr, 0), 0); }
};
const auto *g_pEnv = testing::AddGlobalTestEnvironment(new RuntimeEnv);

TEST(RunLog, HiddenValuesAreMaskedInEveryLine)
{
    char szTmp[MAX_PATH];
    GetTempPathA(sizeof(szTmp), szTmp);
    std::string const path = std::string(szTmp) + "qovo-runlog-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(path.c_str());

    static const char szParams[] = "INSTALLDIR=C:\\x PASSWORD=\"pa ss \"\"w\"\"\" KEY=ABCD-1234";
    static const char *const s_apszPackage[] = { "KEY", nullptr };
    SecretList Secrets;
    CollectSecrets(&Secrets, szParams, "PASSWORD", s_apszPackage);

    RunLog Log;
    InitRunLog(&Log);
    ASSERT_EQ(OpenRunLog(&Log, path.c_str()), 0);
    Log.pSecrets = &Secrets;
    WriteRunLog(&Log, "command line: %ls",
                L"\"C:\\QovoStub.exe\" --hide-prop PASSWORD --msi-prop PASSWORD \"pa ss \\\"w\\\"\" "
                L"--msiparams KEY=ABCD-1234");
    WriteRunLog(&Log, "Windows Installer: %s, parameters '%s', %s", "C:\\x\\a.msi", szParams, "no log");
    WriteRunLog(&Log, "error: %s", "the key ABCD-1234 was refused");
    Log.pSecrets = nullptr;
    WriteRunLog(&Log, "exit code: %d", 1);
    CloseRunLog(&Log);

    std::string const text = ReadAll(path);
    DeleteFileA(path.c_str());
    EXPECT_EQ(text.find("pa ss"), std::string::npos) << text;
    EXPECT_EQ(text.find("ABCD"), std::string::npos) << text;
    for (const char *psz : { " command line: \"C:\\QovoStub.exe\" --hide-prop PASSWORD --msi-prop PASSWORD "
                             "\"********\" --msiparams KEY=********\n",
                             " Windows Installer: C:\\x\\a.msi, parameters 'INSTALLDIR=C:\\x "
                             "PASSWORD=\"********\" KEY=********', no log\n",
                             " error: the key ******** was refused\n", " exit code: 1\n" })
        EXPECT_NE(text.find(psz), std::string::npos) << psz << "\n---\n" << text;
}

} // namespace
