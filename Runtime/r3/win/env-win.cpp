// Environment variables of the process, read through GetEnvironmentVariableW.
#include <pryx/err.h>
#include <pryx/mem.h>
#include <pryx/string.h>
#include <pryx/utf16.h>

#include "internal/env.h"
#include <pryx/win.h>

static const char g_szTag[] = "Runtime/r3/win/env-win";

// Windows limits a variable to 32767 characters with its terminator.
static constexpr DWORD g_cwcValueMax = 0x7FFF;

// Reads the variable into *ppwszValue: the 512-unit buffer pwszStack first,
// then a heap buffer (returned in *ppwszHeap) of the size Windows reports.
static int rtEnvWinQuery(PCRTUTF16 pwszVar, PRTUTF16 pwszStack, DWORD cwcStack, PRTUTF16 *ppwszValue,
                         PRTUTF16 *ppwszHeap)
{
    *ppwszHeap = nullptr;
    PRTUTF16 pwszBuf = pwszStack;
    DWORD cwcBuf = cwcStack;
    for (;;)
    {
        // A defined but empty variable gives 0 without setting an error.
        SetLastError(NO_ERROR);
        DWORD const cwc = GetEnvironmentVariableW(rtWinW(pwszVar), rtWinW(pwszBuf), cwcBuf);
        if (cwc < cwcBuf)
        {
            if (cwc == 0)
            {
                DWORD const dwErr = GetLastError();
                if (dwErr != NO_ERROR)
                    return RTErrConvertFromWinError(dwErr);
                pwszBuf[0] = 0;
            }
            *ppwszValue = pwszBuf;
            return SUCCESS;
        }

        // Too small: cwc is the size needed, terminator included.
        if (cwc > g_cwcValueMax)
            return ERR_INTERNAL_ERROR_3;
        RTStrRelease(*ppwszHeap);
        *ppwszHeap = RTUtf16Allocate(cwc * sizeof(RTUTF16), g_szTag);
        if (!*ppwszHeap)
            return ERR_NO_TMP_MEMORY;
        pwszBuf = *ppwszHeap;
        cwcBuf = cwc;
    }
}

int rtEnvGetNative(const char *pszVar, char *pszValue, size_t cbValue, size_t *pcchActual)
{
    PRTUTF16 pwszVar = nullptr;
    int rc = RTStrToUtf16(pszVar, &pwszVar, g_szTag);
    if (RT_FAILURE(rc))
        return rc;

    RTUTF16 wszStack[512];
    PRTUTF16 pwszValue = nullptr;
    PRTUTF16 pwszHeap = nullptr;
    rc = rtEnvWinQuery(pwszVar, wszStack, RT_ELEMENTS(wszStack), &pwszValue, &pwszHeap);
    if (RT_SUCCESS(rc))
    {
        size_t cch = 0;
        rc = RTUtf16CalcUtf8Length(pwszValue, RTSTR_MAX, &cch);
        if (RT_SUCCESS(rc))
        {
            *pcchActual = cch;
            // A zero-sized caller buffer would make the conversion allocate.
            if (pszValue)
                rc = cbValue ? RTUtf16ToUtf8Ex(pwszValue, RTSTR_MAX, &pszValue, cbValue, nullptr, g_szTag)
                             : ERR_BUFFER_OVERFLOW;
        }
    }
    RTStrRelease(pwszHeap);
    RTStrRelease(pwszVar);
    return rc;
}
