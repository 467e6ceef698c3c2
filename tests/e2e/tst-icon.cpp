// The stub's icon, every image of which is a PNG, as Windows finds it: the
// resource loader picks each of its sizes out of the executable, and the
// shell's lookup (what Explorer shows) finds it as well.
#include "e2e-util.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

using namespace e2e;

namespace {

constexpr int kIconSizes[] = { 16, 24, 32, 48, 64, 72, 80, 96, 128, 256 };
constexpr WORD kIconId = 101;

TEST(Icon, EverySizeLoadsFromTheExecutable)
{
    std::wstring const stub = StubFromEnv("QOVO_STUB");
    HMODULE hMod = LoadLibraryExW(stub.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(hMod, nullptr) << GetLastError();
    for (int n : kIconSizes)
    {
        HICON hIcon = (HICON)LoadImageW(hMod, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, n, n, 0);
        ASSERT_NE(hIcon, nullptr) << n << " px: " << GetLastError();
        ICONINFO Info = {};
        ASSERT_TRUE(GetIconInfo(hIcon, &Info)) << n;
        BITMAP Bitmap = {};
        EXPECT_NE(GetObjectW(Info.hbmColor, sizeof(Bitmap), &Bitmap), 0) << n;
        EXPECT_EQ(Bitmap.bmWidth, n);
        EXPECT_EQ(Bitmap.bmHeight, n);
        if (Info.hbmColor)
            DeleteObject(Info.hbmColor);
        if (Info.hbmMask)
            DeleteObject(Info.hbmMask);
        DestroyIcon(hIcon);
    }
    FreeLibrary(hMod);
}

TEST(Icon, TheShellFindsIt)
{
    std::wstring const stub = StubFromEnv("QOVO_STUB");
    EXPECT_EQ(ExtractIconExW(stub.c_str(), -1, nullptr, nullptr, 0), 1u);
    HICON hLarge = nullptr;
    HICON hSmall = nullptr;
    EXPECT_EQ(ExtractIconExW(stub.c_str(), 0, &hLarge, &hSmall, 1), 2u);
    EXPECT_NE(hLarge, nullptr);
    EXPECT_NE(hSmall, nullptr);
    if (hLarge)
        DestroyIcon(hLarge);
    if (hSmall)
        DestroyIcon(hSmall);
}

} // namespace
