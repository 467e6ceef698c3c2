#include "e2e-util.h"
#include "e2e-windows.h"

#include <msi.h>

#include <cstdlib>
#include <thread>

namespace e2e {

std::wstring Widen(const std::string &utf8)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here. With
    // the explicit length below, no terminator is counted and embedded zeros survive.
    if (utf8.empty())
        return {};
    int cwc = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring w(cwc, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), w.data(), cwc);
    return w;
}

std::string Narrow(const std::wstring &wide)
{
    if (wide.empty())
        return {};
    int cb = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    std::string s(cb, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), s.data(), cb, nullptr, nullptr);
    return s;
}

// Only a path starting with a slash is converted: "/b/stubs/x.exe" becomes "Z:\b\stubs\x.exe".
// Anything else comes back unchanged, forward slashes included.
std::wstring WinPath(const std::string &path)
{
    std::wstring w = Widen(path);
    if (w.empty() || w[0] != L'/')
        return w;
    for (auto &ch : w)
        if (ch == L'/')
            ch = L'\\';
    return L"Z:" + w;
}

// Without the variable the result is empty, and a path built on it starts at the root, such as
// "/stubs/QovoStub.exe".
std::string BuildDir()
{
    const char *psz = getenv("QOVO_BUILD_DIR");
    return psz ? psz : "";
}

std::wstring StubFromEnv(const char *pszVar)
{
    // QOVO_STUB is the product's QovoStub.exe; QOVO_STUB_STUB_X is the
    // fixture target stub-x: the names CMake gave them in <build>/stubs.
    std::string name = pszVar;
    if (name == "QOVO_STUB")
        name = "QovoStub";
    else
    {
        // Drops the 10 characters of the prefix, so QOVO_STUB_STUB_X leaves STUB_X and the loop
        // makes it stub-x. A name shorter than the prefix makes substr throw.
        name = name.substr(sizeof("QOVO_STUB_") - 1);
        for (auto &ch : name)
            ch = ch == '_' ? '-' : (char)tolower((unsigned char)ch);
    }
    return WinPath(BuildDir() + "/stubs/" + name + ".exe");
}

// Quotes one argument so that the usual Windows command line parsing gives it back unchanged.
// Backslashes are special there only in front of a quote, so the loop counts a run of them and
// writes it out once the next character is known. An empty argument becomes a pair of quotes;
// otherwise it would vanish from the command line.
std::wstring QuoteArg(const std::wstring &arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t cBackslashes = 0;
    for (wchar_t ch : arg)
    {
        if (ch == L'\\')
            cBackslashes++;
        else
        {
            // A run of n backslashes before a quote becomes 2n + 1: n escaped pairs and one that
            // escapes the quote. With n = 1 three are written, with n = 0 one.
            if (ch == L'"')
                out.append(cBackslashes * 2 + 1, L'\\');
            else
                out.append(cBackslashes, L'\\');
            cBackslashes = 0;
            out += ch;
        }
    }
    out.append(cBackslashes * 2, L'\\');
    return out + L"\"";
}

namespace {

// Reads until the end of a pipe or a file. On a pipe ReadFile fails once the last write handle is
// closed; at the end of a file it succeeds with 0 bytes, hence both conditions.
void Drain(HANDLE hRead, std::string *pOut)
{
    char ab[4096];
    DWORD cb;
    while (ReadFile(hRead, ab, sizeof(ab), &cb, nullptr) && cb)
        pOut->append(ab, cb);
}

// Builds the child's environment from the test's own. An entry in opts.env replaces a variable, or
// removes it when the value is empty; a name in opts.emptyEnv is defined with an empty value
// instead. emptyEnv is applied last and wins when a name is in both.
std::wstring BuildEnvironment(const RunOptions &opts)
{
    std::vector<std::wstring> vars;
    wchar_t *pwszEnv = GetEnvironmentStringsW();
    for (wchar_t *p = pwszEnv; *p; p += wcslen(p) + 1)
        vars.emplace_back(p);
    FreeEnvironmentStringsW(pwszEnv);
    for (auto const &[name, value] : opts.env)
    {
        // The equals sign belongs to the prefix, so that replacing TMP leaves TMPDIR alone. The
        // comparison ignores case, as Windows does for variable names.
        std::wstring prefix = name + L"=";
        for (auto it = vars.begin(); it != vars.end();)
            it = _wcsnicmp(it->c_str(), prefix.c_str(), prefix.size()) == 0 ? vars.erase(it) : it + 1;
        if (!value.empty())
            vars.push_back(prefix + value);
    }
    for (auto const &name : opts.emptyEnv)
    {
        std::wstring prefix = name + L"=";
        for (auto it = vars.begin(); it != vars.end();)
            it = _wcsnicmp(it->c_str(), prefix.c_str(), prefix.size()) == 0 ? vars.erase(it) : it + 1;
        vars.push_back(prefix);
    }
    // Each string ends in a 0 unit, and one more 0 unit ends the block.
    std::wstring block;
    for (auto const &v : vars)
        block += v + L'\0';
    return block + L'\0';
}

} // namespace

