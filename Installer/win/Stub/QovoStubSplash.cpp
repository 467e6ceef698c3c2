// The splash screen: the product picture, centred and borderless, with a
// dark-blue dot circling below its middle while the main thread extracts.
// The window lives on a thread of its own with its own message loop, so the
// extraction never has to pump messages.
#include "QovoStub.h"
#include "QovoStubBuildData.h"
#include "QovoStubMessages.h"
#include "QovoStubSplash.h"

#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/thread.h>

#include <pryx/win.h>
#include <objbase.h>
#include <shlwapi.h>
#include <gdiplus.h>

using namespace Gdiplus::DllExports;
using Gdiplus::GdiplusShutdown;
using Gdiplus::GdiplusStartup;
using Gdiplus::GpBrush;
using Gdiplus::GpGraphics;
using Gdiplus::GpImage;
using Gdiplus::GpSolidFill;

// Shared by the main thread and the splash thread. The main thread fills it
// before the thread starts and frees it once the thread has ended (a thread
// that does not end keeps it); between those points only the splash thread
// touches it, except that the main thread reads window and thread to stop it.
struct SplashScreen
{
    HMODULE module;
    HWND window;
    RTTHREAD thread;
    GpImage *picture;
    uint32_t angle;         // degrees, 0 to 359
    HDC memoryDc;
    HBITMAP bitmap;         // selected into memoryDc
};

namespace {

constexpr wchar_t g_wszClassName[] = L"QovoSplashScreenClass";
constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 50;
constexpr RTMSINTERVAL kHandshakeMs = 5000;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kDotColour = 0xFF000064;

// The runtime has no maths library; the x87 unit has both functions, exact
// enough for angles below one turn.
double X87Cos(double rdX)
{
    double rdResult;
    __asm__("fcos" : "=t"(rdResult) : "0"(rdX));
    return rdResult;
}

double X87Sin(double rdX)
{
    double rdResult;
    __asm__("fsin" : "=t"(rdResult) : "0"(rdX));
    return rdResult;
}

void LoadPicture(SplashScreen *pSplash)
{
    HRSRC hRsrc = FindResourceW(pSplash->module, MAKEINTRESOURCEW(102), L"PNG");
    if (!hRsrc)
        return;
    HGLOBAL hGlobal = LoadResource(pSplash->module, hRsrc);
    if (!hGlobal)
        return;
    DWORD const cb = SizeofResource(pSplash->module, hRsrc);
    if (!cb)
        return;
    const BYTE *pb = static_cast<const BYTE *>(LockResource(hGlobal));
    if (!pb)
        return;
    IStream *pStream = SHCreateMemStream(pb, cb);
    if (!pStream)
        return;
    GpImage *pImage = nullptr;
    if (GdipLoadImageFromStream(pStream, &pImage) == Gdiplus::Ok)
        pSplash->picture = pImage;
    // GDI+ keeps its own reference to the stream for as long as it needs it.
    pStream->Release();
}

void PictureSize(SplashScreen const *pSplash, UINT *pcx, UINT *pcy)
{
    if (GdipGetImageWidth(pSplash->picture, pcx) != Gdiplus::Ok)
        *pcx = 0;
    if (GdipGetImageHeight(pSplash->picture, pcy) != Gdiplus::Ok)
        *pcy = 0;
}

LRESULT CALLBACK SplashWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

void CreateSplashWindow(SplashScreen *pSplash)
{
    WNDCLASSW Class = {};
    Class.lpfnWndProc = SplashWindowProc;
    Class.hInstance = pSplash->module;
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    Class.lpszClassName = g_wszClassName;
    RegisterClassW(&Class);   // a second splash in one process finds it registered

    UINT cx = 0, cy = 0;
    PictureSize(pSplash, &cx, &cy);
    // Signed, so that a picture larger than the screen is still centred.
    int const x = (GetSystemMetrics(SM_CXSCREEN) - (int)cx) / 2;
    int const y = (GetSystemMetrics(SM_CYSCREEN) - (int)cy) / 2;
    HWND hwnd = CreateWindowExW(0, g_wszClassName, g_wszProductTitle, WS_POPUP | WS_VISIBLE, x, y, (int)cx,
                                (int)cy, nullptr, nullptr, pSplash->module, pSplash);
    if (!hwnd)
    {
        // Without a display the window fails with no reason at all: the run
        // needs no splash there and says nothing of it.
        DWORD const dwErr = GetLastError();
        if (dwErr != ERROR_SUCCESS)
            ShowError("Error creating splash window, rc=%Rrc (%#x)", RTErrConvertFromWinError(dwErr), dwErr);
        return;
    }
    __atomic_store_n(&pSplash->window, hwnd, __ATOMIC_RELEASE);
    SetTimer(hwnd, kTimerId, kTimerMs, nullptr);
}

void SplashPaint(SplashScreen *pSplash, HDC dc)
{
    UINT w = 0, h = 0;
    PictureSize(pSplash, &w, &h);

    if (!pSplash->memoryDc)
    {
        pSplash->memoryDc = CreateCompatibleDC(dc);
        pSplash->bitmap = CreateCompatibleBitmap(dc, (int)w, (int)h);
        SelectObject(pSplash->memoryDc, pSplash->bitmap);
    }

    GpGraphics *pGraphics = nullptr;
    GpSolidFill *pBrush = nullptr;
    if (GdipCreateFromHDC(pSplash->memoryDc, &pGraphics) == Gdiplus::Ok)
    {
        GdipGraphicsClear(pGraphics, kWhite);
        GdipDrawImageRectI(pGraphics, pSplash->picture, 0, 0, (INT)w, (INT)h);

        // One turn in 36 ticks on a circle of radius 10 whose centre lies 80
        // pixels below the picture's middle; the casts truncate toward zero.
        double const rdAngle = pSplash->angle * 3.14159 / 180;
        int const cx = (int)(w / 2) - (int)(X87Cos(rdAngle) * -10);
        int const cy = (int)(h / 2) - (int)(X87Sin(rdAngle) * -10);
        if (GdipCreateSolidFill(kDotColour, &pBrush) == Gdiplus::Ok)
            GdipFillEllipseI(pGraphics, reinterpret_cast<GpBrush *>(pBrush), cx - 5, cy + 75, 10, 10);
    }

    BitBlt(dc, 0, 0, (int)w, (int)h, pSplash->memoryDc, 0, 0, SRCCOPY);

    if (pBrush)
        GdipDeleteBrush(reinterpret_cast<GpBrush *>(pBrush));
    if (pGraphics)
        GdipDeleteGraphics(pGraphics);
}

SplashScreen *SplashFromWindow(HWND hwnd)
{
    auto *pSplash = reinterpret_cast<SplashScreen *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return RT_VALID_PTR(pSplash) ? pSplash : nullptr;
}

LRESULT CALLBACK SplashWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
        case WM_NCCREATE:
        {
            auto const *pCreate = reinterpret_cast<CREATESTRUCTW const *>(lParam);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
            break;
        }

