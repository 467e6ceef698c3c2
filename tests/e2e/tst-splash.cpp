// The splash screen seen from outside: the window an interactive run shows
// while it extracts, what is on the screen in it, and what happens without
// a usable picture or in silent mode.
#include "e2e-util.h"
#include "e2e-windows.h"

#include <objidl.h>
#include <gdiplus.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace e2e;

namespace {

// A part of the screen, 0x00RRGGBB per pixel, rows from the top.
struct Shot
{
    int cx = 0, cy = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[(size_t)y * cx + x]; }
};

Shot CaptureScreen(RECT const &rc)
{
    Shot shot;
    shot.cx = rc.right - rc.left;
    shot.cy = rc.bottom - rc.top;
    HDC hScreen = GetDC(nullptr);
    HDC hMem = CreateCompatibleDC(hScreen);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = shot.cx;
    bi.bmiHeader.biHeight = -shot.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *pvBits = nullptr;
    HBITMAP hBmp = CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pvBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hMem, hBmp);
    BitBlt(hMem, 0, 0, shot.cx, shot.cy, hScreen, rc.left, rc.top, SRCCOPY);
    GdiFlush();
    auto const *pu = static_cast<const uint32_t *>(pvBits);
    shot.px.assign(pu, pu + (size_t)shot.cx * shot.cy);
    for (auto &u : shot.px)
        u &= 0xFFFFFF;
    SelectObject(hMem, hOld);
    DeleteObject(hBmp);
    DeleteDC(hMem);
    ReleaseDC(nullptr, hScreen);
    return shot;
}

// Kept for a look by a human: QOVO_E2E_OUT/<name>.bmp.
void SaveShot(Shot const &shot, const std::wstring &name)
{
    BITMAPINFOHEADER bih = {};
    bih.biSize = sizeof(bih);
    bih.biWidth = shot.cx;
    bih.biHeight = -shot.cy;
    bih.biPlanes = 1;
    bih.biBitCount = 32;
    bih.biCompression = BI_RGB;
    DWORD const cbPixels = (DWORD)(shot.px.size() * 4);
    BITMAPFILEHEADER bfh = {};
    bfh.bfType = 0x4D42;
    bfh.bfOffBits = sizeof(bfh) + sizeof(bih);
    bfh.bfSize = bfh.bfOffBits + cbPixels;
    std::string bytes((const char *)&bfh, sizeof(bfh));
    bytes.append((const char *)&bih, sizeof(bih));
    bytes.append((const char *)shot.px.data(), cbPixels);
    const char *pszOut = getenv("QOVO_E2E_OUT");
    WriteFileBytes(WinPath(pszOut ? pszOut : "/tmp") + L"\\" + name + L".bmp", bytes);
}

// The picture as GDI+ decodes it, in the same form as a shot.
Shot LoadPicture(const std::wstring &path)
{
    Shot pic;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR uToken = 0;
    if (Gdiplus::GdiplusStartup(&uToken, &input, nullptr) != Gdiplus::Ok)
        return pic;
    Gdiplus::GpBitmap *pBitmap = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &pBitmap) == Gdiplus::Ok)
    {
        UINT cx = 0, cy = 0;
        Gdiplus::DllExports::GdipGetImageWidth(pBitmap, &cx);
        Gdiplus::DllExports::GdipGetImageHeight(pBitmap, &cy);
        Gdiplus::Rect rect(0, 0, (INT)cx, (INT)cy);
        Gdiplus::BitmapData data = {};
        if (Gdiplus::DllExports::GdipBitmapLockBits(pBitmap, &rect, Gdiplus::ImageLockModeRead,
                                                    PixelFormat32bppARGB, &data) == Gdiplus::Ok)
        {
            pic.cx = (int)cx;
            pic.cy = (int)cy;
            for (UINT y = 0; y < cy; y++)
            {
                auto const *pu = reinterpret_cast<const uint32_t *>(static_cast<const BYTE *>(data.Scan0)
                                                                    + (size_t)y * data.Stride);
                for (UINT x = 0; x < cx; x++)
                    pic.px.push_back(pu[x] & 0xFFFFFF);   // opaque picture: drawn over white, unchanged
            }
            Gdiplus::DllExports::GdipBitmapUnlockBits(pBitmap, &data);
        }
        Gdiplus::DllExports::GdipDisposeImage(pBitmap);
    }
    Gdiplus::GdiplusShutdown(uToken);
    return pic;
}

int Channel(uint32_t u, int iShift)
{
    return (int)((u >> iShift) & 0xFF);
}

bool Near(uint32_t a, uint32_t b, int iTolerance)
{
    for (int iShift : { 0, 8, 16 })
        if (std::abs(Channel(a, iShift) - Channel(b, iShift)) > iTolerance)
            return false;
    return true;
}

constexpr uint32_t kDotRgb = 0x000064;   // red 0, green 0, blue 100