RunResult RunProgram(const std::wstring &exe, const std::vector<std::wstring> &args, const RunOptions &opts)
{
    RunResult res;
    std::wstring cmd = QuoteArg(exe);
    if (opts.rawCommandLine && !args.empty())
        cmd += L" " + args[0];
    else
        for (auto const &a : args)
            cmd += L" " + QuoteArg(a);

    SECURITY_ATTRIBUTES sa = { sizeof(sa), nullptr, TRUE };
    HANDLE hOutR = nullptr, hOutW = nullptr, hErrR = nullptr, hErrW = nullptr;
    if (!CreatePipe(&hOutR, &hOutW, &sa, opts.atFirstOutput ? 1 : 0) || !CreatePipe(&hErrR, &hErrW, &sa, 0)
        || !SetHandleInformation(hOutR, HANDLE_FLAG_INHERIT, 0) || !SetHandleInformation(hErrR, HANDLE_FLAG_INHERIT, 0))
    {
        res.err = "pipe set-up failed: " + std::to_string(GetLastError());
        for (HANDLE h : { hOutR, hOutW, hErrR, hErrW })
            if (h)
                CloseHandle(h);
        return res;
    }

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = opts.noStdOutput ? nullptr : hOutW;
    si.hStdError = hErrW;
    std::wstring desktop = opts.desktop;
    if (!desktop.empty())
        si.lpDesktop = desktop.data();
    PROCESS_INFORMATION pi = {};
    std::wstring env = BuildEnvironment(opts);
    // A GUI program started from a console has no console of its own; Wine
    // would otherwise hand it the test's.
    BOOL fOk = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, TRUE,
                              CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS
                                  | (opts.beforeStart ? CREATE_SUSPENDED : 0),
                              env.data(), opts.cwd.empty() ? nullptr : opts.cwd.c_str(), &si, &pi);
    CloseHandle(hOutW);
    CloseHandle(hErrW);
    if (!fOk)
    {
        CloseHandle(hOutR);
        CloseHandle(hErrR);
        res.err = "CreateProcessW failed: " + std::to_string(GetLastError());
        return res;
    }
    if (opts.beforeStart)
    {
        opts.beforeStart();
        ResumeThread(pi.hThread);
    }
    std::thread tErr(Drain, hErrR, &res.err);
    if (opts.atFirstOutput)
    {
        DWORD cbAvail = 0;
        while (PeekNamedPipe(hOutR, nullptr, 0, nullptr, &cbAvail, nullptr) && !cbAvail
               && WaitForSingleObject(pi.hProcess, 5) == WAIT_TIMEOUT)
            ;
        opts.atFirstOutput(pi.hProcess);
    }
    std::thread tOut(Drain, hOutR, &res.out);
    if (opts.whileRunning)
        opts.whileRunning(pi.hProcess, pi.dwProcessId);
    if (WaitForSingleObject(pi.hProcess, opts.timeoutMs) != WAIT_OBJECT_0)
    {
        res.timedOut = true;
        TerminateProcess(pi.hProcess, 0xDEAD);
        WaitForSingleObject(pi.hProcess, INFINITE);
    }
    if (!GetExitCodeProcess(pi.hProcess, &res.exitCode))
        res.err += "GetExitCodeProcess failed: " + std::to_string(GetLastError());
    tOut.join();
    tErr.join();
    CloseHandle(hOutR);
    CloseHandle(hErrR);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return res;
}

