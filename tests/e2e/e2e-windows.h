// Telling the stub's windows apart: its message boxes and its splash window
// share the caption "Qovolane Installer", so these look at the class too.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

inline constexpr wchar_t kBoxClass[] = L"#32770";
inline constexpr wchar_t kSplashClass[] = L"QovoSplashScreenClass";

struct FindWindowCtx
{
    DWORD pid;
    const wchar_t *pwszClass;
    const wchar_t *pwszCaption;
    bool fAnyVisibility;
    HWND hwnd;
};

inline BOOL CALLBACK FindWindowOfProc(HWND hwnd, LPARAM lParam)
{
    auto *p = reinterpret_cast<FindWindowCtx *>(lParam);
    DWORD pidWnd = 0;
    GetWindowThreadProcessId(hwnd, &pidWnd);
    if (pidWnd != p->pid || (!p->fAnyVisibility && !IsWindowVisible(hwnd)))
        return TRUE;
    wchar_t wsz[256];
    if (!GetClassNameW(hwnd, wsz, 256) || wcscmp(wsz, p->pwszClass) != 0)
        return TRUE;
    if (p->pwszCaption && (!GetWindowTextW(hwnd, wsz, 256) || wcscmp(wsz, p->pwszCaption) != 0))
        return TRUE;
    p->hwnd = hwnd;
    return FALSE;
}

// A top-level window of process pid with this class (and, when given, this
// caption); visible ones only unless fAnyVisibility. Null when there is none.
inline HWND FindWindowOf(DWORD pid, const wchar_t *pwszClass, const wchar_t *pwszCaption = nullptr,
                         bool fAnyVisibility = false)
{
    FindWindowCtx ctx = { pid, pwszClass, pwszCaption, fAnyVisibility, nullptr };
    EnumWindows(FindWindowOfProc, reinterpret_cast<LPARAM>(&ctx));
    return ctx.hwnd;
}

// Waits up to msTimeout for such a window; gives up early when hProcess ends.
inline HWND WaitForWindowOf(HANDLE hProcess, DWORD pid, const wchar_t *pwszClass, const wchar_t *pwszCaption,
                            DWORD msTimeout)
{
    DWORD const msStart = GetTickCount();
    for (;;)
    {
        if (HWND hwnd = FindWindowOf(pid, pwszClass, pwszCaption))
            return hwnd;
        if (GetTickCount() - msStart >= msTimeout || WaitForSingleObject(hProcess, 0) == WAIT_OBJECT_0)
            return nullptr;
        Sleep(10);
    }
}

// The stub's message box, "Qovolane Installer".
inline HWND WaitForBox(HANDLE hProcess, DWORD pid, DWORD msTimeout = 60000)
{
    return WaitForWindowOf(hProcess, pid, kBoxClass, L"Qovolane Installer", msTimeout);
}

} // namespace e2e
