// Stands in for a system DLL planted beside an executable: it has the
// system DLL's file name but none of its exports, only a marker that shows
// whether it was the one that got loaded.
#include <windows.h>

extern "C" __declspec(dllexport) int QovoPlantedMarker(void)
{
    return 0x51a47;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