// Where the dot's pixels lie on average for the angle of tick k (10 degrees
// each): the stub's own formula, constant 3.14159 and truncation included,
// for a 10 x 10 box whose pixels run from left to left + 9.
void ExpectedDotCentre(int k, int cxPic, int cyPic, double *px, double *py)
{
    double const t = k * 10 * 3.14159 / 180;
    int const cx = cxPic / 2 - (int)(std::cos(t) * -10);
    int const cy = cyPic / 2 - (int)(std::sin(t) * -10);
    *px = cx - 5 + 4.5;
    *py = cy + 75 + 4.5;
}

struct Frame
{
    size_t cDot = 0;          // pixels in the dot's colour where the picture has none
    size_t cOther = 0;        // pixels that are neither the picture nor the dot
    double x = 0, y = 0;      // centre of the dot's pixels
    int tick = -1;            // the tick (0..35) whose dot position fits, or -1
    double distance = 1e9;    // from that tick's position, pixels
};

// Compares a shot of the window with the picture: everything must be the
// picture but for one dot, which must sit where one of the 36 ticks puts it.
Frame Analyse(Shot const &shot, Shot const &pic)
{
    Frame f;
    for (int y = 0; y < shot.cy; y++)
        for (int x = 0; x < shot.cx; x++)
        {
            uint32_t const u = shot.At(x, y);
            if (Near(u, pic.At(x, y), 4))
                continue;
            if (Near(u, kDotRgb, 8))
            {
                f.cDot++;
                f.x += x;
                f.y += y;
            }
            else
                f.cOther++;
        }
    if (!f.cDot)
        return f;
    f.x /= (double)f.cDot;
    f.y /= (double)f.cDot;
    for (int k = 0; k < 36; k++)
    {
        double ex, ey;
        ExpectedDotCentre(k, pic.cx, pic.cy, &ex, &ey);
        double const d = std::hypot(f.x - ex, f.y - ey);
        if (d < f.distance)
        {
            f.distance = d;
            f.tick = k;
        }
    }
    return f;
}

// The thread that ran main: the oldest one of the process.
DWORD MainThreadOf(DWORD pid)
{
    DWORD tidMain = 0;
    ULONGLONG uOldest = ~0ULL;
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 te = { sizeof(te) };
    for (BOOL f = Thread32First(hSnap, &te); f; f = Thread32Next(hSnap, &te))
    {
        if (te.th32OwnerProcessID != pid)
            continue;
        HANDLE hThread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, te.th32ThreadID);
        FILETIME ftCreate, ftExit, ftKernel, ftUser;
        if (hThread && GetThreadTimes(hThread, &ftCreate, &ftExit, &ftKernel, &ftUser))
        {
            ULONGLONG const u = ((ULONGLONG)ftCreate.dwHighDateTime << 32) | ftCreate.dwLowDateTime;
            if (u < uOldest)
            {
                uOldest = u;
                tidMain = te.th32ThreadID;
            }
        }
        if (hThread)
            CloseHandle(hThread);
    }
    CloseHandle(hSnap);
    return tidMain;
}

using Splash = StubTest;

// While the 32 MiB package is extracted the window shows the picture with
// the dot; the main thread is held once the window is up, so that the
// extraction cannot end between the two shots.
TEST_F(Splash, InteractiveRunShowsThePictureWithACirclingDot)
{
    Shot const pic = LoadPicture(WinPath(QOVO_DEFAULT_SPLASH));
    ASSERT_EQ(pic.cx, 800);
    ASSERT_EQ(pic.cy, 200);

    HWND hwnd = nullptr;
    RECT rcWindow = {}, rcClient = {};
    LONG fStyle = 0, fExStyle = 0;
    wchar_t wszCaption[64] = {};
    Shot first, second;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) {
        hwnd = WaitForWindowOf(hProcess, pid, kSplashClass, nullptr, 60000);
        ASSERT_NE(hwnd, nullptr) << "no splash window";
        DWORD const tidSplash = GetWindowThreadProcessId(hwnd, nullptr);
        DWORD const tidMain = MainThreadOf(pid);
        ASSERT_NE(tidMain, 0u);
        ASSERT_NE(tidMain, tidSplash);
        HANDLE hMain = OpenThread(THREAD_SUSPEND_RESUME, FALSE, tidMain);
        ASSERT_NE(hMain, nullptr);
        SuspendThread(hMain);
        if (IsWindow(hwnd))
        {
            GetWindowRect(hwnd, &rcWindow);
            GetClientRect(hwnd, &rcClient);
            fStyle = GetWindowLongW(hwnd, GWL_STYLE);
            fExStyle = GetWindowLongW(hwnd, GWL_EXSTYLE);
            GetWindowTextW(hwnd, wszCaption, 64);
            Sleep(300);
            first = CaptureScreen(rcWindow);
            Sleep(200);   // about four ticks
            second = CaptureScreen(rcWindow);
        }
        ResumeThread(hMain);
        CloseHandle(hMain);
    };
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_SPLASH"), {}, o);
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_TRUE(ListDir(tmp).empty()) << "the extraction directory stayed";
    ASSERT_EQ(first.cx, pic.cx) << "the window was gone before it could be looked at";

    int const cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(rcWindow.left, (cxScreen - pic.cx) / 2);
    EXPECT_EQ(rcWindow.top, (cyScreen - pic.cy) / 2);
    EXPECT_EQ(rcWindow.right - rcWindow.left, pic.cx);
    EXPECT_EQ(rcWindow.bottom - rcWindow.top, pic.cy);
    EXPECT_EQ(rcClient.right, pic.cx) << "the window has a frame";
    EXPECT_EQ(rcClient.bottom, pic.cy) << "the window has a frame";
    EXPECT_EQ(fStyle & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME), (LONG)(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(fExStyle & (WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW), 0);
    EXPECT_STREQ(wszCaption, L"Qovolane Installer");

    SaveShot(first, L"splash-first");
    SaveShot(second, L"splash-second");
    Frame const f1 = Analyse(first, pic), f2 = Analyse(second, pic);
    for (Frame const *pf : { &f1, &f2 })
    {
        // A disc of diameter 10 has about 78 pixels.
        EXPECT_GE(pf->cDot, 60u);
        EXPECT_LE(pf->cDot, 100u);
        EXPECT_EQ(pf->cOther, 0u) << "pixels that are neither the picture nor the dot";
        EXPECT_LE(pf->distance, 1.0) << "dot at (" << pf->x << ", " << pf->y << "), nearest tick " << pf->tick;
    }
    // Clockwise on the screen: the angle grows between the shots.
    int const cTicks = (f2.tick - f1.tick + 36) % 36;
    EXPECT_GE(cTicks, 1) << "the dot did not move: tick " << f1.tick;
    EXPECT_LE(cTicks, 18) << "ticks " << f1.tick << " then " << f2.tick;
}