namespace {

// Called by EnumWindows for each top-level window; lParam points to the wanted process ID and the
// result vector. Returning TRUE keeps the enumeration going, so every match is collected.
BOOL CALLBACK CollectProc(HWND hwnd, LPARAM lParam)
{
    auto *pCtx = reinterpret_cast<std::pair<DWORD, std::vector<HWND> *> *>(lParam);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == pCtx->first && IsWindowVisible(hwnd))
        pCtx->second->push_back(hwnd);
    return TRUE;
}

} // namespace

HWND WaitForWindow(const wchar_t *pwszCaption, DWORD pid, DWORD timeoutMs)
{
    // The open handle also keeps Windows from giving the ID to another process during the wait.
    HANDLE hProcess = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!hProcess)
        return nullptr;   // no such process (any more)
    HWND hwnd = WaitForWindowOf(hProcess, pid, kBoxClass, pwszCaption, timeoutMs);
    CloseHandle(hProcess);
    return hwnd;
}

std::vector<HWND> WindowsOf(DWORD pid)
{
    std::vector<HWND> all;
    std::pair<DWORD, std::vector<HWND> *> ctx(pid, &all);
    EnumWindows(CollectProc, (LPARAM)&ctx);
    return all;
}

std::wstring MessageBoxText(HWND hwnd)
{
    // The message text is the static control with the id 0xFFFF.
    HWND hText = GetDlgItem(hwnd, 0xFFFF);
    if (!hText)
        return {};
    int cwc = GetWindowTextLengthW(hText);
    // GetWindowTextW needs room for the terminator, which the resize then cuts off.
    std::wstring w(cwc + 1, L'\0');
    GetWindowTextW(hText, w.data(), cwc + 1);
    w.resize(cwc);
    return w;
}

bool MessageBoxHasIcon(HWND hwnd)
{
    // The icon control: id 0x14 on Windows, 1088 (stc5) in Wine's template.
    for (int id : { 0x0014, 1088 })
    {
        HWND hIcon = GetDlgItem(hwnd, id);
        // The control may exist without an image, so it is asked for its icon as well.
        if (hIcon && SendMessageW(hIcon, STM_GETICON, 0, 0))
            return true;
    }
    return false;
}

