// Creating a uniquely named directory from a template.
#include <pryx/dir.h>
#include <pryx/err.h>
#include <pryx/path.h>
#include <pryx/rand.h>

static const char g_szAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
static constexpr unsigned g_cMaxAttempts = 10000;

// Finds the run of 'X' to randomise: the run that ends the template, else
// the rightmost run of three or more 'X' in its final component. Returns its
// length (0: none) and its offset in *poffRun.
static size_t rtDirTempFindXRun(const char *pszTemplate, size_t *poffRun)
{
    size_t const cch = __builtin_strlen(pszTemplate);
    if (!cch)
        return 0;
    size_t offEnd;
    size_t offFloor = 0;
    if (pszTemplate[cch - 1] == 'X')
        offEnd = cch;
    else
    {
        const char *pszName = RTPathFilename(pszTemplate);
        if (!pszName)
            return 0;
        offFloor = (size_t)(pszName - pszTemplate);
        if (cch - offFloor <= 3)
            return 0;
        offEnd = 0;
        for (size_t off = cch - 2; off-- > offFloor;)
            if (pszTemplate[off] == 'X' && pszTemplate[off + 1] == 'X' && pszTemplate[off + 2] == 'X')
            {
                offEnd = off + 3;
                break;
            }
        if (!offEnd)
            return 0;
    }
    size_t offStart = offEnd;
    while (offStart > offFloor && pszTemplate[offStart - 1] == 'X')
        offStart--;
    *poffRun = offStart;
    return offEnd - offStart;
}

// Both front ends: with phDir the directory is created and opened at once.
static int rtDirCreateTempCommon(char *pszTemplate, RTFMODE fMode, PRTDIR phDir)
{
    size_t offRun = 0;
    size_t const cchRun = rtDirTempFindXRun(pszTemplate, &offRun);
    int rc = ERR_INVALID_PARAMETER;
    if (cchRun)
    {
        char *pchRun = &pszTemplate[offRun];
        for (unsigned iAttempt = 0; iAttempt < g_cMaxAttempts; iAttempt++)
        {
            for (size_t i = cchRun; i-- > 0;)
            {
                uint32_t const iChar = RTRandU32Ex(0, sizeof(g_szAlphabet) - 2);
                // Out of range only when the process-wide generator is missing.
                if (iChar > sizeof(g_szAlphabet) - 2)
                {
                    pszTemplate[0] = '\0';
                    return ERR_NO_MEMORY;
                }
                pchRun[i] = g_szAlphabet[iChar];
            }
            rc = phDir ? RTDirCreateOpen(phDir, pszTemplate, fMode, 0) : RTDirCreate(pszTemplate, fMode, 0);
            if (RT_SUCCESS(rc))
                return rc;
            if (rc != ERR_ALREADY_EXISTS)
                break;
        }
    }
    pszTemplate[0] = '\0';
    return rc;
}

int RTDirCreateTemp(char *pszTemplate, RTFMODE fMode)
{
    return rtDirCreateTempCommon(pszTemplate, fMode, nullptr);
}

int RTDirCreateTempOpen(char *pszTemplate, RTFMODE fMode, PRTDIR phDir)
{
    if (!RT_VALID_PTR(phDir))
        return ERR_INVALID_POINTER;
    return rtDirCreateTempCommon(pszTemplate, fMode, phDir);
}