TEST_F(Splash, SilentRunShowsNoWindow)
{
    bool fSeen = false;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) {
        do
            fSeen |= FindWindowOf(pid, kSplashClass, nullptr, true) != nullptr;
        while (WaitForSingleObject(hProcess, 2) == WAIT_TIMEOUT);
    };
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_SPLASH"), { L"--silent", L"--no-silent-cert" }, o);
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_FALSE(fSeen);
}

// A picture larger than the screen still gets a window of its own size,
// centred, so at a negative position. A package that cannot be written
// holds the run at an error box; the splash screen stays up meanwhile.
TEST_F(Splash, PictureLargerThanTheScreenIsCentred)
{
    std::wstring dir = tmp + L"\\out";
    CreateDirectoryW(dir.c_str(), nullptr);
    HANDLE hHeld = CreateFileW((dir + L"\\plain.cab").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);

    RECT rc = {};
    bool fSplashWhileBox = false;
    std::wstring text;
    RunOptions o = Opts();
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) {
        HWND hBox = WaitForBox(hProcess, pid);
        ASSERT_NE(hBox, nullptr);
        text = MessageBoxText(hBox);
        HWND hwnd = FindWindowOf(pid, kSplashClass);
        fSplashWhileBox = hwnd != nullptr;
        if (hwnd)
            GetWindowRect(hwnd, &rc);
        PressOk(hBox);
    };
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_WIDESPLASH"), { L"--path", dir }, o);
    CloseHandle(hHeld);
    EXPECT_EQ(r.exitCode, 1u) << r.out << r.err;
    EXPECT_EQ(text.rfind(L"Error extracting package #0 (plain.cab): ", 0), 0u) << Narrow(text);
    ASSERT_TRUE(fSplashWhileBox);
    int const cxScreen = GetSystemMetrics(SM_CXSCREEN), cyScreen = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(rc.left, (cxScreen - 1200) / 2);
    EXPECT_EQ(rc.top, (cyScreen - 300) / 2);
    EXPECT_EQ(rc.right - rc.left, 1200);
    EXPECT_EQ(rc.bottom - rc.top, 300);
}

// Without a picture the splash thread says so in a box and shows no window.
// The run goes on either way: at once when the box is closed, else once the
// main thread has given up waiting for the splash screen.
class BrokenPicture : public Splash, public testing::WithParamInterface<bool>
{
};

TEST_P(BrokenPicture, IsReportedAndTheRunGoesOn)
{
    bool const fPress = GetParam();
    std::wstring text;
    bool fWindow = false;
    RunOptions o = Opts();
    o.timeoutMs = 60000;
    o.whileRunning = [&](HANDLE hProcess, DWORD pid) {
        HWND hBox = WaitForBox(hProcess, pid);
        ASSERT_NE(hBox, nullptr);
        text = MessageBoxText(hBox);
        fWindow = FindWindowOf(pid, kSplashClass, nullptr, true) != nullptr;
        if (fPress)
            PressOk(hBox);
    };
    RunResult r = RunProgram(StubFromEnv("QOVO_STUB_STUB_BADSPLASH"), {}, o);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0u) << r.out << r.err;
    EXPECT_EQ(text, L"Error loading splash image");
    EXPECT_FALSE(fWindow);
    EXPECT_TRUE(ListDir(tmp).empty()) << "the extraction directory stayed";
}

INSTANTIATE_TEST_SUITE_P(Runs, BrokenPicture, testing::Values(true, false),
                         [](testing::TestParamInfo<bool> const &info) {
                             return std::string(info.param ? "BoxClosed" : "BoxLeftOpen");
                         });

} // namespace