void PressOk(HWND hwnd)
{
    // Posted, not sent: the call returns before the box has handled the click.
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

std::wstring ConsoleText(DWORD pid)
{
    // A process can be attached to one console only, so its own is released first. Attaching is
    // then tried up to 100 times, 50 ms apart, for about 5 seconds.
    FreeConsole();
    bool fAttached = false;
    for (int i = 0; i < 100 && !(fAttached = AttachConsole(pid)); i++)
        Sleep(50);
    if (!fAttached)
        return L"<AttachConsole failed: " + std::to_wstring(GetLastError()) + L">";
    return AttachedConsoleText();
}

// Retries every 2 ms with no time limit; only the end of the process gives up. On success the
// console stays attached, ready for AttachedConsoleText, which detaches it.
bool AttachToConsoleOf(HANDLE hProcess, DWORD pid)
{
    FreeConsole();
    for (;;)
    {
        if (AttachConsole(pid))
            return true;
        if (WaitForSingleObject(hProcess, 2) != WAIT_TIMEOUT)
            return false;
    }
}

// Returns the screen text from the top row to the cursor row, without trailing blanks. A console
// must be attached already, and it is detached on every path. Errors come back as text in angle
// brackets.
std::wstring AttachedConsoleText()
{
    std::wstring text;
    HANDLE hOut = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO Info;
    if (hOut == INVALID_HANDLE_VALUE)
        text = L"<CONOUT$ failed: " + std::to_wstring(GetLastError()) + L">";
    else if (!GetConsoleScreenBufferInfo(hOut, &Info))
        text = L"<GetConsoleScreenBufferInfo failed: " + std::to_wstring(GetLastError()) + L">";
    else
    {
        for (SHORT y = 0; y <= Info.dwCursorPosition.Y; y++)
        {
            std::wstring line(Info.dwSize.X, L' ');
            DWORD cRead = 0;
            ReadConsoleOutputCharacterW(hOut, line.data(), Info.dwSize.X, COORD{ 0, y }, &cRead);
            line.resize(cRead);
            // A row filled to the edge goes on in the next one.
            bool const fWrapped = cRead == (DWORD)Info.dwSize.X && line.back() != L' ';
            while (!line.empty() && line.back() == L' ')
                line.pop_back();
            // A wrapped row gets no line break: at a width of 80, a line of 100 characters is read
            // as rows of 80 and 20 and joined again.
            text += fWrapped ? line : line + L"\n";
        }
    }
    if (hOut != INVALID_HANDLE_VALUE)
        CloseHandle(hOut);
    FreeConsole();
    return text;
}

// Starts the watch and returns once it is armed, so files created after construction are seen.
// FILE_FLAG_BACKUP_SEMANTICS is required to open a directory. The marker name carries the process
// ID, which keeps test processes running at the same time apart.
DirectoryWatch::DirectoryWatch(const std::wstring &dir)
    : m_dir(dir)
    , m_marker(L"e2e-watch-end-" + std::to_wstring(GetCurrentProcessId()))
    , m_hDir(CreateFileW(dir.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr))
{
    if (m_hDir == INVALID_HANDLE_VALUE)
    {
        ADD_FAILURE() << "cannot watch " << Narrow(dir) << ": " << GetLastError();
        return;
    }
    // Manual reset: the event stays signalled, and the repeated SetEvent calls in Loop change
    // nothing.
    m_hArmed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_hArmed)
        m_hThread = CreateThread(nullptr, 0, Loop, this, 0, nullptr);
    if (!m_hThread)
    {
        ADD_FAILURE() << "cannot start the watch of " << Narrow(dir) << ": " << GetLastError();
        return;
    }
    // Armed, or the thread ended with an error that Stop() reports.
    HANDLE ah[2] = { m_hArmed, m_hThread };
    WaitForMultipleObjects(2, ah, FALSE, INFINITE);
}

DirectoryWatch::~DirectoryWatch()
{
    // The thread signals m_hArmed, so it must have ended before the event is closed.
    Stop();
    if (m_hArmed)
        CloseHandle(m_hArmed);
}

// Collects the names of added files until the end marker shows up.
DWORD WINAPI DirectoryWatch::Loop(void *pv)
{
    auto *pThis = static_cast<DirectoryWatch *>(pv);
    OVERLAPPED Ovl = {};
    Ovl.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!Ovl.hEvent)
    {
        pThis->m_dwError = GetLastError();
        return 0;
    }
    // ReadDirectoryChangesW requires a buffer aligned to a DWORD.
    alignas(DWORD) char ab[16384];
    for (bool fEnd = false; !fEnd;)
    {
        ResetEvent(Ovl.hEvent);
        if (!ReadDirectoryChangesW(pThis->m_hDir, ab, sizeof(ab), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &Ovl,
                                   nullptr))
        {
            pThis->m_dwError = GetLastError();
            break;
        }
        // From the first request on, the system keeps recording changes for this handle between
        // calls, so nothing slips through while a batch is processed.
        SetEvent(pThis->m_hArmed);
        DWORD cb = 0;
        if (!GetOverlappedResult(pThis->m_hDir, &Ovl, &cb, TRUE))
        {
            pThis->m_dwError = GetLastError();
            break;
        }
        if (!cb)
        {
            pThis->m_dwError = ERROR_NOTIFY_ENUM_DIR;   // more changes than the buffer held
            break;
        }
        for (auto *p = reinterpret_cast<FILE_NOTIFY_INFORMATION *>(ab);;
             p = reinterpret_cast<FILE_NOTIFY_INFORMATION *>(reinterpret_cast<char *>(p) + p->NextEntryOffset))
        {
            // FileName has no terminator and its length is in bytes: 10 bytes are 5 units.
            std::wstring name(p->FileName, p->FileNameLength / sizeof(WCHAR));
            if (name == pThis->m_marker)
                fEnd = true;
            else if (p->Action == FILE_ACTION_ADDED && !fEnd)
                pThis->m_added.push_back(name);
            if (!p->NextEntryOffset)
                break;
        }
    }
    CloseHandle(Ovl.hEvent);
    return 0;
}