        case WM_DESTROY:
            KillTimer(hwnd, kTimerId);
            PostQuitMessage(0);
            break;

        case WM_PAINT:
        {
            SplashScreen *pSplash = SplashFromWindow(hwnd);
            if (!pSplash)
                return 0;
            PAINTSTRUCT Paint;
            HDC dc = BeginPaint(hwnd, &Paint);
            if (dc)
            {
                SplashPaint(pSplash, dc);
                EndPaint(hwnd, &Paint);
            }
            break;
        }

        case WM_TIMER:
        {
            SplashScreen *pSplash = SplashFromWindow(hwnd);
            if (!pSplash)
                return 0;
            pSplash->angle = (pSplash->angle + 10) % 360;
            InvalidateRect(hwnd, nullptr, FALSE);
            break;
        }
    }
    return DefWindowProcW(hwnd, uMsg, wParam, lParam);
}

int SplashThread(RTTHREAD hThreadSelf, void *pvUser)
{
    auto *pSplash = static_cast<SplashScreen *>(pvUser);
    if (!RT_VALID_PTR(pSplash))
        return ERR_INVALID_POINTER;

    ULONG_PTR uGdiplusToken = 0;
    Gdiplus::GdiplusStartupInput Input;   // version 1, no debug callback, nothing suppressed
    GdiplusStartup(&uGdiplusToken, &Input, nullptr);

    LoadPicture(pSplash);
    if (!pSplash->picture)
        ShowError("Error loading splash image");
    else
        CreateSplashWindow(pSplash);

    // Whatever happened, the main thread may go on now.
    RTThreadUserSignal(hThreadSelf);

    if (pSplash->window)
    {
        // Stop posts WM_QUIT. A -1 (an error) ends the loop as well rather
        // than spinning on it.
        MSG Msg;
        while (GetMessageW(&Msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&Msg);
            DispatchMessageW(&Msg);
        }
    }

    if (pSplash->picture)
    {
        GdipDisposeImage(pSplash->picture);
        pSplash->picture = nullptr;
    }
    // The DC goes first: a bitmap still selected into a DC cannot be deleted.
    if (pSplash->memoryDc)
        DeleteDC(pSplash->memoryDc);
    if (pSplash->bitmap)
        DeleteObject(pSplash->bitmap);
    pSplash->memoryDc = nullptr;
    pSplash->bitmap = nullptr;
    if (HWND hwnd = pSplash->window)
    {
        DestroyWindow(hwnd);
        __atomic_store_n(&pSplash->window, (HWND) nullptr, __ATOMIC_RELEASE);
    }
    GdiplusShutdown(uGdiplusToken);
    CoUninitialize();
    return SUCCESS;
}

} // namespace

SplashScreen *StartSplash()
{
    auto *pSplash = static_cast<SplashScreen *>(RTMemAllocZTag(sizeof(SplashScreen), QOVO_TAG));
    if (!pSplash)
        return nullptr;
    pSplash->module = GetModuleHandleA(nullptr);

    int rc = RTThreadCreate(&pSplash->thread, SplashThread, pSplash, 0, RTTHREADTYPE_DEFAULT, RTTHREADFLAGS_WAITABLE,
                            "qvoStbSplsh");
    if (RT_FAILURE(rc))
    {
        RTMemFree(pSplash);
        return nullptr;
    }
    rc = RTThreadUserWait(pSplash->thread, kHandshakeMs);
    if (RT_FAILURE(rc))
        return nullptr;   // the thread still uses the record and keeps running until the process ends
    return pSplash;
}

void StopSplash(SplashScreen *pSplash)
{
    if (!pSplash)
        return;
    if (HWND hwnd = __atomic_load_n(&pSplash->window, __ATOMIC_ACQUIRE))
        PostMessageW(hwnd, WM_QUIT, 0, 0);

    bool fEnded = true;
    if (pSplash->thread)
    {
        int rcThread = SUCCESS;
        int rc = RTThreadWait(pSplash->thread, kHandshakeMs, &rcThread);
        if (RT_FAILURE(rc))
        {
            fEnded = false;
            ShowError("Destruction of splash screen failed with %Rrc\n", rc);
        }
        else if (RT_FAILURE(rcThread))
            ShowError("Destruction of splash screen failed with %Rrc\n", rcThread);
        pSplash->thread = NIL_RTTHREAD;
    }
    // A thread that has not ended may still use the record; it is left to it.
    if (fEnded)
        RTMemFree(pSplash);
}
