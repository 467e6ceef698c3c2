// DLL planting: a DLL under the name of a system library, put beside the
// stub and in its current directory, must never be loaded, whatever the
// run does: a silent install, a silent extraction, the help box, an
// extraction with its splash screen and box, a syntax error box. The names are every library the stub binds lazily and the
// names planting attacks usually take. Wine prefers its built-in DLLs, which
// would hide the planting, so the programs get native-first overrides for
// these names; a naive program in the same place shows that the planted
// files then do load.
#include "e2e-util.h"
#include "e2e-windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>

using namespace e2e;

namespace {

const wchar_t kStubName[] = L"qovo-plant-stub.exe";
const wchar_t kRaceOrig[] = L"{1E5B9C40-1111-4A00-8000-000000000021}";

// The libraries the stub binds on first use, from the list it is built
// from, in lower case without ".dll".
std::vector<std::wstring> LazyLibraries()
{
    std::ifstream in(QOVO_LAZY_DEF);
    std::vector<std::wstring> names;
    std::regex const re(R"(^\s*QOVO_LAZY_LIBRARY\(\s*\w+\s*,\s*"([A-Za-z0-9_]+)\.DLL"\s*\))", std::regex::icase);
    for (std::string line; std::getline(in, line);)
        if (std::smatch m; std::regex_search(line, m, re))
        {
            std::string name = m[1];
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char ch) { return (char)tolower((unsigned char)ch); });
            names.push_back(Widen(name));
        }
    return names;
}

// The lazily bound libraries and the usual hijack names, each once.
std::vector<std::wstring> PlantedNames()
{
    std::vector<std::wstring> names = LazyLibraries();
    for (const wchar_t *pwsz : { L"version", L"uxtheme", L"dwmapi", L"cryptbase", L"profapi", L"userenv", L"msi",
                                 L"user32", L"crypt32", L"gdiplus", L"shell32", L"ws2_32", L"comctl32" })
        if (std::find(names.begin(), names.end(), pwsz) == names.end())
            names.emplace_back(pwsz);
    return names;
}

// Native-first loading of the planted names for one program, through
// Wine's per-program settings (a child's own WINEDLLOVERRIDES is not read).
class NativeFirst
{
public:
    NativeFirst(const std::wstring &exeName, const std::vector<std::wstring> &names)
        : m_key(L"Software\\Wine\\AppDefaults\\" + exeName)
    {
        HKEY hKey = nullptr;
        m_ok = RegCreateKeyExW(HKEY_CURRENT_USER, (m_key + L"\\DllOverrides").c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                               nullptr, &hKey, nullptr)
            == ERROR_SUCCESS;
        const wchar_t kOrder[] = L"native,builtin";
        for (auto const &name : names)
            m_ok = m_ok
                && RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, (const BYTE *)kOrder, sizeof(kOrder)) == ERROR_SUCCESS;
        if (hKey)
            RegCloseKey(hKey);
    }
    ~NativeFirst() { RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str()); }
    bool Ok() const { return m_ok; }

private:
    std::wstring m_key;
    bool m_ok = false;
};

// A planting ground: the program copied into "app" beside the planted
// DLLs, another set of them in "cwd", which the runs start in.
struct Ground
{
    std::wstring root, app, cwd, tmp;
    std::vector<std::wstring> names;
};

Ground MakeGround(const std::wstring &tag, const std::wstring &program, const wchar_t *pwszExeName, bool fBeside)
{
    Ground g;
    g.names = PlantedNames();
    g.root = FreshDir(L"plant-" + tag);
    g.app = g.root + L"\\app";
    g.cwd = g.root + L"\\cwd";
    g.tmp = g.root + L"\\tmp";
    for (auto const &dir : { g.app, g.cwd, g.tmp })
        CreateDirectoryW(dir.c_str(), nullptr);
    CopyFileW(program.c_str(), (g.app + L"\\" + pwszExeName).c_str(), FALSE);
    std::wstring const dll = WinPath(QOVO_PLANT_DLL);
    for (auto const &name : g.names)
    {
        if (fBeside)
            CopyFileW(dll.c_str(), (g.app + L"\\" + name + L".dll").c_str(), FALSE);
        CopyFileW(dll.c_str(), (g.cwd + L"\\" + name + L".dll").c_str(), FALSE);
    }
    return g;
}

// The planted copies that were loaded, as "name (where)".
std::vector<std::string> Loaded(const Ground &g)
{
    std::vector<std::string> loaded;
    for (auto const &name : g.names)
        for (auto const &[dir, where] : { std::pair(g.app, "beside the exe"), std::pair(g.cwd, "current directory") })
            if (Exists(dir + L"\\" + name + L".dll.loaded"))
                loaded.push_back(Narrow(name) + " (" + where + ")");
    return loaded;
}

std::string Join(const std::vector<std::string> &v)
{
    std::string s;
    for (auto const &e : v)
        s += (s.empty() ? "" : ", ") + e;
    return s.empty() ? "<none>" : s;
}

struct PlantCase
{
    const char *pszName;
    std::vector<std::wstring> args;   // "<out>" stands for a new directory of the test's own
    bool fBox;                        // the run ends with a box to press
    DWORD exitCode;
};