// Ends the watch and returns the names added so far. The marker file makes Loop finish by itself,
// and m_added is read only after the thread has ended, so it needs no lock. A later call finds no
// thread and returns the same list.
std::vector<std::wstring> DirectoryWatch::Stop()
{
    if (!m_hThread)
        return m_added;
    // Changes are reported in the order they were made: once the marker is
    // seen, so is everything before it.
    std::wstring const marker = m_dir + L"\\" + m_marker;
    // The file deletes itself when h is closed, so the marker does not stay behind in the watched
    // directory.
    HANDLE h = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        ADD_FAILURE() << "cannot create the watch's end marker: " << GetLastError();
    if (h == INVALID_HANDLE_VALUE || WaitForSingleObject(m_hThread, 30000) != WAIT_OBJECT_0)
    {
        // Cancelling makes the pending GetOverlappedResult fail, which lets Loop leave and the
        // wait return.
        CancelIoEx(m_hDir, nullptr);
        WaitForSingleObject(m_hThread, INFINITE);
        if (h != INVALID_HANDLE_VALUE)
            ADD_FAILURE() << "the watch of " << Narrow(m_dir) << " never saw its end marker";
    }
    else if (m_dwError)
        ADD_FAILURE() << "the watch of " << Narrow(m_dir) << " failed: " << m_dwError;
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
    CloseHandle(m_hDir);
    m_hDir = INVALID_HANDLE_VALUE;
    return m_added;
}

std::wstring FreshDir(const std::wstring &name)
{
    std::wstring dir = WinPath(BuildDir() + "/e2e") + L"\\" + name;
    RemoveTree(dir);
    // A link whose target is gone (a planted one, after its victim) is
    // nothing to Windows; the Unix side removes what is left.
    if (Exists(dir))
        RunUnixScript(L"rm -rf '" + UnixPath(dir) + L"'");
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::wstring &path)
{
    DWORD fAttr = GetFileAttributesW(path.c_str());
    return fAttr != INVALID_FILE_ATTRIBUTES && (fAttr & FILE_ATTRIBUTE_DIRECTORY);
}

// An empty list can also mean that the directory is missing or cannot be read.
std::vector<std::wstring> ListDir(const std::wstring &dir)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // Leaving out "." and ".." matters to RemoveTree, which would otherwise recurse into the same
    // directory for ever.
    do
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            names.emplace_back(fd.cFileName);
    while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

void RemoveTree(const std::wstring &path)
{
    // A link goes, never what it leads to: Wine shows a link to a directory
    // as a reparse point, a link to a file as that file, and a link whose
    // target is gone as nothing at all.
    DWORD const fAttr = GetFileAttributesW(path.c_str());
    if (fAttr != INVALID_FILE_ATTRIBUTES && (fAttr & FILE_ATTRIBUTE_DIRECTORY))
    {
        if (!(fAttr & FILE_ATTRIBUTE_REPARSE_POINT))
            for (auto const &name : ListDir(path))
                RemoveTree(path + L"\\" + name);
        RemoveDirectoryW(path.c_str());
        return;
    }
    if (fAttr != INVALID_FILE_ATTRIBUTES && (fAttr & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

std::wstring UnixPath(const std::wstring &path)
{
    using PFN = char *(CDECL *)(LPCWSTR);
    auto pfn = (PFN)(void *)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (!pfn)
        return {};
    char *psz = pfn(path.c_str());
    if (!psz)
        return {};
    std::wstring const unix = Widen(psz);
    HeapFree(GetProcessHeap(), 0, psz);
    return unix;
}

// Runs the shell command line script (paths in single quotes, none of which
// hold one) as a Unix process and waits for its end, which the handle of a
// Unix process does not tell: the script is followed by the creation of a
// marker file of its own. False when it did not start or end within 5 s.
bool RunUnixScript(const std::wstring &script)
{
    static LONG s_iMarker = 0;
    std::wstring const marker = WinPath(BuildDir() + "/e2e") + L"\\unix-done-" + std::to_wstring(GetCurrentProcessId())
                              + L"-" + std::to_wstring(InterlockedIncrement(&s_iMarker));
    std::wstring const unixMarker = UnixPath(marker);
    if (unixMarker.empty())
        return false;
    std::wstring cmd = L"Z:\\bin\\sh -c \"" + script + L"; : > '" + unixMarker + L"'\"";
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 500 && !Exists(marker); i++)
        Sleep(10);
    return DeleteFileW(marker.c_str()) != FALSE;
}

bool MakeUnixLink(const std::wstring &link, const std::wstring &target)
{
    std::wstring const unixTarget = UnixPath(target), unixLink = UnixPath(link);
    if (unixTarget.empty() || unixLink.empty())
        return false;
    return RunUnixScript(L"ln -sfn '" + unixTarget + L"' '" + unixLink + L"'");
}

std::string ReadFileBytes(const std::wstring &path)
{
    std::string s;
    // Full sharing allows reading a file that another process still has open. A file that cannot
    // be opened gives the same empty string as an empty one.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return s;
    Drain(h, &s);
    CloseHandle(h);
    return s;
}

void WriteFileBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        ADD_FAILURE() << "cannot create " << Narrow(path) << ": " << GetLastError();
        return;
    }
    DWORD cb = 0;
    if (!WriteFile(h, bytes.data(), (DWORD)bytes.size(), &cb, nullptr) || cb != bytes.size())
        ADD_FAILURE() << "cannot write " << Narrow(path) << ": " << GetLastError();
    CloseHandle(h);
}

bool ProductInstalled(const wchar_t *pwszProductCode)
{
    // INSTALLSTATE_DEFAULT means installed for the current user; a product that is merely
    // advertised does not count.
    return MsiQueryProductStateW(pwszProductCode) == INSTALLSTATE_DEFAULT;
}

void UninstallProduct(const wchar_t *pwszProductCode)
{
    if (!ProductInstalled(pwszProductCode))
        return;
    // No user interface, so that no dialog can hold up the test. The setting stays in force for
    // later installer calls of this process.
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    UINT const rc = MsiConfigureProductW(pwszProductCode, INSTALLLEVEL_DEFAULT, INSTALLSTATE_ABSENT);
    EXPECT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_SUCCESS_REBOOT_REQUIRED) << "uninstalling " << Narrow(pwszProductCode) << ": " << rc;
}

void StubTest::SetUp()
{
    tmp = FreshDir(L"tmp-" + TestId());
    ASSERT_TRUE(IsDirectory(tmp)) << Narrow(tmp);
}

std::wstring StubTest::TestId()
{
    const testing::TestInfo *pInfo = testing::UnitTest::GetInstance()->current_test_info();
    std::string id = std::string(pInfo->test_suite_name()) + "-" + pInfo->name();
    // Parameterized tests have slashes in their names, which would act as path separators in the
    // directory name: suite A/B with test C/0 gives A-B-C-0.
    for (auto &ch : id)
        if (ch == '/')
            ch = '-';
    return Widen(id);
}

RunOptions StubTest::Opts() const
{
    RunOptions o;
    // All three variables name the test's own directory, so temporary files of the program and of
    // the system calls that follow TMP and TEMP land there.
    o.env = { { L"PRYX_TMPDIR", tmp }, { L"TMP", tmp }, { L"TEMP", tmp } };
    return o;
}

RunResult StubTest::RunStub(const char *pszVar, const std::vector<std::wstring> &args) const
{
    return RunProgram(StubFromEnv(pszVar), args, Opts());
}

} // namespace e2e