class Planted : public testing::TestWithParam<PlantCase>
{
protected:
    void SetUp() override { UninstallProduct(kRaceOrig); }
    void TearDown() override { UninstallProduct(kRaceOrig); }
};

TEST_P(Planted, NoPlantedDllIsLoaded)
{
    PlantCase const &c = GetParam();
    Ground g = MakeGround(Widen(c.pszName), WinPath(BuildDir() + "/stubs/stub-race.exe"), kStubName, true);
    ASSERT_GE(g.names.size(), 16u) << "the lazily bound libraries were not found in " << QOVO_LAZY_DEF;
    NativeFirst order(kStubName, g.names);
    ASSERT_TRUE(order.Ok());

    std::vector<std::wstring> args = c.args;
    for (auto &a : args)
        if (a == L"<out>")
            a = g.tmp + L"\\out";
    RunOptions o;
    o.cwd = g.cwd;
    o.env = { { L"PRYX_TMPDIR", g.tmp }, { L"TMP", g.tmp }, { L"TEMP", g.tmp } };
    std::wstring boxText;
    if (c.fBox)
        o.whileRunning = [&boxText](HANDLE hProcess, DWORD pid) {
            if (HWND hwnd = WaitForBox(hProcess, pid))
            {
                boxText = MessageBoxText(hwnd);
                PressOk(hwnd);
            }
        };
    RunResult r = RunProgram(g.app + L"\\" + kStubName, args, o);

    std::vector<std::string> const loaded = Loaded(g);
    std::printf("%s: %zu names planted beside the exe and in the current directory, exit %lu, loaded: %s\n",
                c.pszName, g.names.size(), r.exitCode, Join(loaded).c_str());
    EXPECT_EQ(Join(loaded), "<none>") << r.out << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err << Narrow(boxText);
    if (c.fBox)
    {
        EXPECT_NE(boxText, L"") << "no box was shown";
    }
    RemoveTree(g.root);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Planted,
    testing::Values(PlantCase{ "SilentInstall", { L"--silent" }, false, 0 },
                    PlantCase{ "SilentExtract", { L"--silent", L"--extract", L"--path", L"<out>" }, false, 0 },
                    PlantCase{ "HelpBox", { L"--help" }, true, 0 },
                    PlantCase{ "InteractiveExtractBox", { L"--extract", L"--path", L"<out>" }, true, 0 },
                    PlantCase{ "SyntaxErrorBox", { L"B=2" }, true, 2 }),
    [](testing::TestParamInfo<PlantCase> const &info) { return std::string(info.param.pszName); });

// The control: the same planting, with the same overrides under the same
// program name, does load into a program that loads these names the plain
// way. Beside the exe every name loads.
TEST(PlantedControl, NaiveProgramLoadsWhatIsPlantedBesideIt)
{
    Ground g = MakeGround(L"control-beside", WinPath(QOVO_PLANT_NAIVE), kStubName, true);
    NativeFirst order(kStubName, g.names);
    ASSERT_TRUE(order.Ok());
    RunOptions o;
    o.cwd = g.cwd;
    RunResult r = RunProgram(g.app + L"\\" + kStubName, g.names, o);
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    std::vector<std::string> expected;
    for (auto const &name : g.names)
        expected.push_back(Narrow(name) + " (beside the exe)");
    std::vector<std::string> const loaded = Loaded(g);
    std::printf("control beside the exe: loaded %zu of %zu: %s\n", loaded.size(), g.names.size(), Join(loaded).c_str());
    EXPECT_EQ(Join(loaded), Join(expected)) << r.out;
    RemoveTree(g.root);
}

// In the current directory, which the plain search looks at after the
// system directory (as Windows' safe search order does), the planted copy
// loads into the naive program for every name the system directory lacks:
// the stub's runs above plant those too.
TEST(PlantedControl, NaiveProgramLoadsWhatIsPlantedInItsCurrentDirectory)
{
    Ground g = MakeGround(L"control-cwd", WinPath(QOVO_PLANT_NAIVE), kStubName, false);
    NativeFirst order(kStubName, g.names);
    ASSERT_TRUE(order.Ok());
    wchar_t wszSystem[MAX_PATH];
    ASSERT_NE(GetSystemDirectoryW(wszSystem, MAX_PATH), 0u);
    std::vector<std::string> expected;
    for (auto const &name : g.names)
        if (!Exists(std::wstring(wszSystem) + L"\\" + name + L".dll"))
            expected.push_back(Narrow(name) + " (current directory)");
    ASSERT_FALSE(expected.empty()) << "every planted name is in the system directory: this control shows nothing";

    RunOptions o;
    o.cwd = g.cwd;
    RunResult r = RunProgram(g.app + L"\\" + kStubName, g.names, o);
    ASSERT_EQ(r.exitCode, 0u) << r.out << r.err;
    std::vector<std::string> const loaded = Loaded(g);
    std::printf("control in the current directory: loaded %zu of %zu: %s\n", loaded.size(), g.names.size(),
                Join(loaded).c_str());
    EXPECT_EQ(Join(loaded), Join(expected)) << r.out;
    RemoveTree(g.root);
}

} // namespace
